// headless_rig.hpp: the presentation wired to a virtual counter, scripted music and a null
// presenter. The benchmark and the tests that run the real scenes without a screen start here.
#pragma once

#include <memory>

#include "core/clock.hpp"
#include "scenes/presentation.hpp"
#include "core/seams.hpp"
#include "display/null_presenter.hpp"
#include "music/scripted_music.hpp"

namespace marovel::app {

struct HeadlessRig {
  std::unique_ptr<scenes::Presentation> p = std::make_unique<scenes::Presentation>();
  core::VirtualCounter counter;
  core::VirtualSleeper sleeper{counter};
  display::NullPresenter presenter;
  music::ScriptedMusic music;

  // Static initialisation and screenFrame done, the seams plugged in.
  HeadlessRig();
  HeadlessRig(const HeadlessRig&) = delete;
  HeadlessRig& operator=(const HeadlessRig&) = delete;

  // Mounts the working directory's archive, runs the loading sequence and scene C's tables, and
  // starts the clock: the scenes can draw.
  void load();
};

}  // namespace marovel::app
