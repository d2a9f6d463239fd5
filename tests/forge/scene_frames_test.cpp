// The forged data played by the real scenes: the data set loads through the presentation's own
// loading sequence, and a frame in the middle of every scene shows a picture (neither black nor
// washed out). The frames are written to forge_scenes/ in the build directory for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/headless_rig.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/seams.hpp"
#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "preview.hpp"
#include "scenes/presentation.hpp"
#include "show/loading.hpp"
#include "show/startup.hpp"
#include "test_paths.hpp"

namespace marovel::forge {
namespace {

constexpr std::uint32_t kRowMs = 120;
constexpr std::uint32_t kOrderMs = 64 * kRowMs;

struct SceneFrame {
  const char* name;
  scenes::SceneId scene;
  std::uint32_t order;  // the order the frame is taken in (row 16)
  double minMean, maxMean;
};

class SceneFrames : public ::testing::TestWithParam<SceneFrame> {};

TEST_P(SceneFrames, ShowAPictureWithTheForgedData) {
  const SceneFrame& s = GetParam();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::string(MAROVEL_BINARY_DIR) + "/data");
  app::HeadlessRig rig;
  rig.load();
  std::filesystem::current_path(previous);
  const std::unique_ptr<scenes::Presentation>& p = rig.p;
  headless::VirtualCounter& counter = rig.counter;
  headless::ScriptedMusic& music = rig.music;

  // Forty frames, 16 ms apart, from row 16 of the order on (scene D dissolves over its first 16).
  // Scene B fades its picture in during order 8 first.
  const scenes::SceneEntryPoints& e = p->sceneEntries;
  core::FrameBuffer& screen = *p->screenFrame;
  if (s.scene == scenes::SceneId::kB)
    for (std::uint32_t row = 0; row < 64; ++row) {
      counter.value = 8 * kOrderMs + row * kRowMs;
      p->sceneTime = core::clockTicks(p->clock, 100) >> 1;
      p->musicOrder = 8;
      p->musicRow = row;
      e[scenes::SceneId::kB](*p, screen);
    }
  counter.value = s.order * kOrderMs + 16 * kRowMs;
  for (int n = 0; n < 40; ++n) {
    counter.value += 16;
    music.level = std::uint32_t(n * 37 % 160);
    p->sceneTime = core::clockTicks(p->clock, 100) >> 1;
    p->musicLevel = music.level;
    p->musicOrder = s.order;
    p->musicRow = 16 + std::uint32_t(n) / 8;
    p->sceneDTime = core::clockTicks(p->clock, 50) - p->scenes.d.sceneDStart;
    scenes::drawSceneFrame(*p, s.scene);
  }
  RgbImage image{640, 360, std::vector<std::uint8_t>(640 * 360 * 3)};
  const std::uint8_t* band = screen.bytes() + 153600;
  double sum = 0;
  for (std::size_t i = 0; i < 640 * 360; ++i) {
    image.rgb[3 * i + 0] = band[4 * i + 2];
    image.rgb[3 * i + 1] = band[4 * i + 1];
    image.rgb[3 * i + 2] = band[4 * i + 0];
    sum += (band[4 * i] + band[4 * i + 1] + band[4 * i + 2]) / 3.0;
  }
  const double mean = sum / (640 * 360);
  EXPECT_GT(mean, s.minMean) << s.name;
  EXPECT_LT(mean, s.maxMean) << s.name;
  std::filesystem::create_directories(std::string(MAROVEL_BINARY_DIR) + "/forge_scenes");
  writePng(std::string(MAROVEL_BINARY_DIR) + "/forge_scenes/scene_" + s.name + ".png", image);
  std::printf("scene %s: mean brightness %.1f\n", s.name, mean);
}

INSTANTIATE_TEST_SUITE_P(Forge, SceneFrames,
                         ::testing::Values(SceneFrame{"A", scenes::SceneId::kA, 5, 8, 180},
                                           SceneFrame{"B", scenes::SceneId::kB, 9, 8, 180},
                                           SceneFrame{"C", scenes::SceneId::kC, 13, 4, 180},
                                           SceneFrame{"D", scenes::SceneId::kD, 17, 4, 180},
                                           SceneFrame{"E", scenes::SceneId::kE, 21, 8, 180},
                                           SceneFrame{"F", scenes::SceneId::kF, 25, 8, 180},
                                           SceneFrame{"G", scenes::SceneId::kG, 30, 4, 180}),
                         [](const auto& info) { return std::string("Scene") + info.param.name; });

}  // namespace
}  // namespace marovel::forge
