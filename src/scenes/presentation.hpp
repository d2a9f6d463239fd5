// presentation.hpp: everything the running presentation owns, in one record.
// What several scenes share lives here: the whole-frame buffers and byte planes, the per-frame
// values the main loop writes and the scenes read, the clock, the random generator, the clip
// rectangles, the archive, the status overlay and the flare sprites, and the seams to the platform.
// Each scene's own data (its assets, tables and the state it keeps between passes) is one record
// declared beside the scene (scene_a.hpp ... scene_g.hpp), and the scene table says how each is
// loaded, set up and drawn. The program owns one instance; tests, the benchmark and capture build
// fresh ones. Big buffers are allocated once, during loading, and never per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "archive/archive_system.hpp"
#include "core/clip.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "core/seams.hpp"
#include "effects/status_overlay.hpp"
#include "scenes/image_view.hpp"
#include "scenes/scene_a.hpp"
#include "scenes/scene_b.hpp"
#include "scenes/scene_c.hpp"
#include "scenes/scene_d.hpp"
#include "scenes/scene_e.hpp"
#include "scenes/scene_f.hpp"
#include "scenes/scene_g.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

inline constexpr int kFlareTextureCount = 3;

// The scene table: one entry per scene, indexed by SceneId, with the status overlay the main loop
// adds after scenes A and C. The running program uses the real scenes; tests put recorders in
// their place. p.sceneEntries[s] is scene s's draw.
struct SceneEntryPoints {
  std::array<SceneEntry, kSceneCount> entries = {sceneEntryA(), sceneEntryB(), sceneEntryC(), sceneEntryD(),
                                                 sceneEntryE(), sceneEntryF(), sceneEntryG()};
  void (*overlay)(Presentation&);
  SceneEntryPoints();

  SceneEntry& entry(SceneId s) { return entries[sceneIndex(s)]; }
  const SceneEntry& entry(SceneId s) const { return entries[sceneIndex(s)]; }
  SceneDraw& operator[](SceneId s) { return entries[sceneIndex(s)].draw; }
  SceneDraw operator[](SceneId s) const { return entries[sceneIndex(s)].draw; }
};

// Each scene's own data, kept from loading to the end: one record per scene, declared beside it,
// so a test or the benchmark can start a scene from a fresh instance.
struct SceneStates {
  SceneAState a;
  SceneBState b;
  SceneCState c;
  SceneDState d;
  SceneEState e;
  SceneFState f;
  SceneGState g;
};

struct Presentation {
  // --- seams to the platform (not owned) ---
  core::MusicSource* music = nullptr;
  core::Presenter* presenter = nullptr;
  core::Sleeper* sleeper = nullptr;

  // --- buffers ---
  // screenFrame exists from the start; the others are allocated at loading step 19, in the order
  // bytePlane1, bytePlane2, bytePlane3, fadeFrame, workFrame, spareFrame.
  std::unique_ptr<core::FrameBuffer> screenFrame;
  std::unique_ptr<std::uint8_t[]> bytePlane1;     // 640x360 bytes, scene A
  std::unique_ptr<std::uint8_t[]> bytePlane2;     // 640x360 bytes, scene A
  std::unique_ptr<std::uint8_t[]> bytePlane3;     // 640x360 bytes, scene F
  std::unique_ptr<core::FrameBuffer> fadeFrame;   // crossfade capture, black during the end fade
  std::unique_ptr<core::FrameBuffer> workFrame;   // scenes' work surface; scene C's last image at order 16
  std::unique_ptr<core::FrameBuffer> spareFrame;  // scene D's frozen background

  // --- per-frame values, written at the start of every main-loop pass ---
  std::uint32_t sceneTime = 0;   // clockTicks(100) >> 1: 20 ms units
  std::uint32_t musicLevel = 0;  // readMusicLevel()
  std::uint32_t musicOrder = 0;  // low 16 bits of the music position
  std::uint32_t musicRow = 0;    // high 16 bits of the music position
  // clockTicks(50) - scenes.d.sceneDStart, wrapping: formed by the main loop before scene D's
  // first pass takes its start, so that pass still sees it against the old start.
  std::uint32_t sceneDTime = 0;

  // --- start-up, loading and the window ---
  int displayDepth = 0;              // 32, 24, 16, or 0 for the desktop's depth
  std::uint32_t loadingPercent = 0;  // the loading bar's percentage, +3 per bar frame
  bool escapePressed = false;        // set when Escape is typed; never cleared
  bool quitTaken = false;            // a start-up drain took the quit message; the first pass quits

  // --- shared engine state ---
  core::DemoClock clock;
  core::RandomGenerator random;
  core::ClipRects clipRects;       // LineClip and SpriteClip
  archive::ArchiveSystem archive;  // the mounted "marovel.yip" and the file layer's state

  // --- assets more than one scene uses ---
  effects::StatusOverlay statusOverlay;                      // "moo.dat" and the overlay's panel and counters
  std::array<ImageBlock, kFlareTextureCount> flareTextures;  // "flare1.raw" .. "flare3.raw": scenes A and C

  // --- each scene's own data ---
  SceneStates scenes;

  // --- how each scene is loaded, set up and drawn (the real scenes unless a test replaces them) ---
  SceneEntryPoints sceneEntries;
};

// The status overlay's time: clockTicks(10) - 600 as a signed number (tenths of a second since the
// music started, less one minute). Every overlay call takes its t from here.
std::int32_t overlayTime(Presentation& p);

// Draws the status overlay into screenFrame at overlayTime(p); every frame of scenes A and C ends
// with it.
void drawOverlay(Presentation& p);

// Scene s's frame as the schedule draws it outside a crossfade: the scene into screenFrame through
// the entry points, then the overlay when the scene has one.
void drawSceneFrame(Presentation& p, SceneId s);

// A fresh reading of the music level (scene C records one more per pass for its meter).
std::uint32_t readMusicLevel(Presentation& p);

}  // namespace marovel::scenes
