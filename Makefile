# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
SETUP_STAMP := $(BUILD)/.deps-ok

.PHONY: all setup build demo test test-fast asan clean bench bench-job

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
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMAPKOD_SANITIZE=ON >/dev/null
	@ninja -C $(ASAN_BUILD)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 -LE nosanitize

test-fast: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

bench: build
	@bench/run.sh $(BUILD)

# The whole job against the reference floor, cp and cat (bench/run_job_bench.sh
# tells the sizes and rounds it takes from the environment).
bench-job: build
	@bench/run_job_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
