// browser_main.cpp: the entry point of the browser build. The page passes the mode and its
// parameters as arguments (see web/page.js):
//   play                        the presentation on the canvas with Web Audio
//   verify FPS FROM TO          the capture rules; one "marovel-frame <n> <sha256>" line per frame,
//                               "marovel-verify order <n> <order>" where the order changes, and
//                               "marovel-verify done <frames>" at the end (FROM/TO -1: whole song)
//   bench FRAMES                `marovel --bench` in the page
// The data set, marovel.yip, is in the working directory; the page put it there.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame_hash.hpp"
#include "app/frame_verify.hpp"
#include "app/scene_bench.hpp"
#include "show/main_loop.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"
#include "platform/web/canvas_presenter.hpp"
#include "platform/web/page_clock.hpp"
#include "platform/web/web_music.hpp"

namespace {

using namespace marovel;

constexpr std::uint64_t kVerifyYieldFrames = 8;  // the page gets the thread back this often

int play() {
  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  web::PageCounter counter;
  web::PageSleeper sleeper;
  web::CanvasPresenter presenter;
  web::WebMusic music(p->archive, sleeper);
  const int code = show::runPresentation(*p, {&counter, &sleeper, &music, &presenter});
  const music::SyncStats& s = music.syncStats();
  std::printf("marovel: sync: %d order changes seen, mean %.2f ms and at most %.2f ms after they were heard\n",
              s.changes, s.changes > 0 ? s.totalLateMs / s.changes : 0.0, s.maxLateMs);
  return code;
}

bool parseOrder(const char* text, int& order) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') return false;
  order = static_cast<int>(v);
  return true;
}

int verify(int argc, char** argv) {
  app::VerifyOptions options;
  const auto rate = argc > 2 ? app::parseFrameRate(argv[2]) : std::nullopt;
  if (!rate) {
    std::fprintf(stderr, "marovel: fps must be a whole number or a fraction such as 60000/1001\n");
    return show::kFailureExitCode;
  }
  options.rate = *rate;
  if ((argc > 3 && !parseOrder(argv[3], options.fromOrder)) || (argc > 4 && !parseOrder(argv[4], options.toOrder))) {
    std::fprintf(stderr, "marovel: from-order and to-order must be numbers from 0 to 31\n");
    return show::kFailureExitCode;
  }
  std::uint64_t frames = 0;
  std::uint32_t lastOrder = 0;
  const int code = app::runFrameVerify(
      options,
      [&lastOrder](std::uint64_t n, const core::FrameBuffer& picture, std::uint32_t order) {
        // The order lines let the test name the scene of a frame that differs.
        if (n == 0 || order != lastOrder)
          std::printf("marovel-verify order %llu %u\n", static_cast<unsigned long long>(n), order);
        lastOrder = order;
        std::printf("marovel-frame %llu %s\n", static_cast<unsigned long long>(n),
                    app::frameRgbSha256(picture).c_str());
        if ((n + 1) % kVerifyYieldFrames == 0) emscripten_sleep(0);
      },
      &frames);
  if (code == 0) std::printf("marovel-verify done %llu\n", static_cast<unsigned long long>(frames));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  EM_ASM({ document.title = UTF8ToString($0); }, marovel::core::kWindowTitle);
  const std::string mode = argc > 1 ? argv[1] : "play";
  int code = show::kFailureExitCode;
  if (mode == "play") {
    code = play();
  } else if (mode == "verify") {
    code = verify(argc, argv);
  } else if (mode == "bench") {
    code = app::runSceneBench(argc > 2 ? std::atoi(argv[2]) : 300, "ABCDEFG", false);
    if (code == 0) std::printf("marovel-bench done\n");
  } else {
    std::fprintf(stderr, "marovel: unknown mode %s\n", mode.c_str());
  }
  // Every line is with the page before it is told how the run ended (it shows a failure's first
  // "marovel: " line).
  std::fflush(stdout);
  std::fflush(stderr);
  EM_ASM({ Module.marovelPage.finished($0); }, code);
  return code;
}
