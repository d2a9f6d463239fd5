#!/usr/bin/env python3
"""The browser build's checks, in headless Chromium against the page served from 127.0.0.1.

  web-test.py verify SITE NATIVE_BUILD --fps F [--from-order O --to-order P] [--keep-going]
      The page's verify mode against the native capture of the same excerpt, frame by frame:
      SHA-256 of each PNG frame's RGB pixels (decoded by ffmpeg) against the page's
      "marovel-frame <n> <sha256>" lines. Reports matching and differing frames with their scenes.
  web-test.py bench SITE NATIVE_BUILD [--frames N]
      The page's bench mode, then `marovel --bench` on this machine, both timed on the monotonic
      clock; prints both and the ratios.
  web-test.py live SITE [--seconds S]
      Plays the show for S seconds (20 by default): no console error, one "marovel order N" line
      per order change, and the audio context running.
  web-test.py failure SITE
      The page with a broken (cut in half) and a missing marovel.yip, and as a browser without
      WebAssembly SIMD (?no-simd): each shows its first "marovel: " line on the page, naming the
      archive by its address, and the run ends with 1.
  web-test.py screenshot SITE OUT.png
      A screenshot of the page in play, for the README.
Exit status 0 when the check passed.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
serve_web = __import__("serve-web")

FRAME_BYTES = 640 * 480 * 3
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", "--enable-logging=stderr", "--v=0",
]
# A console message as Chromium logs it: [..:INFO:CONSOLE(12)] "text", source: url (12)
CONSOLE = re.compile(r':(INFO|WARNING|ERROR|VERBOSE\d*):CONSOLE[^\]]*\] "(.*)", source: ')
SCENES = [(0, "A"), (8, "B"), (12, "C"), (16, "D"), (20, "E"), (24, "F"), (28, "G"), (32, "end")]


def scene_of(order):
    name = "A"
    for first, letter in SCENES:
        if order >= first:
            name = letter
    return name


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("web-test: chromium not found; run ./scripts/install-deps.sh --web")


class Site:
    """The static folder served on a free port of 127.0.0.1 for as long as the object lives."""

    def __init__(self, folder):
        if not os.path.isfile(os.path.join(folder, "index.html")):
            sys.exit(f"web-test: {folder} holds no index.html; run make web first")
        self.server = serve_web.make_server(folder, 0)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/index.html"

    def close(self):
        self.server.shutdown()


def run_page(url, done, timeout, extra_flags=()):
    """Opens url in headless Chromium and collects its console messages until done(messages)
    holds or timeout seconds pass. Returns (messages, timed_out); a message is (level, text)."""
    profile = tempfile.mkdtemp(prefix="marovel-chromium-")
    command = [chromium(), *CHROMIUM_FLAGS, f"--user-data-dir={profile}", *extra_flags, url]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, errors="replace")
    messages = []
    finished = threading.Event()

    def read():
        for line in process.stderr:
            match = CONSOLE.search(line)
            if match:
                messages.append((match.group(1), match.group(2)))
                if done(messages):
                    finished.set()
        finished.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    timed_out = not finished.wait(timeout)
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    reader.join(5)
    shutil.rmtree(profile, ignore_errors=True)
    return messages, timed_out


def exited(messages):
    return any(text.startswith("marovel-exit ") for _, text in messages)


# --- verify -------------------------------------------------------------------------------------

def native_hashes(native, fps, from_order, to_order):
    """Hashes of the native capture's PNG frames, in order."""
    marovel = os.path.join(native, "marovel")
    with tempfile.TemporaryDirectory(prefix="marovel-capture-") as folder:
        command = [marovel, "--data", os.path.join(native, "data"), "--capture", folder, "--fps", str(fps)]
        if from_order >= 0:
            command += ["--from-order", str(from_order)]
        if to_order >= 0:
            command += ["--to-order", str(to_order)]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        frames = sorted(name for name in os.listdir(folder) if name.endswith(".png"))
        if not frames:
            return []
        pattern = os.path.join(folder, "%06d.png")
        raw = subprocess.run(["ffmpeg", "-v", "error", "-start_number", "0", "-i", pattern,
                              "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             check=True, stdout=subprocess.PIPE).stdout
    if len(raw) != len(frames) * FRAME_BYTES:
        sys.exit(f"web-test: ffmpeg decoded {len(raw)} bytes for {len(frames)} frames")
    return [hashlib.sha256(raw[i:i + FRAME_BYTES]).hexdigest() for i in range(0, len(raw), FRAME_BYTES)]


def verify(args):
    expected = native_hashes(args.native, args.fps, args.from_order, args.to_order)
    site = Site(args.site)
    query = f"?verify&fps={args.fps}&from-order={args.from_order}&to-order={args.to_order}"
    started = time.monotonic()
    messages, timed_out = run_page(site.url.replace("index.html", "index.html" + query),
                                   exited, args.timeout)
    seconds = time.monotonic() - started
    site.close()
    got, orders, errors, done = {}, [], [], None
    for level, text in messages:
        parts = text.split()
        if parts[:1] == ["marovel-frame"] and len(parts) == 3:
            got[int(parts[1])] = parts[2]
        elif parts[:2] == ["marovel-verify", "order"]:
            orders.append((int(parts[2]), int(parts[3])))
        elif parts[:2] == ["marovel-verify", "done"]:
            done = int(parts[2])
        elif text.startswith("marovel-console-error "):
            errors.append(text)

    def order_at(frame):
        current = orders[0][1] if orders else 0
        for first, order in orders:
            if first <= frame:
                current = order
        return current

    label = f"fps {args.fps}, orders {args.from_order}..{args.to_order}"
    if timed_out or done is None:
        print(f"web-test: verify ({label}): the page did not finish in {args.timeout} s")
        for text in errors[:10]:
            print(f"  console error: {text}")
        return 1
    differing = [n for n in range(max(len(expected), done)) if got.get(n) != (expected[n] if n < len(expected) else None)]
    matching = max(len(expected), done) - len(differing)
    print(f"web-test: verify ({label}): native {len(expected)} frames, browser {done} frames, "
          f"{matching} matching, {len(differing)} differing ({seconds:.1f} s in the browser)")
    by_scene = {}
    for n in differing:
        by_scene.setdefault(scene_of(order_at(n)), []).append(n)
    for scene, frames in sorted(by_scene.items()):
        shown = ", ".join(str(n) for n in frames[:12]) + (" ..." if len(frames) > 12 else "")
        print(f"  scene {scene}: {len(frames)} frames differ: {shown}")
    if args.report:
        with open(args.report, "w") as out:
            json.dump({"label": label, "native": len(expected), "browser": done, "matching": matching,
                       "differing": {s: f for s, f in by_scene.items()}, "seconds": seconds}, out)
    return 0 if not differing and not errors else 1


# --- bench --------------------------------------------------------------------------------------

def bench_rows(lines):
    rows = {}
    for line in lines:
        parts = line.split()
        if len(parts) >= 5 and len(parts[0]) == 1 and parts[0].isalpha():
            try:
                rows[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return rows


def bench(args):
    site = Site(args.site)
    messages, timed_out = run_page(site.url + f"?bench&frames={args.frames}", exited, args.timeout)
    site.close()
    browser_lines = [text for _, text in messages]
    browser = bench_rows(browser_lines)
    # The page times with the monotonic clock (performance.now()); the native bench is told to
    # read the same kind of clock instead of its thread's CPU time.
    native_out = subprocess.run([os.path.join(args.native, "marovel"), "--data", os.path.join(args.native, "data"),
                                 "--bench", "--bench-frames", str(args.frames)],
                                check=True, stdout=subprocess.PIPE, text=True,
                                env={**os.environ, "MAROVEL_BENCH_CLOCK": "monotonic"}).stdout
    native = bench_rows(native_out.splitlines())
    if timed_out or len(browser) != 7:
        print(f"web-test: bench: the page gave {len(browser)} scenes of 7")
        for text in browser_lines[-10:]:
            print(f"  {text}")
        return 1
    print("median ms per frame, both on the monotonic clock")
    print("scene  browser_ms  native_ms  ratio")
    worst = 0.0
    for scene in "ABCDEFG":
        ratio = browser[scene] / native[scene] if native.get(scene) else float("inf")
        worst = max(worst, ratio)
        print(f"{scene:<5}  {browser[scene]:10.3f}  {native.get(scene, 0):9.3f}  {ratio:5.2f}x")
    print(f"web-test: bench: worst ratio {worst:.2f}x, slowest browser scene "
          f"{max(browser.values()):.3f} ms per frame")
    return 0


# --- live ---------------------------------------------------------------------------------------

def live(args):
    site = Site(args.site)
    started = time.monotonic()
    messages, _ = run_page(site.url + "?autostart", lambda m: False, args.seconds)
    site.close()
    errors = [text for _, text in messages if text.startswith("marovel-console-error ")]
    orders = [int(text.split()[2]) for _, text in messages if re.fullmatch(r"marovel order \d+", text)]
    states = [text.split()[1] for _, text in messages if text.startswith("marovel-audio ")]
    late = [float(text.split()[2]) for _, text in messages if text.startswith("marovel-sync ")]
    if late:
        print(f"web-test: live: sync: {len(late)} order changes seen, mean {sum(late) / len(late):.2f} ms "
              f"and at most {max(late):.2f} ms after they were heard")
    print(f"web-test: live: {time.monotonic() - started:.0f} s, orders seen {orders}, "
          f"audio {' -> '.join(states) or 'never opened'}, {len(errors)} console errors")
    for text in errors[:10]:
        print(f"  console error: {text}")
    ok = not errors and orders and orders == sorted(set(orders)) and states[-1:] == ["running"]
    return 0 if ok else 1


# --- failure ----------------------------------------------------------------------------------

def failure_site(site, folder, archive):
    """A copy of the site in folder (links to its files) with marovel.yip cut in half ("broken"),
    left out ("missing") or kept."""
    for name in os.listdir(site):
        if name != "marovel.yip":
            os.symlink(os.path.abspath(os.path.join(site, name)), os.path.join(folder, name))
    if archive == "missing":
        return
    with open(os.path.join(site, "marovel.yip"), "rb") as data:
        raw = data.read()
    with open(os.path.join(folder, "marovel.yip"), "wb") as out:
        out.write(raw[:len(raw) // 2] if archive == "broken" else raw)


def failure(args):
    # What the page must show first for each case ({url}: the archive's address).
    cases = [
        ("broken", "?autostart", r"marovel: the data archive {url} is broken after \d+ members \(\d+: "),
        ("missing", "?autostart", r"marovel: cannot download the data archive {url} \(HTTP 404"),
        ("no-simd", "?autostart&no-simd", r"marovel: this browser cannot run the show: it lacks WebAssembly SIMD"),
    ]
    failed = 0
    for archive, query, pattern in cases:
        with tempfile.TemporaryDirectory(prefix="marovel-failure-") as folder:
            failure_site(args.site, folder, archive)
            site = Site(folder)
            url = site.url.replace("index.html", "marovel.yip")
            messages, timed_out = run_page(site.url + query, exited, args.timeout)
            site.close()
        covers = [text[len("marovel-cover "):] for _, text in messages if text.startswith("marovel-cover ")]
        codes = [text.split()[1] for _, text in messages if text.startswith("marovel-exit ")]
        shown = covers[-1] if covers else ""
        first = shown.split(" | ")[0]
        ok = not timed_out and codes == ["1"] and re.match(pattern.format(url=re.escape(url)), first)
        print(f"web-test: failure ({archive}): {'shown' if ok else 'NOT shown'}: {shown or '(nothing)'}"
              f"{'' if codes else ' (the page did not end)'}")
        failed += not ok
    return 1 if failed else 0


# --- screenshot ---------------------------------------------------------------------------------

def screenshot(args):
    site = Site(args.site)
    out = os.path.abspath(args.out)
    profile = tempfile.mkdtemp(prefix="marovel-chromium-")
    subprocess.run([chromium(), *CHROMIUM_FLAGS, f"--user-data-dir={profile}", "--window-size=1024,640",
                    f"--virtual-time-budget={args.budget_ms}", f"--screenshot={out}", site.url + "?autostart"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=False)
    shutil.rmtree(profile, ignore_errors=True)
    site.close()
    print(f"web-test: screenshot: {out}")
    return 0 if os.path.isfile(out) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="check", required=True)
    p = sub.add_parser("verify")
    p.add_argument("site")
    p.add_argument("native")
    p.add_argument("--fps", default="10")
    p.add_argument("--from-order", type=int, default=-1)
    p.add_argument("--to-order", type=int, default=-1)
    p.add_argument("--timeout", type=float, default=3600)
    p.add_argument("--report", help="also write the result as JSON here")
    p = sub.add_parser("bench")
    p.add_argument("site")
    p.add_argument("native")
    p.add_argument("--frames", type=int, default=300)
    p.add_argument("--timeout", type=float, default=900)
    p = sub.add_parser("live")
    p.add_argument("site")
    p.add_argument("--seconds", type=float, default=20)
    p = sub.add_parser("failure")
    p.add_argument("site")
    p.add_argument("--timeout", type=float, default=300)
    p = sub.add_parser("screenshot")
    p.add_argument("site")
    p.add_argument("out")
    p.add_argument("--budget-ms", type=int, default=20000)
    args = parser.parse_args()
    return {"verify": verify, "bench": bench, "live": live, "failure": failure,
            "screenshot": screenshot}[args.check](args)


if __name__ == "__main__":
    sys.exit(main())
