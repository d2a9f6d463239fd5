#!/usr/bin/env python3
"""Layout bench: runs `marovel --bench --json` under several environment sizes (each run already
covers four stack offsets) and prints, per scene, the worst and the best layout in band copies.

The environment sits at the top of the stack, so its size moves every stack slot of the program.
Address randomisation is switched off for the runs where `setarch -R` is allowed, so that each
size gives the same layout every time. Each run measures its own band copy, so the figures of
different runs compare in band copies. Exits 1 when a scene's worst/best exceeds --max-spread
or its worst layout exceeds --max-copies.

The environment sizes take turns --repeats times, and each layout's figure is the median of its
repeats, so that a busy spell on a shared machine does not pass for a slow layout. The
repeat_spread column gives the machine's drift for comparison: how far apart the turns of one and
the same layout lie (the median over the layouts of their largest over their smallest figure).

  scripts/layout-bench.py [--marovel build/marovel] [--frames 300] [--env-sizes 0,41,1500,3000]
                          [--repeats 3] [--scenes ABCDEFG]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys


def run_bench(marovel, frames, pad, data, randomised, scenes):
    env = dict(os.environ)
    env["MAROVEL_LAYOUT_PAD"] = "x" * pad
    cmd = [marovel, "--bench", "--json", "--bench-frames", str(frames), "--bench-scenes", scenes]
    if data:
        cmd += ["--data", data]
    if not randomised:
        cmd = ["setarch", os.uname().machine, "-R"] + cmd
    out = subprocess.run(cmd, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out[out.index("["):])


def setarch_works():
    if shutil.which("setarch") is None:
        return False
    return subprocess.run(["setarch", os.uname().machine, "-R", "true"], capture_output=True).returncode == 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--marovel", default=os.path.join(here, "..", "build", "marovel"))
    parser.add_argument("--data", default=None, help="passed on as --data")
    parser.add_argument("--frames", type=int, default=300, help="frames per scene and layout")
    parser.add_argument("--env-sizes", default="0,41,1500,3000", help="bytes of padding in the environment")
    parser.add_argument("--repeats", type=int, default=3, help="turns of all environment sizes")
    parser.add_argument("--scenes", default="ABCDEFG", help="scene letters, passed on as --bench-scenes")
    parser.add_argument("--max-spread", type=float, default=1.15)
    parser.add_argument("--max-copies", type=float, default=20.0)
    args = parser.parse_args()

    randomised = not setarch_works()
    sizes = [int(s) for s in args.env_sizes.split(",")]
    runs = {}  # scene -> label -> band copies of each repeat
    # One run first whose figures are dropped: the first run after a pause comes out slow on a
    # machine whose processor has been idle. Each turn starts from the next size, so no size is
    # always the first of its turn.
    run_bench(args.marovel, max(args.frames // 4, 1), sizes[0], args.data, randomised, args.scenes)
    for turn in range(args.repeats):
        for pad in sizes[turn % len(sizes):] + sizes[:turn % len(sizes)]:
            for scene in run_bench(args.marovel, args.frames, pad, args.data, randomised, args.scenes):
                for layout in scene["layouts"]:
                    label = f"env+{pad}/stack+{layout['stack_offset']}"
                    runs.setdefault(scene["scene"], {}).setdefault(label, []).append(layout["band_copies"])
    layouts = {scene: [(label, statistics.median(copies)) for label, copies in by_label.items()]
               for scene, by_label in runs.items()}

    print(f"{len(sizes)} environment sizes x stack offsets, {args.frames} frames each, "
          f"median of {args.repeats} turns"
          + (" (address randomisation on: setarch -R is not allowed here)" if randomised else ""))
    print("scene  worst_copies  best_copies  worst/best  repeat_spread  worst layout")
    failed = False
    for scene, figures in layouts.items():
        worst = max(figures, key=lambda f: f[1])
        best = min(figures, key=lambda f: f[1])
        spread = worst[1] / best[1] if best[1] > 0 else 0.0
        # The machine's own drift: how far one layout's turns lie apart (median over the layouts).
        # A worst/best near it says the spread comes from the machine, not from the layout.
        repeat = statistics.median(max(c) / min(c) for c in runs[scene].values() if min(c) > 0)
        over = spread > args.max_spread or worst[1] > args.max_copies
        failed |= over
        print(f"{scene:<5}  {worst[1]:12.1f}  {best[1]:11.1f}  {spread:10.2f}  {repeat:13.2f}  {worst[0]}"
              + ("   over" if over else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
