// device_survey.hpp: the audio device survey. Each playback device is described, tried with the
// two initialisations, tagged, and released again before the real output is opened. Nothing reads
// the table afterwards; it is kept for completeness.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace marovel::sdl {

inline constexpr int kSurveyEntries = 6;
inline constexpr std::size_t kDeviceNameLimit = 255;
inline constexpr std::uint32_t kInitSpatial = 8;  // the first try: a device with spatial output
inline constexpr std::uint32_t kInitPlain = 4;    // the second try: plain output

struct AudioDeviceEntry {
  std::string name;       // the description plus tags, at most 255 characters
  std::uint8_t kind = 0;  // 0 plain or none, 1 spatial (" [A3d]"), 2 with reverb effects (" [EAX]")
};

struct AudioDeviceTable {
  std::array<AudioDeviceEntry, kSurveyEntries> entries;
  std::uint8_t count = 0;
};

// What the survey asks of the audio system, one device at a time.
class AudioDeviceProbe {
 public:
  virtual ~AudioDeviceProbe() = default;
  // The description of device i; false when there is no such device.
  virtual bool describe(int i, std::string& description) = 0;
  // Tries to open device i with the given initialisation flags (8 or 4).
  virtual bool tryInit(int i, std::uint32_t flags) = 0;
  // Whether the device opened last offers reverb effect parameters.
  virtual bool hasEffects() = 0;
  // Releases whatever tryInit opened.
  virtual void release() = 0;
};

// Walks devices 0, 1, 2, ... while they can be described, at most 6 (the table's size), and
// returns how many were described.
int surveyAudioDevices(AudioDeviceProbe& probe, AudioDeviceTable& table);

// The probe for SDL's playback devices: "spatial" means the device opens with six or more
// channels, "plain" that it opens in stereo; SDL has no reverb parameters, so no device is tagged
// " [EAX]". The audio subsystem must be initialised.
class SdlDeviceProbe final : public AudioDeviceProbe {
 public:
  bool describe(int i, std::string& description) override;
  bool tryInit(int i, std::uint32_t flags) override;
  bool hasEffects() override { return false; }
  void release() override;

 private:
  std::uint32_t device_ = 0;
};

}  // namespace marovel::sdl
