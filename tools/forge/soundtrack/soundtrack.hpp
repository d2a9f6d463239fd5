// soundtrack.hpp: the default soundtrack, composed in code and written as a tracker module.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

// Composes the presentation's soundtrack and returns the module file's bytes (deterministic).
std::vector<std::uint8_t> composeSoundtrack();

}  // namespace marovel::forge
