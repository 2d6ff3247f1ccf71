# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
# The Windows cross build (mingw-w64) and its Wine prefix.
WIN_BUILD ?= build-win
FUZZ_BUILD ?= build-fuzz
# The second compiler: Debian's default clang, the one a user's `CXX=clang++` gets.
CLANG_CXX ?= clang++
# $(call configure,DIR,OPTIONS): configures a build tree, quietly.
configure = cmake -S . -B $(1) -G Ninja -Wno-dev $(2) >/dev/null
TIMED = scripts/timed
# Builds other than the normal one leave the benchmarks out: they are there
# to be compiled and checked, not measured.
NO_BENCH = -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

.PHONY: all setup setup-test build demo test test-linux test-fast asan release clang fuzz install clean bench bench-job windows test-windows

all: build

# Building and running need less than testing: no GoogleTest, no print server.
setup:
	@scripts/setup-deps build run

setup-test:
	@scripts/setup-deps build run test

# The program and the sample data generator; the tests are built by `make test`.
build: setup
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@ninja -C $(BUILD) mapkod mapkod-sample

# Generates a fresh sample data directory and runs the program in it.
demo: build
	@rm -rf $(BUILD)/demo-data && mkdir -p $(BUILD)/demo-data
	@$(BUILD)/tools/mapkod-sample $(BUILD)/demo-data
	@cd $(BUILD)/demo-data && ../mapkod

# Every test, in the normal build and again under the address and
# undefined-behaviour sanitizers; then the program and the tests compiled as a
# Release build with g++ and as a build with clang++, whose tests run too;
# then the Windows build and its tests under Wine. Warnings are errors in all
# of them. Each stage says how long it took.
# Under .ci/run the Windows stage (about 12 minutes on two idle cores) runs
# only if it fits in the run's time budget, and says so when it does not.
test:
	@$(MAKE) --no-print-directory test-linux
	@if scripts/ci-time-left 720 "the Windows stage (make test-windows)"; then \
	  $(MAKE) --no-print-directory test-windows; fi

# The Linux stages alone.
test-linux:
	@$(MAKE) --no-print-directory test-fast asan release clang

# The normal build's tests alone.
test-fast: setup-test
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPKOD_WERROR=ON)
	@$(TIMED) "build (RelWithDebInfo, g++)" ninja -C $(BUILD)
	@$(TIMED) "tests (RelWithDebInfo, g++)" ctest --test-dir $(BUILD) --output-on-failure -j2

asan: setup-test
	@$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DMAPKOD_SANITIZE=ON -DMAPKOD_WERROR=ON $(NO_BENCH))
	@$(TIMED) "build (sanitizers)" ninja -C $(ASAN_BUILD)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(TIMED) "tests (sanitizers)" ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 -LE nosanitize

# Optimisation brings warnings of its own (and once brought a g++ false
# positive), so the Release build compiles the program and the tests; the
# tests are the normal build's, not run again.
release: setup-test
	@$(call configure,$(RELEASE_BUILD),-DCMAKE_BUILD_TYPE=Release -DMAPKOD_WERROR=ON $(NO_BENCH))
	@$(TIMED) "build (Release, g++)" ninja -C $(RELEASE_BUILD)

# A second compiler, for its warnings and for what it compiles differently;
# unoptimised and without debug information, which compiles fastest. All its
# tests run, the end-to-end ones on its binary too, and so do short smoke runs
# of the libFuzzer targets, which only clang builds (fuzz/README.md).
clang: setup-test
	@$(call configure,$(CLANG_BUILD),-DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DMAPKOD_WERROR=ON $(NO_BENCH))
	@$(TIMED) "build (clang++)" ninja -C $(CLANG_BUILD)
	@$(TIMED) "tests (clang++)" ctest --test-dir $(CLANG_BUILD) --output-on-failure -j2

# mapkod.exe, statically linked (one file to copy into a data directory), and
# the Windows unit tests and probes: only what the Wine tests run.
windows:
	@scripts/setup-deps build windows
	@cmake -S . -B $(WIN_BUILD) -G Ninja -Wno-dev --toolchain $(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMAPKOD_WERROR=ON >/dev/null
	@$(TIMED) "build (Windows, mingw-w64)" ninja -C $(WIN_BUILD)

# The Windows build's tests under Wine: each unit-test binary started once,
# and the end-to-end scripts driving mapkod.exe in tmux. The sample data and
# the Linux results they compare with come from the normal build's program.
test-windows: setup-test windows
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPKOD_WERROR=ON)
	@ninja -C $(BUILD) mapkod mapkod-sample
	@$(TIMED) "tests (Windows, under Wine)" ctest --test-dir $(WIN_BUILD) --output-on-failure -j2 -L wine

# The fuzz targets with every library instrumented for libFuzzer and the
# sanitizers, in their own tree, each run for FUZZ_RUNS executions, one after
# the other at the lowest priority: `make fuzz FUZZ_RUNS=10000000`. New inputs
# stay in $(FUZZ_BUILD)/fuzz-corpus, findings go to $(FUZZ_BUILD)/fuzz-findings.
FUZZ_RUNS ?= 10000
fuzz: setup-test
	@$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPKOD_FUZZ=ON $(NO_BENCH))
	@$(TIMED) "build (fuzzers)" nice -n 10 ninja -C $(FUZZ_BUILD) -j2 fuzzers
	@$(TIMED) "fuzz ($(FUZZ_RUNS) runs each)" fuzz/run $(FUZZ_BUILD) $(FUZZ_RUNS)

# Installs the program and its manual page under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench: setup-test
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@ninja -C $(BUILD)
	@bench/run.sh $(BUILD)

# The whole job against the reference floor, cp and cat (bench/run_job_bench.sh
# tells the sizes and rounds it takes from the environment).
bench-job: setup-test
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@ninja -C $(BUILD)
	@bench/run_job_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD) $(WIN_BUILD) $(FUZZ_BUILD)
