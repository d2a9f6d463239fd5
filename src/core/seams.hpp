// seams.hpp: the three seams between the presentation core and the platform.
// The main loop and the start-up reach the outside world only through these: the millisecond
// counter (MillisecondCounter, core/clock.hpp) with the blocking sleep that goes with it, a music
// source, and a presenter with its event pump. Live play plugs in SDL2 and libopenmpt (src/platform/sdl), the
// page its own (src/platform/web); tests, the benchmark and capture plug in virtual counters, scripted music
// and null presenters (src/platform/headless). No SDL or libopenmpt header is seen here.
#pragma once

#include <cstdint>
#include <string>

#include "core/clock.hpp"

namespace marovel::core {

struct FrameBuffer;

// The blocking sleep of the start-up pause and the music fade. Live play really sleeps; a virtual
// timer (platform/headless/virtual_clock.hpp) advances its counter instead, so the counter and
// the sleeps stay consistent.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Blocks for the given number of milliseconds.
  virtual void sleepMilliseconds(std::uint32_t ms) = 0;
};

// Outcome of a music start-up call; the failure texts are the ones the user sees.
struct MusicStartResult {
  bool ok = true;
  std::string message;  // "BASS initialization error!" or "BASS can't music load file."
};

// The soundtrack: loading, playback, and the position and level of what the listener hears now.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  // Walks the playback devices into the survey table; returns how many were described.
  virtual int surveyAudioDevices() = 0;
  // Opens the output at `frequency` and loads the module `fileName` through the archive.
  virtual MusicStartResult initMusic(int frequency, const char* fileName) = 0;
  // Starts playback.
  virtual void playMusic() = 0;
  // MusicPosition: order in the low 16 bits, row in the high 16 bits. Past the song's end the
  // order reads above 31.
  virtual std::uint32_t readMusicPosition() = 0;
  // Peak level of the heard audio, 0 (silence) to 255 (full scale).
  virtual std::uint32_t readMusicLevel() = 0;
  // Fades the music volume out (25 steps of 50 ms), frees the module and releases the output.
  virtual void stopMusic() = 0;
  // The song time, in milliseconds, at which playMusic starts: 0 for the whole song, the first
  // order's time for an excerpt. The demo clock starts there.
  virtual std::uint32_t startMs() const { return 0; }
};

// The title of the window (the page's title in the browser).
inline constexpr const char* kWindowTitle = "marovel:54 - cold!gearwheelz";

// Puts finished frames on screen and reports what the viewer did.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the whole 640x480 frame; the frame is drawn into again as soon as this returns.
  virtual void blit(const FrameBuffer& frame) = 0;
  // Drains the event queue. Sets escapePressed when Escape is typed. Returns true when the quit
  // message was taken (Escape posts one; closing the window or a signal sends one too).
  virtual bool pumpMessages(bool& escapePressed) = 0;
  // Shuts the presenter down; called once on the quit path after the music has stopped.
  virtual void done() = 0;
  // Shows a failure to the viewer (a message box where there is a display, always stderr).
  virtual void showFailure(const char* caption, const char* text) = 0;
};

}  // namespace marovel::core
