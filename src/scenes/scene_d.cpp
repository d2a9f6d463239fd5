// scene_d.cpp: a flat-shaded solid object morphing through seven shapes over a frozen mosaic.
// While rows 0 and 1 of order 16 last, the main loop copies the presented band into workFrame
// before each pass; the scene dissolves that picture into ever coarser blocks (3, 5, ... 33) over
// its first 16 passes and keeps the last mosaic in spareFrame as its background. In front of it
// the object grows from a dot to full size and tumbles while it morphs along the clock. The
// scene's loading parts, its start and its table entry are at the end.
#include <cstdint>

#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/clock.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "effects/mosaic.hpp"
#include "engine3d/solid_mesh.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_d.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {

constexpr std::uint32_t kMorphSpan = 128;               // time units per morph
constexpr std::uint32_t kMorphCycle = 12 * kMorphSpan;  // 1536: the cycle is not repeated
constexpr std::uint32_t kDissolvePasses = 16;
constexpr std::uint32_t kDissolveRows = 420;  // the mosaic covers frame rows 0..419
constexpr float kScaleLimit = 2.0f;
constexpr core::Extended kScaleStep = 0.1L;

// The pair of tkMeshes (numbered 1..7) each morph span blends: 1 -> 2 -> ... -> 7 -> ... -> 1.
constexpr int kMorphFrom[12] = {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2};
constexpr int kMorphTo[12] = {2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1};

// The morph due at scene time t: true with the meshes and step when one applies. None at the
// span boundaries 128, 256, ... 1408 and from 1536 on; t = 0 blends mesh 1 -> 2 at step 0.
bool sceneDMorphAt(std::uint32_t t, int& from, int& to, std::uint32_t& step) {
  if (t >= kMorphCycle) return false;
  const std::uint32_t span = t / kMorphSpan;
  step = t % kMorphSpan;
  if (span > 0 && step == 0) return false;
  from = kMorphFrom[span];
  to = kMorphTo[span];
  return true;
}

}  // namespace

void drawSceneD(Presentation& p, core::FrameBuffer& frame) {
  SceneDState& st = p.scenes.d;
  // Scene C left both clip rectangles narrowed.
  core::resetClipRects(p.clipRects);

  if (st.sceneDStartPending) {
    st.sceneDStart = core::clockTicks(p.clock, 50);
    st.sceneDStartPending = false;
  }
  // sceneDTime was formed before this pass, so the first pass still sees it against 0 (large).
  const std::uint32_t t = p.sceneDTime;
  p.sceneTime = t;

  int from = 0, to = 0;
  std::uint32_t step = 0;
  if (sceneDMorphAt(t, from, to, step)) {
    engine3d::morphMesh(st.tkWorkMesh, st.tkMeshes[from - 1], st.tkMeshes[to - 1],
                        static_cast<std::int32_t>(step));
  }

  if (st.sceneDMosaicCount < kDissolvePasses) {
    ++st.sceneDMosaicCount;
    const std::uint32_t block = 2 * st.sceneDMosaicCount + 1;
    // The block grid is aligned to frame row 0; blocks that straddle row 60 take in the black
    // rows above the band.
    effects::drawMosaic(core::kFrameWidth, kDissolveRows, block, block, 0, 0, p.workFrame->pixels,
                        frame.pixels);
    core::copyPixels(frame.band(), p.spareFrame->band(), core::kBandPixels);
  } else {
    core::copyPixels(p.spareFrame->band(), frame.band(), core::kBandPixels);
  }

  if (st.sceneDScale < kScaleLimit) {
    st.sceneDScale = static_cast<float>(static_cast<core::Extended>(st.sceneDScale) + kScaleStep);
  }
  const auto angle = static_cast<float>(t >> 1);
  engine3d::rotateProjectMesh(st.tkWorkMesh, angle, angle, angle, 320, 240, st.sceneDScale);
  drawOverlay(p);
  engine3d::drawSolidMesh(st.tkWorkMesh, frame, *st.solidTables, p.clipRects.lineClip);
}

namespace {

constexpr const char* kTkNames[kTkMeshCount] = {"tk1._3d", "tk2._3d", "tk3._3d", "tk4._3d",
                                                "tk5._3d", "tk6._3d", "tk7._3d"};

// Morph target i + 1 into tkMeshes[i].
template <int i>
void loadMorphTarget(Presentation& p) {
  assets::loadMesh(p.archive, p.scenes.d.tkMeshes[i], kTkNames[i]);
}
void loadWorkMesh(Presentation& p) { assets::loadMesh(p.archive, p.scenes.d.tkWorkMesh, "tk1._3d"); }
void setStartScale(Presentation& p) { p.scenes.d.sceneDScale = 0.01f; }

constexpr LoadPart kLoads[] = {
    {3, "tk1._3d", loadMorphTarget<0>},
    {4, "tk2._3d", loadMorphTarget<1>},
    {5, "tk3._3d", loadMorphTarget<2>},
    {6, "tk4._3d", loadMorphTarget<3>},
    {7, "tk5._3d", loadMorphTarget<4>},
    {8, "tk6._3d", loadMorphTarget<5>},
    {9, "tk7._3d", loadMorphTarget<6>},
    {10, "tk1._3d again, as the morph result", loadWorkMesh},
    {20, "the object's starting scale", setStartScale},
};

// The scene takes its clock start on its first pass after the music has started.
void startSceneD(Presentation& p) { p.scenes.d.sceneDStartPending = true; }

}  // namespace

SceneEntry sceneEntryD() { return {drawSceneD, kLoads, nullptr, startSceneD}; }

}  // namespace marovel::scenes
