// song_instruments.hpp: the soundtrack's ten instruments, samples synthesised and envelopes set.
#pragma once

#include <vector>

#include "xm_writer.hpp"

namespace marovel::forge {

// The instruments in the order of SongInstrument (kick first); deterministic.
std::vector<XmInstrument> buildInstruments();

}  // namespace marovel::forge
