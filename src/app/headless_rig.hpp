// headless_rig.hpp: the presentation wired to a virtual counter, scripted music and a null
// presenter. The tests that run the real scenes without a screen start here.
#pragma once

#include <memory>

#include "core/clock.hpp"
#include "core/seams.hpp"
#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"

namespace marovel::app {

struct HeadlessRig {
  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper{counter};
  headless::NullPresenter presenter;
  headless::ScriptedMusic music;

  // Static initialisation and screenFrame done, the seams plugged in.
  HeadlessRig();
  HeadlessRig(const HeadlessRig&) = delete;
  HeadlessRig& operator=(const HeadlessRig&) = delete;

  // Mounts the working directory's archive, runs the loading sequence and scene C's tables, and
  // starts the clock: the scenes can draw.
  void load();
};

}  // namespace marovel::app
