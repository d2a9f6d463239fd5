// browser_main.cpp: the entry point of the browser build. The page passes the mode and its
// parameters as arguments (see web/page.js):
//   play [START_ORDER]          the presentation on the canvas with Web Audio (from the beginning
//                               of START_ORDER, 0 to 31, as --start-order does natively)
//   verify FPS FROM TO          the capture rules; one "marovel-frame <n> <sha256>" line per frame,
//                               "marovel-verify order <n> <order>" where the order changes, and
//                               "marovel-verify done <frames>" at the end (FROM/TO -1: whole song)
//   bench FRAMES [SCENES [profile]]  `marovel --bench` in the page (SCENES: letters A to G, all by
//                               default); with profile, each round of scene frames runs inside
//                               console.profile("marovel-bench") .. console.profileEnd()
// The data set, marovel.yip, is in the working directory; the page put it there.
#include <emscripten.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame_hash.hpp"
#include "app/frame_verify.hpp"
#include "app/scene_bench.hpp"
#include "platform/web/canvas_presenter.hpp"
#include "platform/web/page_clock.hpp"
#include "platform/web/web_music.hpp"
#include "scenes/presentation.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"

namespace {

using namespace marovel;

constexpr std::uint64_t kVerifyYieldFrames = 8;  // the page gets the thread back this often

// The page's profiler (when the DevTools have it enabled) records the bench's scene frames only.
EM_JS(void, marovel_profile_start, (), { console.profile('marovel-bench'); });
EM_JS(void, marovel_profile_end, (), { console.profileEnd('marovel-bench'); });

bool parseOrder(const char* text, int& order) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') return false;
  order = static_cast<int>(v);
  return true;
}

int play(int argc, char** argv) {
  int startOrder = 0;
  if (argc > 2 && (!parseOrder(argv[2], startOrder) || startOrder < 0 || startOrder > 31)) {
    std::fprintf(stderr, "marovel: start-order must be a number from 0 to 31, not %s\n", argv[2]);
    return show::kFailureExitCode;
  }
  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  web::PageCounter counter;
  web::PageSleeper sleeper;
  web::CanvasPresenter presenter;
  web::WebMusic music(p->archive, sleeper);
  music.setStartOrder(startOrder);
  // The page's frame statistics count the show's frames from the playing line on, not the
  // loading bar's.
  const int code = show::runPresentation(*p, {&counter, &sleeper, &music, &presenter, [startOrder] {
                                                std::printf("marovel playing from order %d\n", startOrder);
                                              }});
  const music::SyncStats& s = music.syncStats();
  std::printf(
      "marovel: sync: %d order changes seen, mean %.2f ms and at most %.2f ms after they were heard\n",
      s.changes, s.changes > 0 ? s.totalLateMs / s.changes : 0.0, s.maxLateMs);
  return code;
}

int verify(int argc, char** argv) {
  app::VerifyOptions options;
  const auto rate = argc > 2 ? app::parseFrameRate(argv[2]) : std::nullopt;
  if (!rate) {
    std::fprintf(stderr, "marovel: fps must be a whole number or a fraction such as 60000/1001\n");
    return show::kFailureExitCode;
  }
  options.rate = *rate;
  if ((argc > 3 && !parseOrder(argv[3], options.fromOrder)) ||
      (argc > 4 && !parseOrder(argv[4], options.toOrder))) {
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

int bench(int argc, char** argv) {
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  std::string scenes = argc > 3 ? argv[3] : "ABCDEFG";
  for (char& c : scenes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (scenes.empty() || scenes.find_first_not_of("ABCDEFG") != std::string::npos) {
    std::fprintf(stderr, "marovel: scenes are the letters A to G, not %s\n", scenes.c_str());
    return show::kFailureExitCode;
  }
  app::BenchHooks hooks;
  if (argc > 4 && std::strcmp(argv[4], "profile") == 0) {
    hooks.started = marovel_profile_start;
    hooks.finished = marovel_profile_end;
  }
  const int code = app::runSceneBench(frames, scenes, false, hooks);
  if (code == 0) std::printf("marovel-bench done\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  EM_ASM({ document.title = UTF8ToString($0); }, marovel::core::kWindowTitle);
  const std::string mode = argc > 1 ? argv[1] : "play";
  int code = show::kFailureExitCode;
  if (mode == "play") {
    code = play(argc, argv);
  } else if (mode == "verify") {
    code = verify(argc, argv);
  } else if (mode == "bench") {
    code = bench(argc, argv);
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
