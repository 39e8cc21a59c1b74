#!/usr/bin/env python3
"""Draws the sample's images: a frame sheet (res/sheet.png with its frame
list res/sheet.plist) and the two faces of the button (res/button.png,
res/button_pressed.png). Standard library only; the output is checked in,
run this again after changing a drawing:

    python3 samples/hello/tools/make_assets.py
"""
import math
import os
import struct
import zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")


class Canvas:
    """RGBA pixels, rows from the top, transparent at first."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, w, h, colour):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, colour)

    def shape(self, x0, y0, w, h, inside):
        """Paints the cell's pixels for which inside(u, v) gives a colour
        (u, v from -1 to 1 across the cell, v down)."""
        for y in range(h):
            for x in range(w):
                u = (x + 0.5) / w * 2 - 1
                v = (y + 0.5) / h * 2 - 1
                colour = inside(u, v)
                if colour:
                    self.put(x0 + x, y0 + y, colour)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


def ball(turn):
    """A yellow ball with a dark stripe turned by `turn` quarters."""
    angle = turn * math.pi / 4

    def inside(u, v):
        if u * u + v * v > 1:
            return None
        along = u * math.cos(angle) + v * math.sin(angle)
        if abs(along) < 0.22:
            return (200, 60, 20, 255)
        shade = int(60 * (u + v) / 2)
        return (255 - max(shade, 0), 210 - max(shade, 0), 40, 255)

    return inside


def crate(u, v):
    if abs(u) > 0.8 or abs(v) > 0.8 or abs(u - v) < 0.15 or abs(u + v) < 0.15:
        return (110, 60, 20, 255)
    return (190, 130, 60, 255)


def flag(u, v):
    """A pole on the left and a red cloth: drawn upright, stored turned."""
    if u < -0.7:
        return (220, 220, 220, 255)
    if v < 0:
        return (220, 30, 50, 255)
    return None


def button(top, bottom):
    def inside(u, v):
        corner = max(abs(u) - 0.85, 0) ** 2 / 0.0225 + max(abs(v) - 0.6, 0) ** 2 / 0.16
        if corner > 1:
            return None
        if abs(u) > 0.93 or abs(v) > 0.88:
            return (20, 30, 60, 255)
        t = (v + 1) / 2
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)

    return inside


def plist(frames, texture):
    """A frame list in format 2; each frame is (name, x, y, w, h, rotated)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>", "    <key>frames</key>",
             "    <dict>"]
    for name, x, y, w, h, rotated in frames:
        lines += [f"        <key>{name}</key>", "        <dict>",
                  "            <key>frame</key>", f"            <string>{{{{{x},{y}}},{{{w},{h}}}}}</string>",
                  "            <key>offset</key>", "            <string>{0,0}</string>",
                  "            <key>rotated</key>", f"            <{'true' if rotated else 'false'}/>",
                  "            <key>sourceSize</key>", f"            <string>{{{w},{h}}}</string>",
                  "        </dict>"]
    lines += ["    </dict>", "    <key>metadata</key>", "    <dict>", "        <key>format</key>",
              "        <integer>2</integer>", "        <key>textureFileName</key>", f"        <string>{texture}</string>",
              "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(lines)


def main():
    os.makedirs(RES, exist_ok=True)
    # Cells 32 pixels wide, 2 apart, so that filtering at a frame's edge
    # does not reach into its neighbour.
    step = 34
    sheet = Canvas(4 * step, 2 * step)
    frames = []
    for i in range(4):
        sheet.shape(i * step, 0, 32, 32, ball(i))
        frames.append((f"ball_{i}.png", i * step, 0, 32, 32, False))
    sheet.shape(0, step, 32, 32, crate)
    frames.append(("crate.png", 0, step, 32, 32, False))
    # The flag (24 wide, 32 high) is stored turned a quarter clockwise:
    # 32 wide and 24 high in the sheet.
    upright = Canvas(24, 32)
    upright.shape(0, 0, 24, 32, flag)
    for y in range(32):
        for x in range(24):
            sheet.put(step + (31 - y), step + x, upright.pixels[y][x])
    frames.append(("flag.png", step, step, 24, 32, True))
    sheet.png(os.path.join(RES, "sheet.png"))
    with open(os.path.join(RES, "sheet.plist"), "w") as out:
        out.write(plist(frames, "sheet.png"))

    for name, top, bottom in (("button.png", (90, 160, 255), (30, 80, 200)),
                              ("button_pressed.png", (255, 170, 60), (200, 90, 20))):
        face = Canvas(96, 32)
        face.shape(0, 0, 96, 32, button(top, bottom))
        face.png(os.path.join(RES, name))


if __name__ == "__main__":
    main()
