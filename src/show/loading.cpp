// loading.cpp: the loading schedule and its shared parts, the loading bar, and the scenes' set-up.
#include "show/loading.hpp"

#include "assets/images.hpp"
#include "assets/mesh.hpp"
#include "core/tables.hpp"
#include "effects/status_overlay.hpp"

namespace marovel::show {

namespace {

constexpr int kBarTopRow = 230;
constexpr int kBarBottomRow = 250;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;  // all four bytes 255, spare included

// The end of a loading step: its bar frame, then the events that came in while it ran. False when
// the viewer asked to stop.
bool endStep(scenes::Presentation& p) {
  showLoadingProgress(p);
  return !drainStartupEvents(p);
}

// Step 2: the ShadeTable, and "tarem._3d", a mesh that no scene draws: it is read (and a missing
// or broken file reported) like every other, then dropped.
void loadShadeTableAndUnusedMesh(scenes::Presentation& p) {
  (void)core::sharedShadeTable();
  assets::Mesh unused;
  assets::loadMesh(p.archive, unused, "tarem._3d");
}

void loadStatusAnimation(scenes::Presentation& p) { effects::loadMooFrames(p.archive, p.statusOverlay); }

template <int i>
void loadFlareTexture(scenes::Presentation& p) {
  static constexpr const char* kNames[scenes::kFlareTextureCount] = {"flare1.raw", "flare2.raw",
                                                                     "flare3.raw"};
  p.flareTextures[i] = assets::loadImage(p.archive, kNames[i]);
}

// The parts that load no single scene's data. Step 1 has none: its bar shows 0 percent right after
// mounting.
constexpr scenes::LoadPart kSharedParts[] = {
    {2, "the ShadeTable; tarem._3d, drawn by no scene", loadShadeTableAndUnusedMesh},
    {19, "the remaining buffers", allocateLoadingBuffers},
    {20, "moo.dat, the status animation", loadStatusAnimation},
    {26, "flare1.raw", loadFlareTexture<0>},
    {27, "flare2.raw", loadFlareTexture<1>},
    {28, "flare3.raw", loadFlareTexture<2>},
};

}  // namespace

void drawLoadingBar(core::FrameBuffer& frame, std::uint32_t percent) {
  core::clearPixels(frame.pixels, core::kFramePixels);
  core::fillPixels(frame.row(kBarTopRow), core::kFrameWidth, kWhite);
  core::fillPixels(frame.row(kBarBottomRow), core::kFrameWidth, kWhite);
  // Multiplication first, unsigned: 84 percent gives 537 pixels.
  const std::uint32_t fill = percent * static_cast<std::uint32_t>(core::kFrameWidth) / 100u;
  for (int y = kBarTopRow; y <= kBarBottomRow; ++y) {
    frame.row(y)[core::kFrameWidth - 1] = kWhite;
    core::fillPixels(frame.row(y), fill, kWhite);
  }
}

void showLoadingProgress(scenes::Presentation& p) {
  drawLoadingBar(*p.screenFrame, p.loadingPercent);
  p.loadingPercent += kLoadingPercentStep;
  p.presenter->blit(*p.screenFrame);
}

bool drainStartupEvents(scenes::Presentation& p) {
  if (!p.quitTaken && p.presenter->pumpMessages(p.escapePressed)) p.quitTaken = true;
  return p.quitTaken || p.escapePressed;
}

void allocateLoadingBuffers(scenes::Presentation& p) {
  // Zero-filled allocation: nothing but workFrame relies on it, and workFrame must start black.
  p.bytePlane1 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
  p.bytePlane2 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
  p.bytePlane3 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
  p.fadeFrame = std::make_unique<core::FrameBuffer>();
  p.workFrame = std::make_unique<core::FrameBuffer>();
  core::clearPixels(p.workFrame->pixels, core::kFramePixels);
  p.spareFrame = std::make_unique<core::FrameBuffer>();
}

std::vector<LoadingLine> loadingSchedule(const scenes::SceneEntryPoints& entries) {
  std::vector<LoadingLine> lines;
  for (int step = 1; step <= kLoadingSteps; ++step) {
    for (const scenes::LoadPart& part : kSharedParts)
      if (part.step == step) lines.push_back({step, std::nullopt, part.what, part.run});
    for (std::size_t i = 0; i < scenes::kSceneCount; ++i)
      for (const scenes::LoadPart& part : entries.entries[i].loads)
        if (part.step == step) lines.push_back({step, scenes::sceneAt(i), part.what, part.run});
  }
  return lines;
}

bool runLoadingSequence(scenes::Presentation& p) {
  const std::vector<LoadingLine> schedule = loadingSchedule(p.sceneEntries);
  std::size_t next = 0;
  for (int step = 1; step <= kLoadingSteps; ++step) {
    for (; next < schedule.size() && schedule[next].step == step; ++next) schedule[next].run(p);
    if (!endStep(p)) return false;
  }
  return true;
}

void setUpScenes(scenes::Presentation& p) {
  for (const scenes::SceneEntry& entry : p.sceneEntries.entries)
    if (entry.setUp != nullptr) entry.setUp(p);
}

}  // namespace marovel::show
