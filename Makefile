# The two commands people need: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test golden package sanitize-test fuzz bench xtables xtables-wasm clean

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/marovel $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Rewrites the timeline test's golden frame list. Only for a change meant to alter the frames;
# say why in the commit message.
golden: build
	MAROVEL_UPDATE_GOLDEN=1 $(BUILD)/test_timeline --gtest_filter=Timeline.WholeRunMatchesTheGoldenFrames

# A Debian package of the programs, the default data, the man pages and the desktop entry, in
# $(BUILD)/marovel_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAROVEL_SANITIZE=ON -DMAROVEL_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang; FUZZ_SECONDS bounds each run.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAROVEL_FUZZ=ON -DMAROVEL_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	./scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	$(BUILD)/marovel_bench

# The extended-precision tables (scene arguments over the whole timeline, awkward and random
# cases, native results) in $(BUILD)/extended-tables, checked against the software extended type.
xtables: build
	./scripts/extended-tables.sh $(BUILD)

# The same table checked by the software type compiled to WebAssembly (needs emscripten and node).
xtables-wasm: xtables
	./scripts/extended-tables-wasm.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
