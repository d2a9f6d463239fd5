// headless_rig.cpp: wiring the headless back-ends into a presentation.
#include "app/headless_rig.hpp"

#include "scenes/scene_c.hpp"
#include "show/loading.hpp"
#include "show/startup.hpp"

namespace marovel::app {

HeadlessRig::HeadlessRig() {
  p->clock.counter = &counter;
  p->presenter = &presenter;
  p->sleeper = &sleeper;
  p->music = &music;
}

void HeadlessRig::load() {
  show::mountPresentationArchive(*p);
  show::runLoadingSequence(*p);
  scenes::fillSceneCTables(p->scenes.c);
  core::clockStart(p->clock);
}

}  // namespace marovel::app
