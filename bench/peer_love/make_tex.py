#!/usr/bin/env python3
"""The one texture of the LOVE comparison: 16x16 opaque RGBA PNG, written to love/ and proj/res/ under the
folder given (default: this script's folder)."""
import os, struct, sys, zlib
HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
W = H = 16
px = [(40 + x * 12, 40 + y * 12, 200 - (x ^ y) * 6, 255) for y in range(H) for x in range(W)]
raw = bytes(v for p in px for v in p)
rows = b"".join(b"\x00" + raw[y * W * 4:(y + 1) * W * 4] for y in range(H))
ch = lambda k, d: struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + ch(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) + ch(b"IDAT", zlib.compress(rows, 9)) + ch(b"IEND", b"")
for d in ("love", os.path.join("proj", "res")):
    os.makedirs(os.path.join(HERE, d), exist_ok=True)
    open(os.path.join(HERE, d, "tile16.png"), "wb").write(png)
