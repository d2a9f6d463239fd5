// soundtrack.cpp: placeholder until the soundtrack is composed.
#include "soundtrack.hpp"

namespace marovel::forge {

std::vector<std::uint8_t> composeSoundtrack() { return {}; }

}  // namespace marovel::forge
