#!/usr/bin/env python3
"""The show scene by scene, as a viewer sees it, from `marovel --capture` excerpts.

  scene-frames.py sheet  MAROVEL DATA OUT.png [--fps N] [--width W]
      A contact sheet of the whole show: one row per scene (A to G), one thumbnail of the picture
      band per captured frame (1 frame a second unless --fps says otherwise), the scene's letter
      at the start of its row.

  scene-frames.py change MAROVEL DATA [--fps N] [--gap S] [--scenes LETTERS]
      How much each scene's picture changes: the mean absolute difference (0..255, over the red,
      green and blue bytes) between 64 x 36 thumbnails of the band of frames S seconds apart
      (8 unless --gap says otherwise), averaged over every such pair inside the scene, from a
      capture at N frames a second (2 unless --fps says otherwise).

Each scene is captured as an excerpt of its orders (--from-order / --to-order), so its clock is the
whole run's and no crossfade from the scene before is in its frames. The frames are cut to the
640 x 360 band and scaled by area averaging with ffmpeg; the rest is the standard library.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import zlib

# The scenes and the orders they play.
SCENES = [("A", 0, 7), ("B", 8, 11), ("C", 12, 15), ("D", 16, 19), ("E", 20, 23), ("F", 24, 27),
          ("G", 28, 31)]
BAND = "crop=640:360:0:60"


def capture_scene(marovel, data, first, last, fps, folder):
    """Captures orders first..last at fps frames a second as PNG frames into folder; returns the
    sorted frame paths."""
    command = [marovel, "--data", data, "--capture", folder + "/", "--fps", str(fps),
               "--from-order", str(first), "--to-order", str(last)]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit("scene-frames: %s failed (exit %d):\n%s" % (" ".join(command), run.returncode, run.stderr))
    frames = sorted(f for f in os.listdir(folder) if f.endswith(".png"))
    if not frames:
        sys.exit("scene-frames: %s captured no frames into %s" % (" ".join(command), folder))
    return [os.path.join(folder, f) for f in frames]


def thumbnails(folder, width, height):
    """The band of every PNG frame in folder scaled to width x height, as a list of bytes objects
    (rgb24, row by row)."""
    command = ["ffmpeg", "-v", "error", "-i", os.path.join(folder, "%06d.png"), "-vf",
               "%s,scale=%d:%d:flags=area" % (BAND, width, height), "-f", "rawvideo", "-pix_fmt", "rgb24",
               "-"]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit("scene-frames: ffmpeg could not read the frames in %s:\n%s" % (folder, run.stderr.decode()))
    size = width * height * 3
    data = run.stdout
    return [data[i:i + size] for i in range(0, len(data) - size + 1, size)]


def scene_thumbnails(marovel, data, fps, width, height, letters):
    """(letter, thumbnails) for each scene named in letters, in show order."""
    out = []
    for letter, first, last in SCENES:
        if letter not in letters:
            continue
        with tempfile.TemporaryDirectory(prefix="scene-frames-") as folder:
            capture_scene(marovel, data, first, last, fps, folder)
            out.append((letter, thumbnails(folder, width, height)))
    return out


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def change(args):
    gap = round(args.gap * args.fps)
    if gap < 1:
        sys.exit("scene-frames: --gap times --fps must be at least one frame")
    print("scene  frames  pairs  mean |difference| of 64x36 thumbnails %g s apart" % args.gap)
    for letter, thumbs in scene_thumbnails(args.marovel, args.data, args.fps, 64, 36, args.scenes.upper()):
        pairs = [mean_difference(thumbs[i], thumbs[i + gap]) for i in range(len(thumbs) - gap)]
        figure = sum(pairs) / len(pairs) if pairs else 0.0
        print("%-5s  %6d  %5d  %.1f" % (letter, len(thumbs), len(pairs), figure))


# A 5 x 7 pixel font for the scene letters.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
}


def write_png(path, width, height, rgb):
    """Writes rgb24 pixels (a bytearray, row by row) as an 8-bit RGB PNG."""
    def chunk(kind, body):
        return (len(body).to_bytes(4, "big") + kind + body +
                zlib.crc32(kind + body).to_bytes(4, "big"))
    stride = width * 3
    raw = b"".join(b"\x00" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def sheet(args):
    width = args.width
    height = width * 9 // 16
    gap, label = 2, 24
    rows = scene_thumbnails(args.marovel, args.data, args.fps, width, height, "ABCDEFG")
    columns = max(len(thumbs) for _, thumbs in rows)
    sheet_width = label + columns * (width + gap)
    sheet_height = len(rows) * (height + gap) + gap
    rgb = bytearray(sheet_width * sheet_height * 3)
    for r, (letter, thumbs) in enumerate(rows):
        top = gap + r * (height + gap)
        scale = 2
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = 7 + gx * scale + dx
                        y = top + (height - 7 * scale) // 2 + gy * scale + dy
                        rgb[(y * sheet_width + x) * 3:(y * sheet_width + x) * 3 + 3] = b"\xdc\xdc\xdc"
        for c, thumb in enumerate(thumbs):
            left = label + c * (width + gap)
            for y in range(height):
                at = ((top + y) * sheet_width + left) * 3
                rgb[at:at + width * 3] = thumb[y * width * 3:(y + 1) * width * 3]
    write_png(args.out, sheet_width, sheet_height, rgb)
    print("scene-frames: wrote %s (%d x %d, %d scenes, up to %d frames a row at %s fps)" %
          (args.out, sheet_width, sheet_height, len(rows), columns, args.fps))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("sheet", help="contact sheet of the whole show, one row per scene")
    s.add_argument("marovel")
    s.add_argument("data")
    s.add_argument("out")
    s.add_argument("--fps", type=int, default=1)
    s.add_argument("--width", type=int, default=80, help="thumbnail width (height is 9/16 of it)")
    c = sub.add_parser("change", help="mean thumbnail difference over a gap, per scene")
    c.add_argument("marovel")
    c.add_argument("data")
    c.add_argument("--fps", type=int, default=2)
    c.add_argument("--gap", type=float, default=8.0, help="seconds between the frames compared")
    c.add_argument("--scenes", default="ABCDEFG")
    args = parser.parse_args()
    for tool in (args.marovel,):
        if not os.access(tool, os.X_OK):
            sys.exit("scene-frames: %s is not an executable program" % tool)
    if not os.path.isdir(args.data):
        sys.exit("scene-frames: %s is not a folder" % args.data)
    if args.command == "sheet":
        if args.width < 16 or args.width % 16:
            sys.exit("scene-frames: --width must be a multiple of 16, at least 16")
        sheet(args)
    else:
        change(args)


if __name__ == "__main__":
    main()
