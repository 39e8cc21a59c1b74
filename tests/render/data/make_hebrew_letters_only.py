#!/usr/bin/env python3
"""Writes hebrew_letters_only.ttf: Noto Sans Hebrew (fonts-noto-core) cut to
the 27 Hebrew letters, U+05D0 to U+05EA, and its missing-glyph box: a font
with no character below U+0080, not even the space, as the public Hebrew,
Thai and Arabic faces lack the Latin letters.
Run from this folder with Debian's python3-fonttools:
/usr/bin/python3 make_hebrew_letters_only.py"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"
OUTPUT = "hebrew_letters_only.ttf"

subset.main([
    SOURCE,
    "--unicodes=U+05D0-05EA",
    "--notdef-outline",
    "--layout-features=",
    "--no-hinting",
    "--output-file=" + OUTPUT,
])

cmap = TTFont(OUTPUT).getBestCmap()
low = sorted(cp for cp in cmap if cp < 0x80)
if low or len(cmap) != 27:
    sys.exit("unexpected characters: %s, %d in all" % (low, len(cmap)))
print("%s: %d letters, none below U+0080" % (OUTPUT, len(cmap)))
