#!/usr/bin/python3
"""The browser build's check in a real browser: check-page.py SITE OUT.

Serves SITE from 127.0.0.1, starts Debian's headless Chromium and drives it over the DevTools
protocol (a small client of its own, on python3-websocket) at phone sizes with touch emulation,
as a player would: the consent screen shows; a touch on agree, then on start; a touch drag steers
the crowd; a session with the autoplay parameter wins a level; a reload keeps the stored level.
Screenshots of the menu and of a running level at 390x844 and 540x960 go to OUT, and the figures
(time to the first screen and to the menu, the first visit's bytes) are printed. Exit 1 on a
failed check, with the page's last console lines."""
import base64
import functools
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import websocket

CHROMIUM = os.environ.get("CROWDRUN_CHROMIUM", "chromium")


class Failed(Exception):
    pass


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}
    sent = 0  # bytes of the files served (uncompressed), for the first visit's figure

    def log_message(self, *args):
        pass

    def copyfile(self, source, outputfile):
        data = source.read()
        QuietHandler.sent += len(data)
        outputfile.write(data)


class Browser:
    """One headless Chromium with one page, driven over the DevTools protocol."""

    def __init__(self, profile, flags=()):
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--remote-debugging-port=0", f"--user-data-dir={profile}",
             "--no-first-run", "--no-default-browser-check", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
             "--autoplay-policy=user-gesture-required", "--disable-background-timer-throttling",
             "--disable-renderer-backgrounding", *flags, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = pathlib.Path(profile) / "DevToolsActivePort"
        for _ in range(300):
            if port_file.is_file() and len(port_file.read_text().split()) == 2:
                break
            time.sleep(0.05)
        else:
            raise Failed("chromium did not open its DevTools port")
        port, path = port_file.read_text().split()
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=30, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.console = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime"):
            self.send(f"{domain}.enable")

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failed(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.note(reply)

    def send(self, method, **params):
        return self.call(method, self.session, **params)

    def note(self, event):
        if event.get("method") == "Runtime.consoleAPICalled":
            args = event["params"]["args"]
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif event.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(event["params"]["exceptionDetails"])[:400])

    def pump(self):
        """Takes the events that arrived meanwhile."""
        self.ws.settimeout(0.01)
        try:
            while True:
                self.note(json.loads(self.ws.recv()))
        except (websocket.WebSocketTimeoutException, BlockingIOError):
            pass
        finally:
            self.ws.settimeout(30)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failed(f"{expression}: {result['exceptionDetails'].get('text')} "
                         f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def wait_for(self, expression, what, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = self.evaluate(expression)
            if value:
                return value
            self.pump()
            time.sleep(0.05)
        raise Failed(f"timed out after {seconds} s waiting for {what}")

    def phone(self, width, height, ratio):
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio, mobile=True)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 0}]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def screenshot(self, file):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        pathlib.Path(file).write_bytes(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


# In the page: where the game's things are, in CSS pixels of the page.
PROBES = """
window.crowdrunAt = (operation) => {
  if (!window.Module || !Module.calledRun) return null;
  const at = Module.ccall('crowdrun_control', 'string', ['string'], [operation]);
  if (!at) return null;
  const [x, y] = at.split(' ').map(Number), c = Module.canvas, r = c.getBoundingClientRect();
  return [r.left + x * r.width / c.width, r.top + y * r.height / c.height];
};
window.crowdrunX = (path) => {
  if (!window.Module || !Module.calledRun) return null;
  const p = Module.ccall('crowdrun_position', 'string', ['string'], [path]);
  return p ? Number(p.split(' ')[0]) : null;
};
"""


def open_page(browser, url):
    browser.console.clear()
    browser.send("Page.navigate", url=url)
    browser.wait_for("document.readyState === 'complete' && !!window.Module", "the page to load")
    browser.evaluate(PROBES)


def tap(browser, operation, what):
    x, y = browser.wait_for(f"crowdrunAt({json.dumps(operation)})", what)
    browser.touch("touchStart", x, y)
    time.sleep(0.1)
    browser.touch("touchEnd")
    return x, y


def trace_lines(browser):
    browser.pump()
    lines = []
    for text in browser.console:
        if text.startswith("{"):
            try:
                lines.append(json.loads(text))
            except json.JSONDecodeError:
                pass
    return lines


def wait_trace(browser, test, what, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if any(test(line) for line in trace_lines(browser)):
            return
        time.sleep(0.1)
    raise Failed(f"timed out after {seconds} s waiting for {what}")


def play_by_touch(browser, base, width, height, out, figures, steer):
    """A fresh visit at WIDTHxHEIGHT: consent, agree, start, a drag; the menu's and the level's pictures."""
    browser.phone(width, height, 2 if width < 500 else 1)
    start = time.monotonic()
    open_page(browser, base + "?trace")
    browser.wait_for("crowdrunAt('OnClickAgree')", "the consent screen's agree control")
    figures[f"first screen at {width}x{height}"] = f"{browser.evaluate('performance.now()') / 1000:.2f} s after navigation"
    agreed = browser.evaluate("performance.now()")
    tap(browser, "OnClickAgree", "the agree control")
    browser.wait_for("crowdrunAt('OnClickStart')", "the menu's start control")
    figures[f"menu at {width}x{height}"] = f"{(browser.evaluate('performance.now()') - agreed) / 1000:.2f} s after the touch on agree"
    time.sleep(0.8)  # the menu's panels settle
    browser.screenshot(out / f"menu-{width}x{height}.png")
    tap(browser, "OnClickStart", "the start control")
    wait_trace(browser, lambda l: l.get("event") == "LevelManager.OnLevelStart", "the level to start", 20)
    time.sleep(1.0)
    if steer:
        before = browser.wait_for("crowdrunX('Level1/Player')", "the crowd in Level1")
        downs = sum(1 for l in trace_lines(browser) if l.get("event") == "InputManager.OnTapDown")
        x0, y0 = width / 2, height * 0.7
        browser.touch("touchStart", x0, y0)
        for step in range(1, 21):
            time.sleep(0.025)
            browser.touch("touchMove", x0 + step * width * 0.3 / 20, y0)
        time.sleep(0.1)
        browser.touch("touchEnd")
        time.sleep(0.3)
        after = browser.evaluate("crowdrunX('Level1/Player')")
        # The game's input manager traced the finger going down for the drag ...
        if sum(1 for l in trace_lines(browser) if l.get("event") == "InputManager.OnTapDown") <= downs:
            raise Failed("the trace shows no finger down for the drag")
        # ... and the crowd's root moved with it (the probe reads its world position).
        figures["crowd x before and after a drag to the right"] = f"{before:.2f} -> {after:.2f}"
        if after is None or after - before < 0.5:
            raise Failed(f"a touch drag to the right did not steer the crowd (x {before} -> {after})")
    browser.screenshot(out / f"level-{width}x{height}.png")
    del start


def autoplay_and_reload(browser, base, figures):
    """A fresh visit with the autoplay parameter wins Level1; after a reload (the consent screen comes
    back at every start, as on the desktop) start plays Level2, the stored level."""
    browser.phone(390, 844, 2)
    open_page(browser, base + "?autoplay&seed=5&trace")
    wait_trace(browser, lambda l: l.get("event") == "GameManager.OnStageSuccess", "autoplay to win a level", 90)
    # The won level is in the preference file, and every save made so far is in the browser's storage.
    browser.wait_for("(() => { try { return JSON.parse(Module.FS.readFile('/save/prefs.json', {encoding: 'utf8'}))"
                     ".LastLevel >= 1; } catch (e) { return false; } })()", "the won level in the preference file", 15)
    browser.wait_for("!Module.crowdrunStoring && Module.crowdrunStored > 0", "the save to reach the browser's storage", 15)
    # The second visit without the network: the service worker's copy.
    browser.wait_for("navigator.serviceWorker.controller !== null", "the service worker to keep the page", 15)
    browser.send("Network.enable")
    browser.send("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1, uploadThroughput=-1)
    open_page(browser, base + "?trace")
    tap(browser, "OnClickAgree", "the consent screen's agree control after the reload")
    browser.wait_for("crowdrunAt('OnClickStart')", "the menu after the reload")
    tap(browser, "OnClickStart", "the start control")
    wait_trace(browser, lambda l: l.get("scene") == "Level2" and l.get("op") == "loaded",
               "Level2 to load after the reload (the stored level)", 20)
    figures["reload without the network"] = "played from the service worker's copy, at the stored Level2"
    browser.send("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1, uploadThroughput=-1)
    # A parameter the command line refuses: its one line, on the page.
    open_page(browser, base + "?seed=-1")
    figures["a refused URL parameter"] = browser.wait_for(
        "document.getElementById('message').textContent.includes('--seed') && document.getElementById('message').textContent",
        "the page to show the refused --seed", 20)


def without_webgl2(base, profiles, figures):
    """A browser without WebGL 2 gets the page's plain-words message."""
    profile = tempfile.mkdtemp(prefix="crowdrun-chromium-")
    profiles.append(profile)
    browser = Browser(profile, ["--disable-webgl2"])
    try:
        browser.send("Page.navigate", url=base)
        text = browser.wait_for("document.readyState === 'complete' && document.getElementById('message').textContent"
                                ".includes('WebGL 2') && document.getElementById('message').textContent",
                                "the message about WebGL 2", 15)
        figures["without WebGL 2"] = text
    finally:
        browser.close()


def main():
    site, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    handler = functools.partial(QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_port}/"
    figures = {}
    profiles = []
    browser = None
    try:
        for size, steer in (((390, 844), True), ((540, 960), False)):
            profile = tempfile.mkdtemp(prefix="crowdrun-chromium-")
            profiles.append(profile)
            QuietHandler.sent = 0
            browser = Browser(profile)
            play_by_touch(browser, base, *size, out, figures, steer)
            if steer:
                figures["first visit, uncompressed bytes served"] = QuietHandler.sent
                autoplay_and_reload(browser, base, figures)
            browser.close()
            browser = None
        without_webgl2(base, profiles, figures)
        for name, value in figures.items():
            print(f"web check: {name}: {value}")
        print(f"web check: screenshots in {out}")
        return 0
    except (Failed, websocket.WebSocketException, OSError) as error:
        print(f"web check failed: {error}", file=sys.stderr)
        if browser:
            browser.pump()
            for line in browser.console[-25:]:
                print("  page: " + line[:300], file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
        server.shutdown()
        for profile in profiles:
            shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
