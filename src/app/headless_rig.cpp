// headless_rig.cpp: wiring the headless back-ends into a presentation.
#include "app/headless_rig.hpp"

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
  show::setUpScenes(*p);
  core::clockStart(p->clock);
}

}  // namespace marovel::app
