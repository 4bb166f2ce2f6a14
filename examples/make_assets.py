#!/usr/bin/env python3
"""Makes the example's small asset files: two 16x16 BMP pictures, a short
WAV sound and a level data file. Run from this folder; the files it writes
are committed, so the example needs nothing but chunkc."""
import math
import struct


def bmp(path, pixel):
    width = height = 16
    # 24-bit BGR rows of 48 bytes (a multiple of 4, so no padding), bottom row first.
    pixels = b"".join(b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def wav(path, seconds=0.25, rate=8000, tone=440.0):
    samples = bytes(int(128 + 100 * math.sin(2 * math.pi * tone * i / rate)) for i in range(int(seconds * rate)))
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, rate, rate, 1, 8)
    data = struct.pack("<4sI", b"data", len(samples)) + samples
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI4s", b"RIFF", 4 + len(fmt) + len(data), b"WAVE") + fmt + data)


def hero(x, y):  # a red square on a magenta colour key
    inside = 3 <= x <= 12 and 3 <= y <= 12
    return bytes((0, 0, 255) if inside else (255, 0, 255))


def glow(x, y):  # a soft white disc that fades to black, for additive blending
    level = max(0, 255 - int(32 * math.hypot(x - 7.5, y - 7.5)))
    return bytes((level, level, level))


bmp("assets/hero.bmp", hero)
bmp("assets/glow.bmp", glow)
wav("assets/jump.wav")
with open("assets/level1.dat", "wb") as f:
    f.write(struct.pack("<4sHH", b"LVL1", 8, 4) + bytes(range(32)))
