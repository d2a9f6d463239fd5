// system_timer.cpp: the real millisecond counter and sleep.
#include "platform/sdl/system_timer.hpp"

#include <SDL.h>

namespace marovel::sdl {

std::uint32_t SystemCounter::now() { return SDL_GetTicks(); }

void SystemSleeper::sleepMilliseconds(std::uint32_t ms) { SDL_Delay(ms); }

}  // namespace marovel::sdl
