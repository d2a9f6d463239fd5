// offline_run.cpp: the wiring of an offline run, shared by capture and the verify mode.
#include "app/offline_run.hpp"

#include "show/main_loop.hpp"
#include "show/startup.hpp"

namespace marovel::app {

std::unique_ptr<scenes::Presentation> newOfflinePresentation() {
  auto p = std::make_unique<scenes::Presentation>();
  show::staticInitialise(*p);
  show::allocateScreenFrame(*p);
  return p;
}

int runOffline(scenes::Presentation& p, core::VirtualCounter& counter, core::Sleeper& sleeper,
               music::OfflineMusic& music, core::Presenter& presenter) {
  p.clock.counter = &counter;
  p.presenter = &presenter;
  p.sleeper = &sleeper;
  p.music = &music;
  show::mountPresentationArchive(p);
  if (const int code = show::finishStartup(p); code != 0) return code;
  p.clock.accumulated = music.startMs();
  show::runMainLoop(p);
  return 0;
}

}  // namespace marovel::app
