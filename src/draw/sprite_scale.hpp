// sprite_scale.hpp: the scaled additive sprite of the flare swarm. An image is scaled (nearest
// sample) to a box of 2*halfWidth x 2*halfHeight pixels around a centre, dimmed through the
// ShadeTable and added to the frame's blue, green and red bytes with saturation, inside the
// viewport band and the 640 columns. Nothing is kept between calls.
#pragma once

#include <cstdint>

#include "core/frame_buffer.hpp"
#include "core/tables.hpp"

namespace marovel::draw {

// Adds image (imageWidth x imageHeight pixels of 4 bytes) scaled to the box from
// (centreX - halfWidth, centreY - halfHeight) to (centreX + halfWidth - 1, centreY + halfHeight - 1),
// each byte scaled by Shade[intensity & 255]. Nothing is drawn when a half size is 0 or less.
void drawScaledSprite(core::FrameBuffer& frame, const core::ShadeTable& shade, const std::uint8_t* image,
                      std::int32_t centreX, std::int32_t centreY, std::int32_t imageWidth,
                      std::int32_t imageHeight, std::int32_t halfWidth, std::int32_t halfHeight,
                      std::int32_t intensity);

// The byte-at-a-time form through the ShadeTable; the reference the fast form is tested against.
void drawScaledSpriteReference(core::FrameBuffer& frame, const core::ShadeTable& shade,
                               const std::uint8_t* image, std::int32_t centreX, std::int32_t centreY,
                               std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t halfWidth,
                               std::int32_t halfHeight, std::int32_t intensity);

}  // namespace marovel::draw
