#!/usr/bin/env python3
"""The browser build's checks, in headless Chromium against the page served from 127.0.0.1.

  web-test.py verify SITE NATIVE_BUILD --fps F [--from-order O --to-order P] [--keep-going]
      The page's verify mode against the native capture of the same excerpt, frame by frame:
      SHA-256 of each PNG frame's RGB pixels (decoded by ffmpeg) against the page's
      "marovel-frame <n> <sha256>" lines. Reports matching and differing frames with their scenes.
  web-test.py bench SITE NATIVE_BUILD [--frames N] [--scenes LETTERS]
      The page's bench mode, then `marovel --bench` on this machine, both timed on the monotonic
      clock; prints both and the ratios.
  web-test.py profile SITE_PROFILE [--scenes LETTERS] [--frames N] [--top K] [--interval-us U]
      For each scene in turn, the page's bench of that scene alone (in the build whose wasm keeps
      its functions' names, build-web/site-profile) under Chromium's sampling profiler, driven
      through the DevTools protocol; prints per scene the top K functions by self time.
  web-test.py smooth SITE [--rates 1,4] [--seconds S] [--scenes LETTERS]
      The live page in a real (not headless) Chromium window, which needs an X display (make
      web-smooth runs it under xvfb-run), at each DevTools CPU throttling rate in turn: each scene
      from its first order (the page's start-order) for S seconds after a second's warm-up, and per
      scene the program's work per frame (woken by the animation frame until it waits for the next:
      drawing, RGBA conversion, canvas put) p50/p95, the canvas put's p50, the music's rendering per
      frame interval p50, and the share of display refreshes missed: an animation-frame interval of
      k refresh intervals (rounded) misses k - 1 refreshes, out of all refreshes that passed, and
      the audio frames the worklet played before their samples came (from loading on). Each
      rate starts with a "floor" row: a blank page that only puts a 640x480 picture on a canvas at
      every animation frame, so what the browser and machine miss with no program is known.
  web-test.py live SITE [--seconds S]
      Plays the show for S seconds (20 by default): no console error, one "marovel order N" line
      per order change, and the audio context running. Also reports how many audio frames the
      worklet had to play before the music worker's samples for them came (silence; 0 expected).
  web-test.py failure SITE
      The page with a broken (cut in half) and a missing marovel.yip, as a browser without
      WebAssembly SIMD (?no-simd), and without its music worker's script: each shows its first
      "marovel: " line on the page (naming the archive by its address), and the run ends with 1.
  web-test.py screenshot SITE OUT.png [--start-order N] [--seconds S]
      A picture of the page playing (from order N, S seconds after the show's first frame) in a
      real Chromium window, for the README; needs an X display (make web-screenshot: xvfb-run).
Exit status 0 when the check passed.
"""
import argparse
import base64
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
import cdp  # noqa: E402 - found beside this script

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
    scenes = args.scenes.upper()
    messages, timed_out = run_page(site.url + f"?bench&frames={args.frames}&scenes={scenes}", exited, args.timeout)
    site.close()
    browser_lines = [text for _, text in messages]
    browser = bench_rows(browser_lines)
    # The page times with the monotonic clock (performance.now()); the native bench is told to
    # read the same kind of clock instead of its thread's CPU time.
    native_out = subprocess.run([os.path.join(args.native, "marovel"), "--data", os.path.join(args.native, "data"),
                                 "--bench", "--bench-frames", str(args.frames), "--bench-scenes", scenes],
                                check=True, stdout=subprocess.PIPE, text=True,
                                env={**os.environ, "MAROVEL_BENCH_CLOCK": "monotonic"}).stdout
    native = bench_rows(native_out.splitlines())
    if timed_out or len(browser) != len(scenes):
        print(f"web-test: bench: the page gave {len(browser)} scenes of {len(scenes)}")
        for text in browser_lines[-10:]:
            print(f"  {text}")
        return 1
    copies = [line for line in browser_lines if "one band copy" in line]
    native_copies = [line for line in native_out.splitlines() if "one band copy" in line]
    print(f"page:   {copies[0] if copies else '(no band copy line)'}")
    print(f"native: {native_copies[0] if native_copies else '(no band copy line)'}")
    print("median ms per frame, both on the monotonic clock")
    print("scene  browser_ms  native_ms  ratio")
    worst = 0.0
    for scene in scenes:
        ratio = browser[scene] / native[scene] if native.get(scene) else float("inf")
        worst = max(worst, ratio)
        print(f"{scene:<5}  {browser[scene]:10.3f}  {native.get(scene, 0):9.3f}  {ratio:5.2f}x")
    print(f"web-test: bench: worst ratio {worst:.2f}x, slowest browser scene "
          f"{max(browser.values()):.3f} ms per frame")
    return 0


# --- profile ------------------------------------------------------------------------------------

def demangled(names):
    """The names with C++ symbols demangled by c++filt (unchanged where it is missing)."""
    if not shutil.which("c++filt") or not names:
        return list(names)
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True).stdout
    lines = out.split("\n")
    return lines[:len(names)] if len(lines) >= len(names) else list(names)


def self_times(profile):
    """Self time in ms per function name of a DevTools CPU profile. A sample's time is the gap to
    the next sample (as the DevTools count it); the last sample gets the profile's end."""
    nodes = {node["id"]: node for node in profile["nodes"]}
    samples, deltas = profile.get("samples", []), profile.get("timeDeltas", [])
    times = {}
    stamp = profile["startTime"]
    stamps = []
    for delta in deltas:
        stamp += delta
        stamps.append(stamp)
    for i, node_id in enumerate(samples):
        end = stamps[i + 1] if i + 1 < len(stamps) else profile["endTime"]
        frame = nodes[node_id]["callFrame"]
        name = frame["functionName"] or f"(anonymous {os.path.basename(frame.get('url', ''))})"
        times[name] = times.get(name, 0.0) + max(0, end - stamps[i]) / 1000.0
    return times


def short_name(name, width=110):
    """A demangled name without its argument list's detail where it is long."""
    name = re.sub(r"^\$", "", name)
    if len(name) <= width:
        return name
    return name[:width - 3] + "..."


def group_of(name):
    """The layer a function belongs to: marovel::<layer>, or the library or runtime it comes from."""
    match = re.match(r"(?:\w+ )?marovel::(\w+)::", name)
    if match:
        return match.group(1)
    if name.startswith("("):
        return name
    if re.match(r"(?:openmpt|OpenMPT)::", name):
        return "libopenmpt"
    if re.match(r"_*(?:emscripten_)?mem(?:cpy|set|move)", name):
        return "memcpy/memset"
    if name.startswith("__"):
        return "compiler runtime (128-bit helpers)"
    return "other"


# The page's calls that start and stop the profiler (src/app/browser/browser_main.cpp).
PROFILER_HOOKS = ("marovel_profile_start", "marovel_profile_end")


def profile_scene(site, scene, frames, interval_us, timeout):
    """Runs the page's bench of one scene under the profiler; returns (profiles, bench lines): one
    profile per round of the bench (the page profiles its scene frames, not its band copies)."""
    lines, profiles, finished = [], [], threading.Event()
    with cdp.Chromium(headless=True) as browser:
        page = browser.open_page()

        def console(params):
            text = cdp.console_text(params)
            lines.append(text)
            if text.startswith("marovel-exit "):
                finished.set()

        page.on("Runtime.consoleAPICalled", console)
        page.on("Profiler.consoleProfileFinished", lambda params: profiles.append(params["profile"]))
        page.send("Profiler.enable")
        page.send("Profiler.setSamplingInterval", interval=interval_us)
        page.send("Page.navigate", url=site.url + f"?bench&frames={frames}&scenes={scene}&profile")
        if not finished.wait(timeout):
            raise cdp.CdpError(f"scene {scene}: the page's bench did not end in {timeout} s")
        time.sleep(0.5)  # the last round's profile follows its end
    if not profiles:
        raise cdp.CdpError(f"scene {scene}: the profiler gave no profile (last lines: {lines[-3:]})")
    return profiles, lines


def profile(args):
    site = Site(args.site)
    if not os.path.isfile(os.path.join(args.site, "marovel.wasm")):
        sys.exit(f"web-test: {args.site} holds no marovel.wasm; run make web-profile")
    print(f"the page's bench, one scene at a time, {args.frames} frames per stack offset, "
          f"sampled every {args.interval_us} us; self time per function")
    status = 0
    try:
        for scene in args.scenes.upper():
            try:
                profs, lines = profile_scene(site, scene, args.frames, args.interval_us, args.timeout)
            except cdp.CdpError as error:
                print(f"web-test: profile: {error}")
                status = 1
                continue
            rows = bench_rows(lines)
            times = {}
            for prof in profs:
                for name, ms in self_times(prof).items():
                    times[name] = times.get(name, 0.0) + ms
            for hook in PROFILER_HOOKS:  # the profiler starting and stopping, not the frame path
                times.pop(hook, None)
            total = sum(times.values()) or 1.0
            names = list(times)
            pretty = dict(zip(names, demangled([n.lstrip("$") for n in names])))
            groups = {}
            for name, ms in times.items():
                groups[group_of(pretty[name])] = groups.get(group_of(pretty[name]), 0.0) + ms
            median = f"{rows[scene]:.3f} ms per frame (median), " if scene in rows else ""
            print(f"\nscene {scene}: {median}{total:.0f} ms profiled in {len(profs)} rounds, "
                  f"{sum(len(p.get('samples', [])) for p in profs)} samples")
            print("  by layer: " + ", ".join(f"{g} {100 * ms / total:.1f}%"
                                            for g, ms in sorted(groups.items(), key=lambda kv: -kv[1])[:8]))
            print("  self%   self_ms  function")
            for name, ms in sorted(times.items(), key=lambda kv: -kv[1])[:args.top]:
                print(f"  {100 * ms / total:5.1f}  {ms:8.1f}  {short_name(pretty[name])}")
            sys.stdout.flush()
    finally:
        site.close()
    return status


# --- smooth -------------------------------------------------------------------------------------

def needs_display(check):
    if not os.environ.get("DISPLAY"):
        sys.exit(f"web-test: {check} needs an X display for a real window; run it under xvfb-run "
                 "(make web-{check})")


def refresh_interval_ms(page):
    """The display's refresh interval: the median of 60 animation-frame intervals of an idle page."""
    return page.evaluate("""new Promise((resolve) => {
      const stamps = [];
      const step = (t) => {
        stamps.push(t);
        if (stamps.length < 61) { requestAnimationFrame(step); return; }
        const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
        resolve(gaps[30]);
      };
      requestAnimationFrame(step);
    })""")


def play_scene(page, url, first_order, seconds, timeout):
    """Plays the page from first_order; returns the frame rows of `seconds` after a second's
    warm-up (rows: [stamp ms, work ms, put ms, order])."""
    page.send("Page.navigate", url=url + f"?autostart&stats&start-order={first_order}")
    deadline = time.monotonic() + timeout
    rows = []
    while time.monotonic() < deadline:  # until the show's first frame
        time.sleep(0.25)
        got = page.evaluate("typeof Module === 'object' && Module.marovelStats ? Module.marovelStats.frames.splice(0) : []")
        if any(row[3] >= 0 for row in got):
            break
    else:
        raise cdp.CdpError(f"the show did not start from order {first_order} in {timeout} s")
    time.sleep(1.0)
    page.evaluate("Module.marovelStats.frames.splice(0).length")
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(2.0, max(0.0, end - time.monotonic())))
        rows += page.evaluate("Module.marovelStats.frames.splice(0)")
    return rows


FLOOR_PAGE = """(() => {
  document.body.innerHTML = '<canvas width="640" height="480"></canvas>';
  const context = document.querySelector('canvas').getContext('2d', { alpha: false });
  const picture = new ImageData(640, 480);
  window.floorFrames = [];
  const step = (stamp) => {
    const start = performance.now();
    picture.data[(stamp | 0) & 0xFFFF] ^= 0xFF;
    context.putImageData(picture, 0, 0);
    const put = performance.now() - start;
    window.floorFrames.push([stamp, put, put, 0, 0]);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
})()"""


def floor_rows(page, seconds):
    """The rows of a blank page that only puts a 640x480 picture at each animation frame: what the
    browser misses with no program at all."""
    page.send("Page.navigate", url="about:blank")
    time.sleep(0.5)
    page.evaluate(FLOOR_PAGE)
    time.sleep(1.0)
    page.evaluate("window.floorFrames.splice(0).length")
    time.sleep(seconds)
    return page.evaluate("window.floorFrames.splice(0)")


def smooth_figures(rows, refresh_ms):
    work = [row[1] for row in rows]
    put = [row[2] for row in rows]
    music = [row[4] for row in rows if len(row) > 4]
    missed = elapsed = long = 0
    for before, after in zip(rows, rows[1:]):
        periods = max(1, round((after[0] - before[0]) / refresh_ms))
        missed += periods - 1
        elapsed += periods
        long += (after[0] - before[0]) > 1.5 * refresh_ms

    def pct(values, q):
        values = sorted(values)
        return values[min(len(values) - 1, int(q * (len(values) - 1) + 0.5))] if values else float("nan")

    return {"frames": len(rows), "work_p50": pct(work, 0.5), "work_p95": pct(work, 0.95),
            "put_p50": pct(put, 0.5), "music_p50": pct(music, 0.5), "missed": 100.0 * missed / elapsed if elapsed else float("nan"),
            "long": long}


def print_smooth_row(scene, f, gap_frames):
    print(f"{scene:<5}  {f['frames']:6d}  {f['work_p50']:11.2f}  {f['work_p95']:11.2f}  "
          f"{f['put_p50']:10.2f}  {f['music_p50']:12.2f}  {f['missed']:8.2f}  {f['long']:14d}  {gap_frames:16d}")
    sys.stdout.flush()


def smooth(args):
    needs_display("smooth")
    site = Site(args.site)
    first_orders = dict((letter, first) for first, letter in SCENES)
    status = 0
    try:
        with cdp.Chromium(headless=False, window_size=(800, 640)) as browser:
            page = browser.open_page()
            errors = []
            gaps = [0]  # audio frames the worklet played before their samples came
            gap_starts = []  # the stream frames where those gaps began
            starved = []  # the scenes where it happened, which fail the run

            def listen(params):
                text = cdp.console_text(params)
                if text.startswith("marovel-console-error "):
                    errors.append(text)
                elif text.startswith("marovel-audio-gap "):
                    gaps[0] += int(text.split()[1])
                    gap_starts.append(text.split()[-1])

            page.on("Runtime.consoleAPICalled", listen)
            refresh = refresh_interval_ms(page)
            print(f"refresh interval {refresh:.2f} ms; {args.seconds:.0f} s per scene from its first order "
                  "after a second's warm-up")
            for rate in (float(r) for r in args.rates.split(",")):
                page.send("Emulation.setCPUThrottlingRate", rate=rate)
                print(f"\nCPU throttling {rate:g}x")
                print("scene  frames  work_p50_ms  work_p95_ms  put_p50_ms  music_p50_ms  missed_%  long_intervals"
                      "  audio_gap_frames")
                sys.stdout.flush()
                for scene in ["floor", *args.scenes.upper()]:
                    if scene == "floor":
                        print_smooth_row(scene, smooth_figures(floor_rows(page, args.seconds), refresh), 0)
                        continue
                    gaps[0] = 0
                    gap_starts.clear()
                    first = first_orders[scene]
                    try:
                        rows = play_scene(page, site.url, first, args.seconds, args.timeout)
                    except cdp.CdpError as error:
                        print(f"{scene:<5}  web-test: smooth: {error}")
                        status = 1
                        continue
                    rows = [row for row in rows if first <= max(row[3], first) <= first + 3]
                    print_smooth_row(scene, smooth_figures(rows, refresh), gaps[0])
                    if gaps[0]:
                        starved.append(f"scene {scene} at {rate:g}x: {gaps[0]} audio frames played before "
                                       f"their samples came (gaps from stream frames {', '.join(gap_starts[:8])})")
            page.send("Emulation.setCPUThrottlingRate", rate=1)
            for text in starved:
                print(f"web-test: smooth: the music starved: {text}", file=sys.stderr)
                status = 1
            for text in errors[:10]:
                print(f"  console error: {text}")
                status = 1
    finally:
        site.close()
    return status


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
    gaps = [int(text.split()[1]) for _, text in messages if text.startswith("marovel-audio-gap ")]
    if late:
        print(f"web-test: live: sync: {len(late)} order changes seen, mean {sum(late) / len(late):.2f} ms "
              f"and at most {max(late):.2f} ms after they were heard")
    print(f"web-test: live: {time.monotonic() - started:.0f} s, orders seen {orders}, "
          f"audio {' -> '.join(states) or 'never opened'} ({sum(gaps)} frames without their samples in time), "
          f"{len(errors)} console errors")
    for text in errors[:10]:
        print(f"  console error: {text}")
    ok = not errors and orders and orders == sorted(set(orders)) and states[-1:] == ["running"]
    return 0 if ok else 1


# --- failure ----------------------------------------------------------------------------------

def failure_site(site, folder, archive):
    """A copy of the site in folder (links to its files) with marovel.yip cut in half ("broken"),
    left out ("missing") or kept; "no-worker" leaves out the music worker's script instead."""
    for name in os.listdir(site):
        if name != "marovel.yip" and not (archive == "no-worker" and name == "marovel-music.js"):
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
        ("no-worker", "?autostart", r"marovel: marovel\.mo3: the page's music worker failed"),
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
    needs_display("screenshot")
    site = Site(args.site)
    out = os.path.abspath(args.out)
    try:
        with cdp.Chromium(headless=False, window_size=(1024, 640)) as browser:
            page = browser.open_page()
            play_scene(page, site.url, args.start_order, args.seconds, args.timeout)
            shot = page.send("Page.captureScreenshot", format="png")
    finally:
        site.close()
    with open(out, "wb") as picture:
        picture.write(base64.b64decode(shot["data"]))
    print(f"web-test: screenshot: {out} (from order {args.start_order}, {args.seconds:g} s into the show)")
    return 0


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
    p.add_argument("--scenes", default="ABCDEFG")
    p.add_argument("--timeout", type=float, default=900)
    p = sub.add_parser("profile")
    p.add_argument("site")
    p.add_argument("--scenes", default="ABCDEFG")
    p.add_argument("--frames", type=int, default=200)
    p.add_argument("--top", type=int, default=12)
    p.add_argument("--interval-us", type=int, default=100)
    p.add_argument("--timeout", type=float, default=600)
    p = sub.add_parser("live")
    p.add_argument("site")
    p.add_argument("--seconds", type=float, default=20)
    p = sub.add_parser("failure")
    p.add_argument("site")
    p.add_argument("--timeout", type=float, default=300)
    p = sub.add_parser("screenshot")
    p.add_argument("site")
    p.add_argument("out")
    p.add_argument("--start-order", type=int, default=20)
    p.add_argument("--seconds", type=float, default=4)
    p.add_argument("--timeout", type=float, default=120)
    p = sub.add_parser("smooth")
    p.add_argument("site")
    p.add_argument("--rates", default="1,4")
    p.add_argument("--seconds", type=float, default=12)
    p.add_argument("--scenes", default="ABCDEFG")
    p.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()
    return {"verify": verify, "bench": bench, "profile": profile, "smooth": smooth, "live": live, "failure": failure,
            "screenshot": screenshot}[args.check](args)


if __name__ == "__main__":
    sys.exit(main())
