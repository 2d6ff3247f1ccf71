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

.PHONY: all setup setup-test build demo test test-linux test-fast fast-build asan asan-build release clang clang-build fuzz install clean bench bench-job windows test-windows linux-programs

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
# undefined-behaviour sanitizers; then the program compiled as a Release
# build with g++, the program and the tests as a build with clang++, whose
# tests run too, and the Windows build with its tests under Wine. Warnings
# are errors in all of them. The stages that do not wait for one another run
# side by side (STAGES at a time); each says how long it took and, when it
# fails, that it failed; a table of all of them closes the run, which fails
# when any stage failed or did not run.
STAGES ?= 2
STAGE_LOG = $(BUILD)/stages.log
test:
	@scripts/setup-deps build run test windows
	@mkdir -p $(BUILD) && rm -f $(STAGE_LOG)
	@MAPKOD_STAGE_LOG=$(CURDIR)/$(STAGE_LOG) $(MAKE) --no-print-directory -k -j$(STAGES) -Otarget \
	  WIN_LINUX_PROGRAMS=fast-build test-windows test-fast asan release clang; \
	  scripts/stage-table $(STAGE_LOG) "build (RelWithDebInfo, g++)" "tests (RelWithDebInfo, g++)" \
	  "build (sanitizers)" "tests (sanitizers)" "build (Release, g++)" "build (clang++)" "tests (clang++)" \
	  "build (Windows, mingw-w64)" "tests (Windows, under Wine)"

# The Linux stages alone.
test-linux: setup-test
	@$(MAKE) --no-print-directory -k -j$(STAGES) -Otarget test-fast asan release clang

# Each tree but the normal one compiles the files of a library or a test
# executable in batches (a unity build): nobody rebuilds those file by file.
# The normal tree, the developer's, compiles the program file by file (so a
# file that lacks an include shows there) and its tests in batches.
UNITY = -DCMAKE_UNITY_BUILD=ON

# The normal build's tests alone: the inner loop.
test-fast: fast-build
	@$(TIMED) "tests (RelWithDebInfo, g++)" ctest --test-dir $(BUILD) --output-on-failure -j2

fast-build: setup-test
	@$(TIMED) "build (RelWithDebInfo, g++)" sh -c '$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPKOD_WERROR=ON) && ninja -C $(BUILD)'

# Line tables (-g1) are all the sanitizers' reports need for their file:line.
asan: asan-build
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(TIMED) "tests (sanitizers)" ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 -LE nosanitize

asan-build: setup-test
	@$(TIMED) "build (sanitizers)" sh -c '$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMAPKOD_SANITIZE=ON -DMAPKOD_WERROR=ON $(UNITY) $(NO_BENCH)) && ninja -C $(ASAN_BUILD)'

# Optimisation brings warnings of its own (and once brought a g++ false
# positive): the Release build compiles the program, its libraries and
# tools as a user's `cmake -DCMAKE_BUILD_TYPE=Release` does, file by file.
# The tests are the other trees' business.
release: setup
	@$(TIMED) "build (Release, g++)" sh -c '$(call configure,$(RELEASE_BUILD),-DCMAKE_BUILD_TYPE=Release -DMAPKOD_WERROR=ON -DBUILD_TESTING=OFF $(NO_BENCH)) && ninja -C $(RELEASE_BUILD)'

# A second compiler, for its warnings and for what it compiles differently;
# unoptimised and without debug information, which compiles fastest. All its
# tests run, the end-to-end ones on its binary too, and so do short smoke runs
# of the libFuzzer targets, which only clang builds (fuzz/README.md).
clang: clang-build
	@$(TIMED) "tests (clang++)" ctest --test-dir $(CLANG_BUILD) --output-on-failure -j2

clang-build: setup-test
	@$(TIMED) "build (clang++)" sh -c '$(call configure,$(CLANG_BUILD),-DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DMAPKOD_WERROR=ON $(UNITY) $(NO_BENCH)) && ninja -C $(CLANG_BUILD)'

# mapkod.exe, statically linked (one file to copy into a data directory), and
# the Windows unit tests and probes: only what the Wine tests run.
windows:
	@scripts/setup-deps build windows
	@$(TIMED) "build (Windows, mingw-w64)" sh -c 'cmake -S . -B $(WIN_BUILD) -G Ninja -Wno-dev --toolchain $(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMAPKOD_WERROR=ON $(UNITY) >/dev/null && ninja -C $(WIN_BUILD)'

# The Windows build's tests under Wine: each unit-test binary started once,
# and the end-to-end scripts driving mapkod.exe in tmux. The sample data and
# the Linux results they compare with come from the normal build's program
# (in `make test`, from the normal build's stage).
WIN_LINUX_PROGRAMS ?= linux-programs
test-windows: setup-test windows $(WIN_LINUX_PROGRAMS)
	@$(TIMED) "tests (Windows, under Wine)" ctest --test-dir $(WIN_BUILD) --output-on-failure -j2 -L wine

linux-programs: setup
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPKOD_WERROR=ON)
	@ninja -C $(BUILD) mapkod mapkod-sample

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
