#!/usr/bin/env python3
"""Measures chunkdump --html on a pack of many records in headless Chromium.

Makes a chunk file of RECORDS records (pictures as 32x32 BMP and PNG, sounds
as WAV of about 20 KiB, data as JSON, text and bytes), writes its page with
chunkdump, and loads a copy of the page RUNS times in headless Chromium. The
copy has the security policy taken out and one measuring script put in, so
that it can report: the time to the load event, to the first frame with the
cards in view made, and to the first with their previews done (from the
start of the navigation), how many cards were made, the script's heap, the
renderer's resident memory and the DOM's nodes; and the time from asking for the page to reading the
figures (wall, which polls every 50 ms).
Prints the page's size and the median of each figure.

    bench/html_page.py [--records N] [--runs N] [CHUNKDUMP]

CHUNKDUMP defaults to the program of the default build preset.
"""
import argparse
import json
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def record(kind, rid, path, props, payload):
    head = rid.encode().ljust(128, b"\0") + path.encode().ljust(128, b"\0")
    return head + struct.pack("<II", kind, len(props) + len(payload)) + props + payload


def picture_props(flags=0x2C, layer=0, opacity=1.0, key=0xFF00FF):
    return struct.pack("<IIfII", flags, layer, opacity, key, 0) + bytes(128)


def wave_props(volume=0.8, balance=0.0, loop=0):
    return bytes(8) + struct.pack("<ddII", volume, balance, loop, 0)


def bmp(size, seed):
    row = bytes((seed * 7 + x) % 256 for x in range(size * 3))
    data = row * size
    return (b"BM" + struct.pack("<IIIIiiHHIIiiII", 54 + len(data), 0, 54, 40, size, size, 1, 24,
                                0, len(data), 2835, 2835, 0, 0) + data)


def png(size, seed):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes((seed + x * y) % 256 for x in range(size * 3))
                    for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def wav(samples, seed):
    data = bytes((seed + i * 3) % 256 for i in range(samples))
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 22050, 22050, 1, 8)
    body = b"WAVE" + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pack(records):
    parts = [b"CHNK"]
    for i in range(records):
        slot = i % 10
        if slot < 3:
            parts.append(record(1, f"sprite_{i}", f"sprites\\s{i}.bmp", picture_props(), bmp(32, i)))
        elif slot < 5:
            parts.append(record(1, f"tile_{i}", f"tiles\\t{i}.png", picture_props(), png(32, i)))
        elif slot < 7:
            parts.append(record(2, f"sfx_{i}", f"sounds\\x{i}.wav", wave_props(), wav(20000, i)))
        elif slot < 9:
            body = json.dumps({"id": i, "frames": list(range(i % 40)), "name": f"level {i}"})
            parts.append(record(0, f"level_{i}", f"data\\l{i}.json", b"", body.encode()))
        else:
            parts.append(record(0, f"blob_{i}", f"data\\b{i}.bin", b"", bytes(range(256)) * 4))
    return b"".join(parts)


MEASURE = """<script>
// The first screen: the first frame after the cards in view are made, and
// the first after their pictures are drawn and sounds loaded.
const report = (figures) => {
  document.title = "MEASURED " + JSON.stringify(Object.assign(figures, {
    built: document.querySelectorAll("[data-built]").length,
    cards: document.querySelectorAll("article").length,
    heap: performance.memory.usedJSHeapSize,
    nodes: document.getElementsByTagName("*").length,
  }));
};
addEventListener("load", () => {
  const figures = { load: performance.now() };
  const waitFor = (ready, name, then) => requestAnimationFrame(() => {
    if (!ready()) return waitFor(ready, name, then);
    requestAnimationFrame(() => { figures[name] = performance.now(); then(); });
  });
  waitFor(() => document.querySelector("[data-built]"), "cardsShown",
    () => waitFor(() => !document.querySelector('[data-built][data-preview="pending"]'),
                  "previewsDone", () => report(figures)));
});
</script>
"""


def measured_copy(page, copy):
    with open(page, encoding="utf-8") as f:
        html = f.read()
    html = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n', "", html, count=1)
    html = html.replace("</body>", MEASURE + "</body>")
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html)


class Browser:
    """Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4)."""

    def __init__(self, folder, profile):
        to_chromium, self._out = os.pipe()
        self._in, from_chromium = os.pipe()
        # bash puts the pipe's ends where chromium looks for them.
        self._process = subprocess.Popen(
            ["bash", "-c", f'exec "$0" "$@" 3<&{to_chromium} 4>&{from_chromium}', "chromium",
             "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--enable-precise-memory-info", "--remote-debugging-pipe",
             f"--user-data-dir={folder}/{profile}", "--window-size=1280,900", "about:blank"],
            pass_fds=(to_chromium, from_chromium), stderr=subprocess.DEVNULL)
        os.close(to_chromium)
        os.close(from_chromium)
        self._next = 0
        self._buffer = b""
        self.pid = self._process.pid  # bash execs chromium: the same process

    def call(self, method, session=None, **params):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._out, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self._buffer:
                chunk = os.read(self._in, 1 << 16)
                if not chunk:
                    raise RuntimeError("chromium closed its pipe")
                self._buffer += chunk
            line, self._buffer = self._buffer.split(b"\0", 1)
            reply = json.loads(line)
            if reply.get("id") == self._next:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def close(self):
        try:
            self.call("Browser.close")
        finally:
            self._process.wait(timeout=60)
            os.close(self._in)
            os.close(self._out)


def renderer_memory(browser_pid):
    """The resident memory of the largest renderer of the browser `browser_pid` (the page's), in bytes."""
    parents = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
                parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    total = 0
    for pid in parents:
        ancestor = pid
        while ancestor in parents and ancestor != browser_pid:
            ancestor = parents[ancestor]
        if ancestor != browser_pid:
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            with open(f"/proc/{pid}/status", encoding="utf-8") as f:
                total = max(total, next(int(line.split()[1]) * 1024 for line in f
                                        if line.startswith("VmRSS:")))
        except (OSError, StopIteration):
            continue
    return total


def load(copy, folder, run):
    browser = Browser(folder, f"profile{run}")  # a fresh profile: nothing cached
    try:
        started = time.monotonic()
        target = browser.call("Target.createTarget", url="file://" + copy)["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        while time.monotonic() - started < 120:
            title = browser.call("Runtime.evaluate", session, expression="document.title")
            text = title["result"].get("value", "")
            if text.startswith("MEASURED "):
                figures = json.loads(text[len("MEASURED "):])
                figures["wall"] = (time.monotonic() - started) * 1000
                figures["rss"] = renderer_memory(browser.pid)
                return figures
            time.sleep(0.05)
        raise RuntimeError("the page reported nothing within 120 s")
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("chunkdump", nargs="?",
                        default=os.path.join(ROOT, "build/default/tools/chunkdump/chunkdump"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        chunk = os.path.join(folder, "pack.chk")
        with open(chunk, "wb") as f:
            f.write(pack(args.records))
        page = os.path.join(folder, "pack.html")
        started = time.monotonic()
        subprocess.run([args.chunkdump, "--html", "-o", page, chunk], check=True)
        written = time.monotonic() - started
        copy = os.path.join(folder, "measured.html")
        measured_copy(page, copy)
        runs = [load(copy, folder, run) for run in range(args.runs)]
        print(f"{args.records} records, chunk file {os.path.getsize(chunk) / 2**20:.1f} MiB, "
              f"page {os.path.getsize(page) / 2**20:.1f} MiB, written in {written:.2f} s")
        for name, unit, scale in [("load", "ms", 1), ("cardsShown", "ms", 1),
                                  ("previewsDone", "ms", 1), ("wall", "ms", 1),
                                  ("heap", "MiB", 2**20), ("rss", "MiB", 2**20),
                                  ("nodes", "", 1), ("built", "", 1),
                                  ("cards", "", 1)]:
            values = [r[name] / scale for r in runs if r[name] is not None]
            if not values:
                print(f"  {name:12} not reported")
                continue
            print(f"  {name:12} median {statistics.median(values):10.1f} {unit}"
                  f"  (of {', '.join(f'{v:.0f}' for v in values)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
