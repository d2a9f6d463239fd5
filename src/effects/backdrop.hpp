// backdrop.hpp: scene G's backdrop: a fixed picture with two bands of scrolling greeting text
// whose letters show a cloud texture. The text becomes alpha in the spare bytes of a work frame,
// which is then blended over the picture. Keeps the three images, loaded once.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"
#include "core/frame_buffer.hpp"
#include "core/isa.hpp"

namespace marovel::effects {

inline constexpr int kGreetsWidth = 4096;  // samples per row of the greeting strip
inline constexpr int kGreetsRows = 32;
inline constexpr std::size_t kGreetsBytes = std::size_t{kGreetsWidth} * kGreetsRows;  // 131,072

// The three backdrop images: two band-sized pictures and one 4096x32 byte mask.
struct BackdropImages {
  std::vector<std::uint8_t> back01;  // "back01.tga": 640x360 pixels, the background
  std::vector<std::uint8_t> clouds;  // "clouds.tga": 640x360 pixels, seen through the letters
  std::vector<std::uint8_t> greets;  // "greets.tga": 4096x32 bytes, the greeting text
};

// Reads "back01.tga", "clouds.tga" and "greets.tga" in that order, each without its 18-byte
// header. A short or missing file gives a zero-padded block of its full size and a warning.
void loadBackdropImages(archive::ArchiveSystem& files, BackdropImages& images);

// Draws the backdrop into frame's viewport band and rewrites work's band: the clouds with the two
// text masks (alpha) in its spare bytes. The lower band (rows 354..385, mirrored) is blended over
// columns 0..349 and the upper band (rows 258..289) over columns 490..639; the mask columns in
// between stay in work for whoever blends that area. scroll is the text position (any value; the
// strip wraps every 4096 columns). Images that were never loaded leave both frames untouched.
void composeBackdrop(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work,
                     std::int32_t scroll);

// composeBackdrop through the given form: kSse2 and up write the text masks 16 pixels a step
// (kReference where the build has no SSE2 intrinsics), kReference a byte at a time.
void composeBackdropWith(core::SimdForm form, const BackdropImages& images, core::FrameBuffer& frame,
                         core::FrameBuffer& work, std::int32_t scroll);

// composeBackdrop in its plain form, the reference of the others.
void composeBackdropReference(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work,
                              std::int32_t scroll);

}  // namespace marovel::effects
