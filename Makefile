# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
SETUP_STAMP := $(BUILD)/.deps-ok

FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 10000

.PHONY: all setup build demo test test-fast asan clean bench fuzz fuzz-build

all: build

setup:
	@scripts/setup-deps

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(BUILD)

# Generates a fresh sample data directory and runs the program in it.
demo: build
	@rm -rf $(BUILD)/demo-data && mkdir -p $(BUILD)/demo-data
	@if [ -x $(BUILD)/tools/mapkod-sample ]; then $(BUILD)/tools/mapkod-sample $(BUILD)/demo-data; fi
	@cd $(BUILD)/demo-data && ../mapkod

# Every test, in the normal build and again under the address and
# undefined-behaviour sanitizers.
test: build fuzz-build
	@ctest --test-dir $(BUILD) --output-on-failure -j2
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMAPKOD_SANITIZE=ON >/dev/null
	@ninja -C $(ASAN_BUILD)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 -LE nosanitize

test-fast: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

# The libFuzzer binaries (clang), built in their own tree; the tests give
# each a short run (without clang they are skipped, and fail in CI).
fuzz-build:
	@fuzz/build $(FUZZ_BUILD)

# Runs every fuzz target for FUZZ_RUNS executions, one after the other:
# `make fuzz FUZZ_RUNS=10000000`. Findings land in $(FUZZ_BUILD)/fuzz-findings.
fuzz: fuzz-build
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_RUNS)

bench: build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
