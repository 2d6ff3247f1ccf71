# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
SETUP_STAMP := $(BUILD)/.deps-ok
# The Windows cross build. Until the program has its Windows backend this is
# cmake/windows-interim (the portable code and the Wine harness); then it is
# the whole tree: WIN_SOURCE = .
WIN_BUILD ?= build-win
WIN_SOURCE ?= cmake/windows-interim

.PHONY: all setup build demo test test-fast asan clean bench setup-windows windows test-windows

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
	@$(MAKE) --no-print-directory test-windows

test-fast: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

bench: build
	@bench/run.sh $(BUILD)

setup-windows:
	@scripts/setup-windows-deps

# mapkod.exe and the Windows unit tests, cross-compiled with mingw-w64 into
# $(WIN_BUILD); mapkod.exe is one file to copy into a data directory.
windows: setup-windows
	@cmake -S $(WIN_SOURCE) -B $(WIN_BUILD) -G Ninja --toolchain $(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(WIN_BUILD)

# The Windows build's tests, each unit-test binary and each tmux script run
# once under Wine.
test-windows: windows
	@ctest --test-dir $(WIN_BUILD) --output-on-failure -j2 -L wine

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)
