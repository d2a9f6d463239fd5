"""A small client of the Chrome DevTools Protocol over Chromium's --remote-debugging-pipe.

Chromium reads the protocol's JSON messages, each ended by a NUL byte, from its file descriptor 3
and writes its answers and events to its descriptor 4; no websocket is involved. The browser tools
(scripts/web-test.py) use it to drive a page: open it, follow its console, throttle its CPU, run
its profiler and read values out of it.

    with Chromium(headless=True) as browser:
        page = browser.open_page()            # about:blank, attached, Runtime enabled
        page.on("Runtime.consoleAPICalled", callback)
        page.send("Page.navigate", url=url)
        value = page.evaluate("1 + 1")
"""
import fcntl
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading

BASE_FLAGS = [
    "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", "--disable-features=Translate,MediaRouter",
    # A page in a window that is not in front still gets its animation frames and full-rate timers.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


class CdpError(RuntimeError):
    """An error answer of the protocol, or a browser that went away."""


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("chromium not found; run ./scripts/install-deps.sh --web")


def _moved_up(fd):
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return high


class Session:
    """One attached target (a page): commands go to it, its events come to its listeners."""

    def __init__(self, browser, session_id):
        self.browser = browser
        self.id = session_id

    def send(self, method, timeout=60, **params):
        """Sends a command and returns its result; raises CdpError on an error answer."""
        return self.browser.send(method, params, session=self.id, timeout=timeout)

    def on(self, method, callback):
        """Calls callback(params) on the reader thread for every event `method` of this page."""
        self.browser.listen(self.id, method, callback)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited when it is a promise)."""
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"the page's JavaScript failed: {text}")
        return result["result"].get("value")


class Chromium:
    """A Chromium process with its protocol pipe; closed (and its profile folder removed) by close()
    or at the end of a with block."""

    def __init__(self, headless=True, flags=(), env=None, window_size=None):
        self.profile = tempfile.mkdtemp(prefix="marovel-chromium-")
        command = [chromium_path(), *BASE_FLAGS, "--remote-debugging-pipe", f"--user-data-dir={self.profile}"]
        if headless:
            command.append("--headless")
        if window_size:
            command.append(f"--window-size={window_size[0]},{window_size[1]}")
        command += [*flags, "about:blank"]
        # Chromium wants the pipe on its descriptors 3 and 4; bash moves them there, so nothing
        # but exec runs between fork and Chromium (no Python in a child of a threaded process).
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser's ends move above 9 first, so that neither already is 3 or 4.
        to_browser_r, from_browser_w = (_moved_up(to_browser_r), _moved_up(from_browser_w))
        script = f'exec "$0" "$@" 3<&{to_browser_r} 4>&{from_browser_w} {to_browser_r}<&- {from_browser_w}>&-'
        self.process = subprocess.Popen(["/bin/bash", "-c", script, *command], pass_fds=(to_browser_r, from_browser_w),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._waiting = {}  # id -> queue of its answer
        self._listeners = {}  # (session id, method) -> callbacks
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read(self):
        buffered = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffered += chunk
            while b"\0" in buffered:
                raw, buffered = buffered.split(b"\0", 1)
                self._dispatch(json.loads(raw))
        with self._lock:
            self._closed = True
            waiting = list(self._waiting.values())
        for answer in waiting:
            answer.put({"error": {"message": "the browser closed its protocol pipe"}})

    def _dispatch(self, message):
        if "id" in message:
            with self._lock:
                answer = self._waiting.pop(message["id"], None)
            if answer:
                answer.put(message)
            return
        with self._lock:
            callbacks = list(self._listeners.get((message.get("sessionId"), message.get("method")), ()))
        for callback in callbacks:
            callback(message.get("params", {}))

    def listen(self, session_id, method, callback):
        with self._lock:
            self._listeners.setdefault((session_id, method), []).append(callback)

    def send(self, method, params=None, session=None, timeout=60):
        """Sends a command (to the browser, or to the page of `session`) and returns its result."""
        answer = queue.Queue()
        with self._lock:
            if self._closed:
                raise CdpError(f"{method}: the browser has gone")
            self._next_id += 1
            message_id = self._next_id
            self._waiting[message_id] = answer
        message = {"id": message_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                data = data[os.write(self._to_browser, data):]
        except OSError as error:
            raise CdpError(f"{method}: cannot write to the browser ({error})") from error
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            with self._lock:
                self._waiting.pop(message_id, None)
            raise CdpError(f"{method}: no answer in {timeout} s") from None
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')} {reply['error'].get('data', '')}".strip())
        return reply.get("result", {})

    def open_page(self):
        """The browser's first page (about:blank), attached, with Runtime and Page enabled."""
        targets = self.send("Target.getTargets")["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        target = pages[0]["targetId"] if pages else self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = Session(self, self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"])
        session.send("Page.enable")
        session.send("Runtime.enable")
        return session

    def close(self):
        try:
            if self.process.poll() is None:
                try:
                    self.send("Browser.close", timeout=5)
                except CdpError:
                    pass
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            os.close(self._to_browser)
            self._reader.join(5)  # the pipe's far end went with the browser
            os.close(self._from_browser)
            shutil.rmtree(self.profile, ignore_errors=True)


def console_text(params):
    """The text of a Runtime.consoleAPICalled event, its arguments joined by spaces."""
    parts = []
    for arg in params.get("args", []):
        if "value" in arg:
            parts.append(str(arg["value"]))
        else:
            parts.append(arg.get("description", arg.get("type", "")))
    return " ".join(parts)
