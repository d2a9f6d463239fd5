// module_player.cpp: libopenmpt rendering and the sub-chunk publisher.
#include "music/module_player.hpp"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "archive/file_access.hpp"
#include "core/portable_math.hpp"

namespace marovel::music {

// The amplification is held at 1 or more so log10 stays finite; 2000 * log10 gives millibel, e.g.
// 160 gives ratio 2, 2000 * 0.30103 = 602.06, so 602, and 80 gives 0.
std::int32_t amplifyToMillibel(int amplify) {
  const double ratio = static_cast<double>(std::max(amplify, 1)) / kUnityAmplify;
  return static_cast<std::int32_t>(core::pmath::lround(2000.0 * core::pmath::log10(ratio)));
}

std::uint32_t peakToLevel(float peak) {
  // The negated test also sends NaN, zero and negative peaks to 0.
  if (!(peak > 0.0f)) return 0;
  if (peak >= 1.0f) return 255;
  // For example, a peak of 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint32_t>(core::pmath::lround(peak * 255.0f));
}

ModulePlayer::ModulePlayer() = default;
ModulePlayer::~ModulePlayer() = default;

bool ModulePlayer::load(std::span<const std::uint8_t> bytes, std::string& reason) {
  // Unloading first means a failed load leaves no module behind.
  unload();
  if (bytes.empty()) {
    reason = "no data";
    return false;
  }
  try {
    std::ostringstream log;  // libopenmpt's loader messages stay quiet
    std::map<std::string, std::string> ctls{{"play.at_end", "stop"}};
    module_ = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), log, ctls);
    // A repeat count of 0 plays the song once, so rendering runs short at its end.
    module_->set_repeat_count(0);
    const std::int32_t orders = module_->get_num_orders();
    // The order count is raised to at least 32, so a 20-order module reports 32 and a 40-order one
    // reports 40.
    endPosition_ = static_cast<std::uint32_t>(std::max<std::int32_t>(orders, kLastOrder + 1)) & 0xFFFFu;
  } catch (const std::exception& e) {
    module_.reset();
    reason = e.what();
    return false;
  }
  return true;
}

void ModulePlayer::unload() { module_.reset(); }

void ModulePlayer::setAmplify(int amplify) {
  if (module_)
    module_->set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, amplifyToMillibel(amplify));
}

std::size_t ModulePlayer::render(float* stereo, std::size_t frames, int sampleRate) {
  if (!module_) return 0;
  return module_->read_interleaved_stereo(sampleRate, frames, stereo);
}

std::uint32_t ModulePlayer::position() const {
  if (!module_) return 0;
  // For example, order 3 and row 10 pack to 0x000A0003.
  const auto order = static_cast<std::uint32_t>(module_->get_current_order()) & 0xFFFFu;
  const auto row = static_cast<std::uint32_t>(module_->get_current_row()) & 0xFFFFu;
  return order | (row << 16);
}

bool ModulePlayer::loadFromArchive(archive::ArchiveSystem& files, const char* fileName) {
  std::string reason;
  bool loaded;
  {
    const archive::WholeFile file = archive::loadWholeFile(files, fileName);
    loaded = load(file.bytes, reason);
  }
  if (!loaded) {
    std::fprintf(stderr, "marovel: %s: %s\n", fileName, reason.c_str());
    return false;
  }
  setAmplify(kUnityAmplify);
  return true;
}

double ModulePlayer::seekOrder(std::int32_t order) {
  return module_ ? module_->set_position_order_row(order, 0) : 0.0;
}

double ModulePlayer::durationSeconds() const { return module_ ? module_->get_duration_seconds() : 0.0; }

bool renderAndPublish(ModulePlayer& player, SyncRing& ring, float* stereo, std::size_t frames, int sampleRate,
                      std::int64_t firstHeardUs, int volume, bool& ended) {
  // The volume is clamped to 0..100 and becomes a linear gain, so 50 halves every sample.
  const float gain = static_cast<float>(std::clamp(volume, 0, kFullVolume)) / kFullVolume;
  std::size_t done = 0;
  while (done < frames) {
    // A 1024-frame buffer becomes four sub-chunks of 256; the last sub-chunk is shorter when
    // frames is not a multiple of 256.
    const std::size_t want = std::min(kSubChunkFrames, frames - done);
    float* out = stereo + 2 * done;
    std::size_t got = 0;
    // For example, the second sub-chunk at 44100 Hz is heard 256 * 1000000 / 44100 = 5804 us after
    // the first.
    const std::int64_t heardUs = firstHeardUs + static_cast<std::int64_t>(done) * 1000000 / sampleRate;
    if (!ended) {
      // The position is read before rendering, so the entry names the order and row at the
      // sub-chunk's start.
      const std::uint32_t position = player.position();
      got = player.render(out, want, sampleRate);
      float peak = 0.0f;
      for (std::size_t i = 0; i < 2 * got; ++i) {
        out[i] *= gain;
        peak = std::max(peak, std::fabs(out[i]));
      }
      if (got > 0) ring.publish({heardUs, position, peakToLevel(peak)});
      // A short read marks the end; later calls skip rendering and only write silence.
      if (got < want) {
        // The song ended inside this sub-chunk: once its last frame is heard, report the end.
        ended = true;
        const std::int64_t endUs =
            firstHeardUs + static_cast<std::int64_t>(done + got) * 1000000 / sampleRate;
        ring.publish({endUs, player.endPosition(), 0});
      }
    }
    // Silence fills whatever was not rendered, which is the whole sub-chunk once the song has
    // ended.
    std::fill(out + 2 * got, out + 2 * want, 0.0f);
    done += want;
  }
  return !ended;
}

void renderUntil(ClockedRender& clocked, ModulePlayer& player, SyncRing& ring, float* scratch, int sampleRate,
                 int volume, bool& ended, std::int64_t nowUs) {
  while (!ended) {
    // Each start time is derived from the running frame total, so rounding never accumulates; e.g.
    // 512 frames at 44100 Hz gives startUs + 11609.
    const std::int64_t nextUs =
        clocked.startUs + static_cast<std::int64_t>(clocked.renderedFrames * 1000000 / sampleRate);
    if (nextUs > nowUs) break;
    renderAndPublish(player, ring, scratch, kSubChunkFrames, sampleRate, nextUs, volume, ended);
    clocked.renderedFrames += kSubChunkFrames;
  }
}

}  // namespace marovel::music
