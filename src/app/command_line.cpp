// command_line.cpp: the option table.
#include "app/command_line.hpp"

#include <CLI/CLI.hpp>

#include "show/startup.hpp"

namespace marovel::app {

// The options are bound to fields of result.line, so parsing fills them in place; the display
// depth is derived from the bare words only after a successful parse.
ParseResult parseCommandLine(int argc, const char* const* argv) {
  ParseResult result;
  CommandLine& c = result.line;
  CLI::App app{"marovel: a self-running, software-rendered audiovisual presentation.", "marovel"};
  app.set_version_flag("--version", std::string("marovel ") + MAROVEL_VERSION);
  // Every word that is not an option lands here, whatever it is; its meaning is decided by
  // chooseDisplayDepth at the end.
  app.add_option("words", c.words, "/32, /24 or /16 alone forces that display depth");
  app.add_flag("--fullscreen", c.fullscreen, "Fill the desktop (letterboxed)");
  // A value outside 1 to 16 fails the parse, which ends the run with exit code 2 below rather than
  // clamping.
  app.add_option("--window-scale", c.windowScale,
                 "Initial window size N*640 x N*480 (default 2 where the desktop has room)")
      ->check(CLI::Range(1, 16));
  app.add_flag("--no-vsync", c.noVsync, "Present frames unpaced instead of at the display's rate");
  app.add_flag("--nosound", c.noSound, "Play nothing; the music still drives the timeline");
  app.add_option("--audio-offset-ms", c.audioOffsetMs,
                 "Added to the time each sound reaches the listener (output latency not reported)")
      ->check(CLI::Range(-1000, 1000));
  app.add_option("--data", c.dataDir,
                 "Directory with marovel.yip or loose assets (default: the working directory, "
                 "then the built or installed data)");
  app.add_flag("--sync-report", c.syncReport,
               "At the end, print how late the main loop saw each order change");
  app.add_flag("--bench", c.bench, "Time every scene headless and print a table");
  app.add_option("--bench-frames", c.benchFrames, "Frames per scene for --bench")
      ->check(CLI::Range(1, 1000000));
  app.add_flag("--json", c.json, "With --bench: print JSON");
  app.add_option("--start-order", c.startOrder,
                 "Jump the music and the timeline to this order (scenes start without their history)")
      ->check(CLI::Range(0, 31));
  app.add_option("--screenshots", c.screenshots,
                 "Folder where F12 saves the shown frame as marovel-<order>-<row>.png (default: the "
                 "working directory)");
  // The option is kept so that the capture-only options below can require it: giving --fps,
  // --lossless, --from-order, --to-order or --loading without --capture is a parse error.
  auto* capture = app.add_option("--capture", c.capture,
                                 "Capture to OUT instead of playing: a .mp4 or .mkv video (needs ffmpeg), "
                                 "a folder of PNG frames plus audio.wav, or /dev/null");
  app.add_option("--fps", c.fps, "With --capture: frames per second, whole or a fraction like 60000/1001")
      ->needs(capture);
  app.add_flag("--lossless", c.lossless, "With --capture: lossless H.264 (4:4:4, CRF 0)")->needs(capture);
  app.add_option("--from-order", c.fromOrder, "With --capture: first order of an excerpt")
      ->check(CLI::Range(0, 31))
      ->needs(capture);
  app.add_option("--to-order", c.toOrder, "With --capture: last order of an excerpt")
      ->check(CLI::Range(0, 31))
      ->needs(capture);
  app.add_flag("--loading", c.loading, "With --capture: include the loading bar and the black pause")
      ->needs(capture);
  // CLI11 reports --help and --version by throwing as well, so the catch covers them alongside
  // real errors.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    result.exitNow = true;
    // Help and version end with 0; a bad command line with 2.
    result.exitCode = app.exit(e) == 0 ? 0 : 2;
    return result;
  }
  c.depth = show::chooseDisplayDepth(c.words);
  return result;
}

}  // namespace marovel::app
