// loading.cpp: the 29 loading steps, the loading bar and scene C's tables.
#include "show/loading.hpp"

#include <cstring>

#include "assets/images.hpp"
#include "assets/mesh.hpp"
#include "core/tables.hpp"
#include "effects/backdrop.hpp"
#include "effects/status_overlay.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/swarm.hpp"
#include "engine3d/twist.hpp"

namespace marovel::show {

namespace {

constexpr int kBarTopRow = 230;
constexpr int kBarBottomRow = 250;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;  // all four bytes 255, spare included

// The image files read whole, in the order of loading steps 20 to 29.
void loadImageInto(scenes::Presentation& p, scenes::ImageBlock& block, const char* name) {
  block = assets::loadImage(p.archive, name);
}

// The end of a loading step: its bar frame, then the events that came in while it ran. False when
// the viewer asked to stop.
bool endStep(scenes::Presentation& p) {
  showLoadingProgress(p);
  return !drainStartupEvents(p);
}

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

bool runLoadingSequence(scenes::Presentation& p) {
  archive::ArchiveSystem& files = p.archive;

  // 1: the bar at 0 percent, right after mounting.
  if (!endStep(p)) return false;

  // 2: the ShadeTable, and a mesh that no scene draws.
  (void)core::sharedShadeTable();
  assets::loadMesh(files, p.taremMesh, "tarem._3d");
  if (!endStep(p)) return false;

  // 3..9: scene D's seven morph targets; 10: a second copy of the first as the morph result.
  static const char* const kTkNames[scenes::kTkMeshCount] = {"tk1._3d", "tk2._3d", "tk3._3d", "tk4._3d",
                                                             "tk5._3d", "tk6._3d", "tk7._3d"};
  for (int i = 0; i < scenes::kTkMeshCount; ++i) {
    assets::loadMesh(files, p.tkMeshes[i], kTkNames[i]);
    if (!endStep(p)) return false;
  }
  assets::loadMesh(files, p.tkWorkMesh, "tk1._3d");
  if (!endStep(p)) return false;

  // 11: scene G's backdrops; 12: its twisted object.
  effects::loadBackdropImages(files, p.backdropImages);
  if (!endStep(p)) return false;
  engine3d::initTwistObject(p.twistObject, files);
  if (!endStep(p)) return false;

  // 13: scene G's flares: the first call loads "flare128.tga" and seeds the generator with 303.
  engine3d::updateFlareSwarm(p.flareSwarm, p.random, files);
  if (!endStep(p)) return false;

  // 14: scene A's sprite swarm, seeded with 202.
  engine3d::initSpriteSwarm(p.spriteSwarm, p.random);
  if (!endStep(p)) return false;

  // 15, 16: the two wire flights.
  engine3d::loadAnimatedScene(files, p.virtuaScene.mesh, p.virtuaScene.camera, "virtua.s3d", "virtua.key");
  if (!endStep(p)) return false;
  engine3d::loadAnimatedScene(files, p.tarem2Scene.mesh, p.tarem2Scene.camera, "tarem2.s3d", "tarem2.key");
  if (!endStep(p)) return false;

  // 17: the sphere texture and its warp maps; 18: scene E's precomputed state.
  assets::loadSphereTexture(files, p.sphere);
  if (!endStep(p)) return false;
  p.sceneEntries.initSceneE(p);
  if (!endStep(p)) return false;

  // 19: the remaining buffers.
  allocateLoadingBuffers(p);
  if (!endStep(p)) return false;

  // 20: scene D's scale, the status animation, and the first whole-file image.
  p.scenes.d.sceneDScale = 0.01f;
  effects::loadMooFrames(files, p.statusOverlay);
  loadImageInto(p, p.fm1gbImage, "fm1gb.raw");
  if (!endStep(p)) return false;

  // 21..29: the other whole-file images, one per step.
  scenes::ImageBlock* const blocks[] = {&p.mrvl1gbImage,     &p.hatterImage,      &p.bumpMapImage,
                                        &p.bumpTextureImage, &p.lappImage,        &p.flareTextures[0],
                                        &p.flareTextures[1], &p.flareTextures[2], &p.marovel2Image};
  static const char* const kNames[] = {"mrvl1gb.raw", "hatter3.32", "bumpmap.raw", "bumptex.raw", "lapp.raw",
                                       "flare1.raw",  "flare2.raw", "flare3.raw",  "marovel2.32"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    loadImageInto(p, *blocks[i], kNames[i]);
    if (!endStep(p)) return false;
  }
  return true;
}

}  // namespace marovel::show
