// presentation.hpp: everything the running presentation owns, in one record.
// The whole-frame buffers and byte planes, the per-frame values the main loop writes and the
// scenes read, every loaded asset, the clock, the random generator, the scenes' own state and
// tables (one record per scene, declared beside it), and the seams to the platform. The program owns one
// instance; tests, the benchmark and capture build fresh ones. Big buffers are allocated once,
// during loading, and never per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/archive_system.hpp"
#include "assets/images.hpp"
#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "core/seams.hpp"
#include "effects/backdrop.hpp"
#include "effects/level_meter.hpp"
#include "effects/status_overlay.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/swarm.hpp"
#include "engine3d/twist.hpp"
#include "scenes/scene_a.hpp"
#include "scenes/scene_c.hpp"
#include "scenes/scene_d.hpp"
#include "scenes/scene_e.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

inline constexpr int kTkMeshCount = 7;  // scene D's morph targets "tk1._3d" .. "tk7._3d"
inline constexpr int kFlareTextureCount = 3;

// The block a loaded image keeps: the file's bytes (at least its layout size; see assets/images).
using ImageBlock = std::vector<std::uint8_t>;

// A mesh flown through by a keyframed camera (scenes B and F).
struct AnimatedScene {
  assets::Mesh mesh;
  engine3d::AnimatedCamera camera;
};

struct Presentation;

// The drawing entry points the main loop's schedule calls: one per scene, indexed by SceneId. The
// running program uses the scenes and the status overlay; schedule tests put recorders in their
// place.
struct SceneEntryPoints {
  void (*initSceneE)(Presentation&) = scenes::initSceneE;  // loading step 18
  std::array<SceneDraw, kSceneCount> draw = {drawSceneA, drawSceneB, drawSceneC, drawSceneD,
                                             drawSceneE, drawSceneF, drawSceneG};
  void (*overlay)(Presentation&);  // the status overlay the main loop adds after scenes A and C
  SceneEntryPoints();

  SceneDraw& operator[](SceneId s) { return draw[sceneIndex(s)]; }
  SceneDraw operator[](SceneId s) const { return draw[sceneIndex(s)]; }
};

// The scenes' own state, kept between passes: one record per scene that has any, each declared
// beside its scene (scene_a.hpp, scene_c.hpp, ...), so a test or the benchmark can start a scene
// from a fresh instance.
struct SceneStates {
  SceneAState a;
  SceneCState c;
  SceneDState d;
  SceneEState e;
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

  // --- assets ---
  assets::Mesh taremMesh;                                    // "tarem._3d": loaded, never drawn
  std::array<assets::Mesh, kTkMeshCount> tkMeshes;           // tkMeshes[0] is "tk1._3d"
  assets::Mesh tkWorkMesh;                                   // a second copy of "tk1._3d", scene D's morph
  AnimatedScene virtuaScene;                                 // "virtua.s3d" + "virtua.key", scene F
  AnimatedScene tarem2Scene;                                 // "tarem2.s3d" + "tarem2.key", scene B
  assets::SphereTexture sphere;                              // "sphereb.tga" and its warp maps, scene E
  ImageBlock fm1gbImage;                                     // "fm1gb.raw", scene A
  ImageBlock mrvl1gbImage;                                   // "mrvl1gb.raw", scene A
  ImageBlock hatterImage;                                    // "hatter3.32", scene C
  ImageBlock bumpMapImage;                                   // "bumpmap.raw", scene F
  ImageBlock bumpTextureImage;                               // "bumptex.raw", scene F
  ImageBlock lappImage;                                      // "lapp.raw", scene A
  std::array<ImageBlock, kFlareTextureCount> flareTextures;  // "flare1.raw" .. "flare3.raw"
  ImageBlock marovel2Image;                                  // "marovel2.32", scene B

  effects::BackdropImages backdropImages;  // "back01.tga", "clouds.tga", "greets.tga" (scene G)
  engine3d::TwistObject twistObject;       // "radioact.s3d" (scene G)
  engine3d::FlareSwarm flareSwarm;         // "flare128.tga", first seed 303 (scene G)
  engine3d::SpriteSwarm spriteSwarm;       // seed 202 (scene A)
  effects::StatusOverlay statusOverlay;    // "moo.dat" and the overlay's panel and counters

  // Level histories and the meter image (scene C); allocated by the static initialisation.
  std::unique_ptr<effects::LevelMeter> levelMeter;

  // --- the scenes' own state, kept between passes ---
  SceneStates scenes;

  // --- what the schedule calls (the real scenes unless a test replaces them) ---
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
