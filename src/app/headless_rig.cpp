// headless_rig.cpp: wiring the headless back-ends into a presentation.
#include "app/headless_rig.hpp"

#include "core/loading.hpp"
#include "core/startup.hpp"

namespace marovel::app {

HeadlessRig::HeadlessRig() {
  core::staticInitialise(*p);
  core::allocateScreenFrame(*p);
  p->clock.counter = &counter;
  p->presenter = &presenter;
  p->sleeper = &sleeper;
  p->music = &music;
}

void HeadlessRig::load() {
  core::mountPresentationArchive(*p);
  core::runLoadingSequence(*p);
  core::fillSceneCTables(*p);
  core::clockStart(p->clock);
}

}  // namespace marovel::app
