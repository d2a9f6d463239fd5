// images.hpp: the generators of every picture of the default data set, each returning the exact
// bytes of its file (".tga" files with their 18-byte header). Art direction "cold gearwheels":
// icy blues, steel greys and white light on near black. The units beside this header make them,
// a family each: landscape.cpp, plate.cpp, stills.cpp, sphere.cpp, night_sky.cpp and glows.cpp.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

using Bytes = std::vector<std::uint8_t>;

// Width of the wide strips that scroll sideways (rows of 4096 samples).
inline constexpr int kStripWidth = 4096;
inline constexpr int kBandWidth = 640;
inline constexpr int kBandHeight = 360;

// "mrvl1gb.raw": a frieze of gear silhouettes and large lettering, 8-bit, rows of 4096, tiling
// sideways; `rows` rows.
Bytes makeGearFrieze(int rows);
// "fm1gb.raw": a frost texture, 8-bit, 4096 x 360, tiling sideways.
Bytes makeFrost();
// "lapp.raw": rolling terrain with ridges, 8-bit, rows of 640; `rows` rows.
Bytes makeTerrain(int rows);
// "bumpmap.raw": heights of a riveted plate with an embossed gear and the name, 640 x 360.
Bytes makePlateHeights();
// "bumptex.raw": streaks and glints, 8-bit, rows of 4096, tiling sideways; `rows` rows.
Bytes makeStreaks(int rows);

// "marovel2.32": the title picture, 640 x 360 pixels of 32 bits.
Bytes makeTitlePicture();
// "hatter3.32": the portrait of a mechanical figure in a top hat, 640 x 360 pixels of 32 bits.
Bytes makePortrait();

// "sphereb.tga": a seamless 256 x 256 tile of icy gears in hexagonal cells.
Bytes makeSphereTile();
// "back01.tga": the night backdrop of the last scene, 640 x 360.
Bytes makeNightBackdrop();
// "clouds.tga": the cloud texture seen through the letters, 640 x 360.
Bytes makeClouds();
// "greets.tga": the 4096 x 32 strip of greetings, 8-bit.
Bytes makeGreetings();
// "flare128.tga": a 128 x 128 soft glow.
Bytes makeBigFlare();
// "flare1.raw" .. "flare3.raw": 64 x 64 glows in three tints (tint 0, 1, 2).
Bytes makeFlare(int tint);

// The greeting names set in "greets.tga", in order.
const std::vector<const char*>& greetingNames();

}  // namespace marovel::forge
