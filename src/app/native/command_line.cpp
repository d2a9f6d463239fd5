// command_line.cpp: the option table.
#include "app/native/command_line.hpp"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>

#include "app/data_dir.hpp"
#include "app/frame_rate.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

// The help layout: an option's "Needs:" note goes into the description column, after what the
// option does, instead of between its name and the description.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    std::string out;
    if (opt->get_type_size() != 0) {
      if (!opt->get_type_name().empty()) out += " " + get_label(opt->get_type_name());
      if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
    }
    return out;
  }
  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string out = opt->get_description();
    const char* lead = ". Needs:";
    for (const CLI::Option* other : opt->get_needs()) {
      out += lead;
      out += " " + other->get_name();
      lead = ",";
    }
    return out;
  }
};

// An integer option's value must be a whole number before its range is checked, so "2.5" and
// "abc" are told apart from numbers that are merely too large.
CLI::Validator wholeNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::int64_t whole = 0;
        if (CLI::detail::lexical_cast(text, whole)) return {};
        double number = 0;
        if (CLI::detail::lexical_cast(text, number)) return "must be a whole number, not " + text;
        return "must be a number, not " + text;
      },
      "", "WHOLE");
}

// A list of scene letters, A to G, each at most once ("BEF"); lower case is taken too.
CLI::Validator sceneLetters() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string seen;
        for (char& ch : text) {
          if (ch >= 'a' && ch <= 'g') ch = static_cast<char>(ch - 'a' + 'A');
          if (ch < 'A' || ch > 'G') return "scenes are the letters A to G, not " + text;
          if (seen.find(ch) != std::string::npos) return std::string("scene ") + ch + " is named twice";
          seen += ch;
        }
        if (seen.empty()) return "name at least one scene, A to G";
        return {};
      },
      "", "LETTERS");
}

// A capture's frame rate: whole, or an exact fraction, up to 1000 frames per second.
CLI::Validator frameRate() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (parseFrameRate(text)) return {};
        return std::string(kFrameRateRule) + ", not " + text;
      },
      "", "RATE");
}

// CLI11's own refusals (unknown options, values out of range, ...) in the program's style: every
// line starts with "marovel: ".
std::string prefixedFailure(const CLI::App*, const CLI::Error& error) {
  std::string out;
  const std::string text = error.what();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out += "marovel: " + text.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out + "marovel: marovel --help lists the options\n";
}

// Refuses the command line with a reason; the run ends with 2, as for CLI11's own refusals.
void refuse(ParseResult& result, const char* reason) {
  std::fprintf(stderr, "marovel: %s\n", reason);
  result.exitNow = true;
  result.exitCode = 2;
}

}  // namespace

ParseResult parseCommandLine(int argc, const char* const* argv) {
  ParseResult result;
  CommandLine& c = result.line;
  CLI::App app{"marovel: a self-running, software-rendered audiovisual presentation.", "marovel"};
  app.formatter(std::make_shared<HelpFormatter>());
  app.allow_windows_style_options(false);  // "/16" is a depth word on Windows too, not an option
  app.failure_message(prefixedFailure);
  app.set_version_flag("--version", std::string("marovel ") + MAROVEL_VERSION);
  app.footer([] { return describeDataDirectoryForHelp(); });
  app.add_option("words", c.words, "/32, /24 or /16 alone forces that display depth");
  auto* fullscreen = app.add_flag("--fullscreen", c.fullscreen, "Fill the desktop (letterboxed)");
  auto* windowScale =
      app.add_option("--window-scale", c.windowScale,
                     "Initial window size N*640 x N*480 (default 2 where the desktop has room)")
          ->check(wholeNumber())
          ->check(CLI::Range(1, 16));
  auto* noVsync =
      app.add_flag("--no-vsync", c.noVsync, "Present frames unpaced instead of at the display's rate");
  auto* noSound = app.add_flag("--nosound", c.noSound, "Play nothing; the music still drives the timeline");
  auto* audioOffset =
      app.add_option("--audio-offset-ms", c.audioOffsetMs,
                     "Added to the time each sound reaches the listener (output latency not reported)")
          ->check(wholeNumber())
          ->check(CLI::Range(-1000, 1000));
  app.add_option("--data", c.dataDir,
                 "Directory with marovel.yip or loose assets (default: the working directory, "
                 "then the built or installed data)");
  auto* syncReport = app.add_flag("--sync-report", c.syncReport,
                                  "At the end, print how late the main loop saw each order change");
  auto* bench = app.add_flag("--bench", c.bench, "Time every scene headless and print a table");
  app.add_option("--bench-frames", c.benchFrames, "Frames per scene")
      ->check(wholeNumber())
      ->check(CLI::Range(1, 1000000))
      ->needs(bench);
  app.add_option("--bench-scenes", c.benchScenes, "The scenes to time, by letter (default: ABCDEFG)")
      ->transform(sceneLetters())
      ->needs(bench);
  app.add_flag("--json", c.json, "Print the table as JSON")->needs(bench);
  auto* startOrder =
      app.add_option("--start-order", c.startOrder,
                     "Jump the music and the timeline to this order (scenes start without their history)")
          ->check(wholeNumber())
          ->check(CLI::Range(0, 31));
  auto* screenshots =
      app.add_option("--screenshots", c.screenshots,
                     "Folder where F12 saves the shown frame as marovel-<order>-<row>.png (default: the "
                     "working directory)");
  auto* capture = app.add_option("--capture", c.capture,
                                 "Capture to OUT instead of playing: a .mp4 or .mkv video (needs ffmpeg), "
                                 "a folder of PNG frames plus audio.wav (end it with /), or /dev/null");
  app.add_option("--fps", c.fps, "Frames per second, whole or a fraction like 60000/1001, at most 1000")
      ->check(frameRate())
      ->needs(capture);
  app.add_flag("--lossless", c.lossless, "Lossless H.264 (4:4:4, CRF 0)")->needs(capture);
  app.add_option("--scale", c.scale,
                 "Enlarge every captured frame N times by repeating pixels, 1 to 4 (3 or 4 for video sites)")
      ->check(wholeNumber())
      ->check(CLI::Range(1, 4))
      ->needs(capture);
  app.add_option("--from-order", c.fromOrder, "First order of an excerpt")
      ->check(wholeNumber())
      ->check(CLI::Range(0, 31))
      ->needs(capture);
  app.add_option("--to-order", c.toOrder, "Last order of an excerpt")
      ->check(wholeNumber())
      ->check(CLI::Range(0, 31))
      ->needs(capture);
  app.add_flag("--loading", c.loading, "Include the loading bar and the black pause")->needs(capture);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    result.exitNow = true;
    // Help and version end with 0; a bad command line with 2.
    result.exitCode = app.exit(e) == 0 ? 0 : 2;
    return result;
  }
  // Options that the chosen mode would otherwise silently ignore.
  if (bench->count() > 0 && capture->count() > 0) {
    refuse(result, "--bench and --capture are two different runs; give one of them");
    return result;
  }
  if (startOrder->count() > 0 && capture->count() > 0) {
    refuse(result, "--start-order does not apply to --capture; use --from-order N to capture from order N");
    return result;
  }
  // The window's and the sound device's options: a capture or a benchmark opens neither. A
  // capture always writes the sound with the picture, so --nosound is refused there too.
  const CLI::Option* liveOnly[] = {fullscreen, windowScale, noVsync,    noSound,
                                   syncReport, audioOffset, startOrder, screenshots};
  const CLI::Option* mode = capture->count() > 0 ? capture : bench->count() > 0 ? bench : nullptr;
  for (const CLI::Option* option : liveOnly) {
    if (mode == nullptr || option->count() == 0) continue;
    const bool silentVideo = option == noSound && mode == capture;
    const std::string reason =
        option->get_name() + " does not apply to " + mode->get_name() +
        (silentVideo ? ", which always writes the sound; capture into a folder to have the frames "
                       "apart from audio.wav"
                     : ", which opens no window and no sound device");
    refuse(result, reason.c_str());
    return result;
  }
  if (syncReport->count() > 0 && noSound->count() > 0) {
    refuse(result, "--sync-report with --nosound: there is no sound to report against");
    return result;
  }
  c.depth = show::chooseDisplayDepth(c.words);
  return result;
}

}  // namespace marovel::app
