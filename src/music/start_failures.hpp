// start_failures.hpp: the two texts a music back-end gives when the soundtrack does not start.
// Every back-end (the device's, the silent, the offline and the page's) reports the same two.
#pragma once

namespace marovel::music {

// The output could not be opened (or the module not rendered).
inline constexpr const char* kInitFailure = "BASS initialization error!";
// The module could not be read from the archive.
inline constexpr const char* kLoadFailure = "BASS can't music load file.";

}  // namespace marovel::music
