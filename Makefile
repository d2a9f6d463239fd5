# The two commands people need: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

WEB_BUILD ?= build-web

.PHONY: all deps build run test golden package sanitize-test fuzz bench xtables xtables-wasm clean
.PHONY: web-deps web serve web-test web-verify-all web-bench web-live web-screenshot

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

# --- the browser build ---------------------------------------------------------------------------
# Its tools (emscripten, node-acorn, chromium) are installed only for these targets.
web-deps:
	./scripts/install-deps.sh --web

# $(WEB_BUILD)/site: index.html, marovel.js, marovel.wasm, the audio worklet and marovel.yip, a
# static folder for any web server. zlib and libopenmpt are compiled once per version and kept in
# ~/.cache/marovel-web; the data set comes from the native build's forge.
web: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target data
	JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD) $(WEB_BUILD)

# Serves the page on 127.0.0.1 and prints the address.
serve: web
	./scripts/serve-web.py $(WEB_BUILD)/site

# The browser tests in headless Chromium: an excerpt of scenes D, E and G each, frame hashes
# against the native capture of the same excerpt, the page playing for 20 s, then the page's
# failures (a broken and a missing marovel.yip, no WebAssembly SIMD) shown on the page.
web-test: build web
	./scripts/web-test.py verify $(WEB_BUILD)/site $(BUILD) --fps 10 --from-order 16 --to-order 17
	./scripts/web-test.py verify $(WEB_BUILD)/site $(BUILD) --fps 10 --from-order 20 --to-order 21
	./scripts/web-test.py verify $(WEB_BUILD)/site $(BUILD) --fps 10 --from-order 28 --to-order 29
	./scripts/web-test.py live $(WEB_BUILD)/site
	./scripts/web-test.py failure $(WEB_BUILD)/site

# Every frame of the whole timeline at 10 fps, browser against native.
web-verify-all: build web
	./scripts/web-test.py verify $(WEB_BUILD)/site $(BUILD) --fps 10

# The scene benchmark in the page and natively, one after the other, with the ratios.
web-bench: build web
	./scripts/web-test.py bench $(WEB_BUILD)/site $(BUILD)

web-live: web
	./scripts/web-test.py live $(WEB_BUILD)/site

# The README's picture of the page.
web-screenshot: web
	./scripts/web-test.py screenshot $(WEB_BUILD)/site docs/screenshots/web-page.png

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WEB_BUILD)
