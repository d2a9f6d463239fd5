// soundtrack.cpp: composes the soundtrack and writes it as an XM module.
// The arrangement fills one grid of 2048 rows; the grid becomes 32 orders of patterns, the
// synthesised instruments are attached, and the writer produces the file's bytes.
#include "soundtrack.hpp"

#include "song_arrange.hpp"
#include "song_instruments.hpp"
#include "song_score.hpp"
#include "xm_writer.hpp"

namespace marovel::forge {

std::vector<std::uint8_t> composeSoundtrack() {
  ArrangeState state;
  arrangeSong(state);
  return writeXm(assembleModule(state.grid, buildInstruments()));
}

}  // namespace marovel::forge
