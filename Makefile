# The two commands people need: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

WEB_BUILD ?= build-web
ARM64_BUILD ?= build-arm64

.PHONY: all deps build run test golden package package-repro sanitize-test fuzz fuzz-long bench capture-bench exact-million xtables xtables-wasm format clean
.PHONY: web-deps web serve web-test web-verify-all web-bench web-profile web-smooth web-live web-screenshot
.PHONY: arm64-deps arm64 arm64-test arm64-ci arm64-xtables arm64-capture package-arm64
.PHONY: windows-deps windows windows-test windows-ci windows-capture package-windows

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

# --- looking at the show as a viewer does ----------------------------------------------------------
# docs/show-sheet.png: the whole show at 1 frame a second, one row per scene (each scene captured
# as an excerpt of its orders). scene-change prints, per scene, the mean absolute difference
# between 64 x 36 thumbnails of frames 8 s apart, from a 2 fps capture. Both need ffmpeg.
.PHONY: show-sheet scene-change
show-sheet: build
	./scripts/scene-frames.py sheet $(BUILD)/marovel $(BUILD)/data docs/show-sheet.png

scene-change: build
	./scripts/scene-frames.py change $(BUILD)/marovel $(BUILD)/data

# The Debian packages, built in a folder of their own with nothing else (no tests or benchmarks)
# and checked with lintian: $(PACKAGE_BUILD)/marovel_<version>_<arch>.deb (the programs, the man
# pages, the desktop entry) and marovel-data_<version>_all.deb (the default data and the icon).
PACKAGE_BUILD ?= build-package
package: deps
	./scripts/install-deps.sh --package
	JOBS=$(JOBS) ./scripts/build-package.sh $(PACKAGE_BUILD) $(CMAKE_FLAGS)

# Builds the packages twice in fresh folders under build-package-repro and compares the bytes;
# then the same for arm64 (about 25 minutes on 2 cores). Not in CI.
package-repro: deps arm64-deps
	./scripts/install-deps.sh --package
	JOBS=$(JOBS) ./scripts/check-package-repro.sh build-package-repro $(CMAKE_FLAGS)
	JOBS=$(JOBS) ./scripts/check-package-repro.sh build-package-repro-arm64 \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/arm64-toolchain.cmake) $(CMAKE_FLAGS)
	cmp build-package-repro/a/marovel-data_*_all.deb build-package-repro-arm64/a/marovel-data_*_all.deb
	@echo "package-repro: marovel-data is the same from the amd64 and the arm64 build"

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAROVEL_SANITIZE=ON -DMAROVEL_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang; FUZZ_SECONDS bounds each run.
FUZZ_SECONDS ?= 30
FUZZ_CMAKE = CC=clang CXX=clang++ cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAROVEL_FUZZ=ON -DMAROVEL_BENCH=OFF
fuzz: deps
	$(FUZZ_CMAKE) -S . -B build-fuzz
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	./scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The long run: each target in turn for FUZZ_LONG_RUNS inputs or FUZZ_LONG_SECONDS, whichever
# comes first, keeping what it finds in build-fuzz/long/<target> (a later run goes on from there),
# then the line coverage of those inputs from a build with source-based coverage (build-fuzz-cov).
# The table is in build-fuzz/long/summary.txt, the reports in build-fuzz/long/coverage/.
FUZZ_LONG_RUNS ?= 10000000
FUZZ_LONG_SECONDS ?= 3600
fuzz-long: deps
	$(FUZZ_CMAKE) -S . -B build-fuzz
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	$(FUZZ_CMAKE) -DMAROVEL_FUZZ_COVERAGE=ON -S . -B build-fuzz-cov
	cmake --build build-fuzz-cov -j $(JOBS) --target fuzzers
	status=0; ./scripts/run-fuzzers.sh build-fuzz $(FUZZ_LONG_SECONDS) $(FUZZ_LONG_RUNS) build-fuzz/long || status=$$?; \
	  ./scripts/fuzz-coverage.sh build-fuzz-cov build-fuzz/long && exit $$status

bench: build
	$(BUILD)/marovel_bench

# Video capture speed at each --scale, 1 to 4, over one order of the song (CAPTURE_ORDER): the
# program and ffmpeg together, with the bitrate each scale's settings give.
CAPTURE_ORDER ?= 14
capture-bench: build
	./scripts/capture-bench.sh $(BUILD) $(CAPTURE_ORDER)

# The elementary functions against MPFR over a million random arguments each (make test takes
# 200,000), with the fast and 128-bit evaluations held to their error bounds: about a minute.
EXACT_CASES ?= 1000000
exact-million: build
	MAROVEL_EXACT_CASES=$(EXACT_CASES) $(BUILD)/test_core --gtest_filter='ExtendedExact.*'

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
	cmake --build $(BUILD) -j $(JOBS) --target data icon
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

# Where the page's frame time goes: each scene's bench alone under Chromium's sampling profiler,
# in build-web/site-profile (the same objects linked with the wasm functions' names kept), and
# the top functions by self time per scene. See docs/browser-profile.md.
web-profile: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target data icon
	JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD) $(WEB_BUILD) marovel_profile
	./scripts/web-test.py profile $(WEB_BUILD)/site-profile

web-live: web
	./scripts/web-test.py live $(WEB_BUILD)/site

# The README's picture of the page: a scene playing in a real Chromium window under Xvfb.
XVFB = xvfb-run -a -s "-screen 0 1280x800x24"
web-screenshot: web
	$(XVFB) ./scripts/web-test.py screenshot $(WEB_BUILD)/site docs/screenshots/web-page.png

# Is the show smooth on a slow machine: the live page in a real Chromium window under Xvfb, each
# scene for a while from its first order, with the DevTools CPU throttling at 1x and at 4x; per
# scene the program's work per frame (p50, p95) and the share of display refreshes missed. Not a
# test (its figures depend on the machine), but it fails when the audio worklet plays a frame
# before the music worker's samples came; about five minutes.
web-smooth: web
	$(XVFB) ./scripts/web-test.py smooth $(WEB_BUILD)/site

# --- 64-bit ARM ---------------------------------------------------------------------------------
# Cross-built with Debian's aarch64-linux-gnu compilers against the arm64 -dev packages
# (multiarch); everything the build and the tests run goes through qemu-aarch64-static.
arm64-deps:
	./scripts/install-deps.sh --arm64

# The program, yip, forge and the tests, in $(ARM64_BUILD). The arm64 forge writes the data set
# under qemu: its maths is core::pmath's, so the bytes are those the x86-64 forge writes.
ARM64_CONFIGURE = cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-toolchain.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMAROVEL_BENCH=OFF $(CMAKE_FLAGS)
arm64: deps arm64-deps
	$(ARM64_CONFIGURE)
	cmake --build $(ARM64_BUILD) -j $(JOBS)

# The whole test suite under qemu, the golden frame hashes among it.
arm64-test: arm64
	ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS)

# What CI runs for arm64: the arm64 forge's data set against the native one, byte for byte, then
# the core, drawing, engine, effect, scene and timeline (golden hashes) tests.
ARM64_CI_TESTS = test_core test_draw test_engine3d test_effects test_scenes test_timeline
ARM64_CI_LABELS = ^test_(core|draw|engine3d|effects|scenes|timeline)$$
arm64-ci: build arm64-deps
	$(ARM64_CONFIGURE)
	cmake --build $(ARM64_BUILD) -j $(JOBS) --target data $(ARM64_CI_TESTS)
	@cmp $(BUILD)/data/marovel.yip $(ARM64_BUILD)/data/marovel.yip || { \
	  echo "arm64-ci: the data set the arm64 forge wrote differs from the native forge's:" >&2; \
	  echo "  $(abspath $(BUILD))/data/marovel.yip (x86-64)" >&2; \
	  echo "  $(abspath $(ARM64_BUILD))/data/marovel.yip (arm64 under qemu)" >&2; exit 1; }
	@echo "arm64-ci: the arm64 forge's data set is byte for byte the native one"
	ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS) -L '$(ARM64_CI_LABELS)'

# The native extended-precision table checked by the arm64 SoftExtended under qemu: line for line
# the native check.
arm64-xtables: xtables arm64
	./scripts/extended-tables-cross.sh $(BUILD) $(ARM64_BUILD)

# The arm64 .deb, in $(ARM64_PACKAGE_BUILD), built as `make package` builds its own (the data set
# from its own forge under qemu), then checked by lintian.
ARM64_PACKAGE_BUILD ?= build-arm64-package
package-arm64: deps arm64-deps
	./scripts/install-deps.sh --package
	JOBS=$(JOBS) ./scripts/build-package.sh $(ARM64_PACKAGE_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/arm64-toolchain.cmake) $(CMAKE_FLAGS)

# A whole-song capture at 10 fps natively and under qemu: the same frames and the same audio.wav.
arm64-capture: build arm64
	./scripts/compare-capture.sh $(BUILD) $(ARM64_BUILD)

# --- Windows ------------------------------------------------------------------------------------
# Cross-built with Debian's mingw-w64 compilers (cmake/windows-toolchain.cmake) against SDL2,
# libopenmpt, libpng, libzip, FreeType and GoogleTest built from Debian's sources once per version
# into ~/.cache/marovel-windows (scripts/windows-deps.sh), all linked statically; what the build and
# the tests run goes through wine (scripts/windows-run.sh).
WINDOWS_BUILD ?= build-windows
windows-deps:
	./scripts/install-deps.sh --windows

# marovel.exe, yip.exe, forge.exe and the tests in $(WINDOWS_BUILD); the data set comes from its own
# forge.exe under wine, byte for byte the native one (make windows-ci compares them).
WINDOWS_CONFIGURE = libs=$$(JOBS=$(JOBS) nice -n 5 ./scripts/windows-deps.sh $(WINDOWS_BUILD)) && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
	  -DMAROVEL_WINDOWS_DEPS="$$libs" -DCMAKE_BUILD_TYPE=Release -DMAROVEL_BENCH=OFF $(CMAKE_FLAGS)
windows: deps windows-deps
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The whole test suite under wine, the golden frame hashes among it.
windows-test: windows
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# What CI runs for Windows: the Windows forge's data set against the native one, byte for byte,
# then the core, drawing, engine, effect, scene and timeline (golden hashes) tests under wine.
WINDOWS_CI_TESTS = test_core test_draw test_engine3d test_effects test_scenes test_timeline
WINDOWS_CI_LABELS = ^test_(core|draw|engine3d|effects|scenes|timeline)$$
windows-ci: build windows-deps
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target data $(WINDOWS_CI_TESTS)
	@cmp $(BUILD)/data/marovel.yip $(WINDOWS_BUILD)/data/marovel.yip || { \
	  echo "windows-ci: the data set the Windows forge wrote differs from the native forge's:" >&2; \
	  echo "  $(abspath $(BUILD))/data/marovel.yip (x86-64 Linux)" >&2; \
	  echo "  $(abspath $(WINDOWS_BUILD))/data/marovel.yip (Windows under wine)" >&2; exit 1; }
	@echo "windows-ci: the Windows forge's data set is byte for byte the native one"
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) -L '$(WINDOWS_CI_LABELS)'

# A whole-song capture at 10 fps natively and under wine: the same frames and the same audio.wav.
windows-capture: build windows
	./scripts/compare-capture.sh $(BUILD) $(WINDOWS_BUILD)

# $(WINDOWS_BUILD)/marovel-<version>-windows-x86_64.zip: the three programs, the data set, the
# README and the licence texts; unzipped into any folder, marovel.exe plays.
package-windows: windows
	./scripts/windows-package.sh $(WINDOWS_BUILD)

# Lays out the C++ sources of src/, tests/, bench/, fuzz/ and tools/ by .clang-format (which
# follows the code as it is written). Nothing checks the layout; run it before a commit if you like.
format:
	./scripts/install-deps.sh --format
	git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'fuzz/*.cpp' \
	  'tools/*.cpp' 'tools/*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-fuzz-cov $(PACKAGE_BUILD) $(WEB_BUILD) $(ARM64_BUILD) $(ARM64_PACKAGE_BUILD) $(WINDOWS_BUILD)
