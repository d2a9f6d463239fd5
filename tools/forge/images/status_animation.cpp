// status_animation.cpp: the status panel's animation: a turning gear train, a wire cube with an
// octahedron inside and a scope, in turn between the cue frames, over the scrolling message.
#include "status_animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/portable_math.hpp"
#include "kit/gears.hpp"
#include "kit/raster.hpp"
#include "kit/text.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

// Ascending frame numbers starting at 0. sceneOf only compares against entries 1 to 18, and since
// frames run from 0 to kMooFrames - 1 while the last entry equals kMooFrames, no frame ever
// reaches that entry.
const int kMooCueFrames[19] = {0,   11,   262,  355,  479,  573,  670,  753,  816, 877,
                               957, 1029, 1084, 1211, 1384, 1442, 1557, 1613, 1699};

namespace {

constexpr int kContentRows = 46;  // rows 0..45 show the scene, 47.. the message

// Takes the index of the last cue entry the frame has reached and cycles it through three scenes.
// Frame 300 has passed 11 and 262 but not 355, so it is in segment 2 and shows scene 2, the scope.
// Frames 0 to 10 stay in segment 0, the gears.
int sceneOf(int frame) {
  int segment = 0;
  for (int i = 1; i < 19; ++i)
    if (frame >= kMooCueFrames[i]) segment = i;
  return segment % 3;
}

// A cube and an octahedron inside it, as wire edges.
void drawWireObject(Plane& plane, int frame) {
  // The two angles grow at different rates, so the turn about the vertical axis and the tip about
  // the horizontal axis drift against each other.
  const float a = frame * 0.045f, b = frame * 0.031f;
  const float ca = pmath::cos(a), sa = pmath::sin(a), cb = pmath::cos(b), sb = pmath::sin(b);
  auto project = [&](float x, float y, float z, float& sx, float& sy) {
    const float x1 = ca * x + sa * z, z1 = -sa * x + ca * z;
    const float y1 = cb * y - sb * z1, z2 = sb * y + cb * z1;
    // Perspective divides by z2 + 4. A point at depth 0 is scaled by 10, so a vertex with x1 = 1
    // lands on column 49; (39, 23) is the middle of the 78 columns and of the scene rows.
    const float k = 40.0f / (z2 + 4.0f);
    sx = 39 + x1 * k;
    sy = 23 + y1 * k;
  };
  const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    float x0, y0, x1, y1;
    project(cube[e[0]][0], cube[e[0]][1], cube[e[0]][2], x0, y0);
    project(cube[e[1]][0], cube[e[1]][1], cube[e[1]][2], x1, y1);
    drawLine(plane, x0, y0, x1, y1, 0.9f, 0.9f);
  }
  const float octa[6][3] = {{0.8f, 0, 0},  {-0.8f, 0, 0}, {0, 0.8f, 0},
                            {0, -0.8f, 0}, {0, 0, 0.8f},  {0, 0, -0.8f}};
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) {
      // Corner pairs 0-1, 2-3 and 4-5 lie on the same axis. Skipping exactly these three of the
      // fifteen pairs leaves the octahedron's twelve edges.
      if (j == i + 1 && i % 2 == 0) continue;  // opposite corners are not joined
      float x0, y0, x1, y1;
      project(octa[i][0], octa[i][1], octa[i][2], x0, y0);
      project(octa[j][0], octa[j][1], octa[j][2], x1, y1);
      drawLine(plane, x0, y0, x1, y1, 0.7f, 0.55f);
    }
}

void drawGears(Plane& plane, int frame) {
  Gear big;
  big.cx = 30;
  big.cy = 24;
  big.tipRadius = 20;
  big.rootRadius = 16.5f;
  big.teeth = 12;
  big.phase = frame * 0.05f;
  big.boreRadius = 3.5f;
  big.spokes = 4;
  big.hubRadius = 6.5f;
  big.rimRadius = 13;
  Gear small;
  // The small gear sits the two tip radii (20 + 9) less 2.5 to the right of the big gear's centre,
  // and 10 rows higher. It turns twice as fast and the other way, matching the 12 : 6 tooth ratio,
  // and it starts π/6 out of step, which is half its tooth pitch.
  small.cx = 30 + 20 + 9 - 2.5f;
  small.cy = 14;
  small.tipRadius = 9;
  small.rootRadius = 6.8f;
  small.teeth = 6;
  small.phase = -frame * 0.1f + kPiF / 6;
  small.boreRadius = 2;
  Gear third = small;
  third.cx = 67;
  third.cy = 33;
  third.phase = -frame * 0.1f;
  for (int y = 0; y < kContentRows; ++y)
    for (int x = 0; x < kMooWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      float d = gearDistance(fx, fy, big);
      // exp(d / 2) is 1 at d = 0, so the outline is brightest. As d grows negative the shade
      // settles toward 0.55 for the big gear, and toward 0.45 with a narrower falloff for the
      // small gears. Each pixel keeps the brightest of the three.
      float v = coverage(d) * (0.55f + 0.45f * pmath::exp(d / 2.0f));
      for (const Gear* g : {&small, &third}) {
        const float e = gearDistance(fx, fy, *g);
        v = std::max(v, coverage(e) * (0.45f + 0.45f * pmath::exp(e / 1.5f)));
      }
      plane.at(x, y) = std::max(plane.at(x, y), v);
    }
}

void drawScope(Plane& plane, int frame) {
  for (int y = 3; y < kContentRows; y += 8)
    for (int x = 3; x < kMooWidth; x += 8) plane.at(x, y) = std::max(plane.at(x, y), 0.3f);
  // The amplitude swings between 3 and 17 around row 23. The traces cover only columns 0 to 56,
  // which leaves the right side to the level bars.
  const float amp = 10 + 7 * pmath::sin(frame * 0.037f);
  // These hold the previous point of each trace. The first column only records it; each later
  // column draws one segment back to it.
  float px = 0, py = 0, qy = 0;
  for (int x = 0; x <= 56; ++x) {
    const float y = 23 + amp * pmath::sin(x * 0.19f + frame * 0.23f) * pmath::cos(x * 0.05f - frame * 0.05f);
    const float y2 = 23 + 6 * pmath::sin(x * 0.41f - frame * 0.17f);
    if (x > 0) {
      drawLine(plane, px, py, float(x), y, 0.9f, 0.95f);
      drawLine(plane, px, qy, float(x), y2, 0.7f, 0.5f);
    }
    px = float(x);
    py = y;
    qy = y2;
  }
  // Level bars on the right.
  for (int bar = 0; bar < 4; ++bar) {
    const float level = 0.5f + 0.5f * pmath::sin(frame * (0.11f + bar * 0.037f) + bar);
    // A level of 0 to 1 puts the bar's top between row 44 and row 8. Only every other row is lit,
    // so each bar reads as stacked segments; bar 3 covers columns 72 to 74.
    const int top = kContentRows - 2 - int(level * 36);
    for (int y = top; y < kContentRows - 2; y += 2)
      for (int x = 60 + bar * 4; x < 63 + bar * 4; ++x) plane.at(x, y) = std::max(plane.at(x, y), 0.75f);
  }
}

}  // namespace

void packMooFrame(const MooFrame& frame, std::vector<std::uint8_t>& out) {
  for (int s = 0; s < kMooHeight; ++s) {
    const int row = kMooHeight - 1 - s;  // bottom row first
    // Each pair of pixels fills three bytes. That gives 39 pairs and 117 bytes per row, and 60
    // rows give the 7020 of kMooFrameBytes. Every value must lie within 0 to 15, or its shifted
    // nibble spills into the neighbouring one.
    for (int n = 0; n < kMooWidth / 2; ++n) {
      const std::uint8_t* p0 = frame.rgb[row][2 * n];
      const std::uint8_t* p1 = frame.rgb[row][2 * n + 1];
      out.push_back(std::uint8_t(p0[2] << 4 | p0[1]));  // blue, green of the first pixel
      out.push_back(std::uint8_t(p0[0] << 4 | p1[2]));  // red of the first, blue of the second
      out.push_back(std::uint8_t(p1[1] << 4 | p1[0]));  // green, red of the second
    }
  }
}

std::vector<std::uint8_t> makeStatusAnimation() {
  // The message strip, set once and scrolled.
  Font font(kCondensedBoldFace);
  const std::string message =
      "    MAROVEL:54  *  COLD!GEARWHEELZ  *  ALL COGS TURNING  *  FROST ON THE FLYWHEEL  *  "
      "KEEP THE ENGINE COLD  *  NO OIL, ONLY ICE  *  SEVEN SCENES, ONE CLOCK  *  ";
  const int size = 10;
  // The strip is one pixel wider than the measured text. Its columns are read modulo this width,
  // so the message loops.
  const int stripWidth = int(std::ceil(font.measure(message, size))) + 1;
  Plane strip(stripWidth, 12);
  font.draw(strip, message, 0, 9, size);

  const Colour tints[3] = {{0.55f, 0.80f, 1.0f}, {0.45f, 1.0f, 0.90f}, {0.40f, 0.85f, 1.0f}};
  const Colour dark{0.05f, 0.08f, 0.13f};
  std::vector<std::uint8_t> out;
  // Every frame appends exactly 7020 bytes, so reserving kMooBytes up front means the vector never
  // regrows.
  out.reserve(kMooBytes);
  MooFrame frame;
  Plane layer(kMooWidth, kMooHeight);
  for (int f = 0; f < kMooFrames; ++f) {
    // The layer must be cleared each frame, because every scene draws with max over what is
    // already there.
    std::fill(layer.data.begin(), layer.data.end(), 0.0f);
    const int scene = sceneOf(f);
    if (scene == 0)
      drawGears(layer, f);
    else if (scene == 1)
      drawWireObject(layer, f);
    else
      drawScope(layer, f);
    // The strip scrolls 1.5 pixels a frame, rounded down: frame 3 scrolls 4 columns.
    const int scroll = (f * 3 / 2) % stripWidth;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < kMooWidth; ++x) layer.at(x, 48 + y) = strip.at((x + scroll) % stripWidth, y);
    const Colour tint = tints[scene];
    for (int y = 0; y < kMooHeight; ++y)
      for (int x = 0; x < kMooWidth; ++x) {
        const float v = layer.at(x, y);
        // Row 46 is a fixed divider that ignores the layer. Rows 47 and below blend toward a pale
        // message colour, and the scene rows blend toward the scene's tint.
        Colour c =
            y == 46 ? Colour{0.2f, 0.3f, 0.4f} : mix(dark, y >= 47 ? Colour{0.85f, 0.92f, 1.0f} : tint, v);
        // A faint scan pattern keeps the dark parts from going flat.
        if (y % 2) c = c * 0.85f;
        // Each channel is clamped and rounded to 0..15, the range packMooFrame requires.
        frame.rgb[y][x][0] = std::uint8_t(pmath::lround(clamp01(c.r) * 15));
        frame.rgb[y][x][1] = std::uint8_t(pmath::lround(clamp01(c.g) * 15));
        frame.rgb[y][x][2] = std::uint8_t(pmath::lround(clamp01(c.b) * 15));
      }
    packMooFrame(frame, out);
  }
  return out;
}

}  // namespace marovel::forge
