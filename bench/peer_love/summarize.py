#!/usr/bin/env python3
"""Summary of the LOVE comparison rounds: per (N, pair) medians [min-max] of frame ms, and per-round ratios ours/love."""
import sys, statistics as st
from collections import defaultdict
rows = []
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 6 or f[1] != "peer":
        continue
    d = {"round": int(f[0]), "side": f[2]}
    kv = f[3:]
    for k, v in zip(kv[::2], kv[1::2]):
        try: d[k] = float(v)
        except ValueError: d[k] = v
    rows.append(d)
# pair each ours row with the love row that follows it in the same round
pairs = defaultdict(list)
for a, b in zip(rows, rows[1:]):
    if a["side"] == "ours" and b["side"] == "love" and a["round"] == b["round"] and a["n"] == b["n"]:
        pairs[(int(a["n"]), a["mode"], b["mode"])].append((a, b))
def m(v): return "%.2f [%.2f-%.2f]" % (st.median(v), min(v), max(v)) if v else "-"
print("| N | ours mode | LOVE mode | ours frame ms | LOVE frame ms | ratio frame (ours/LOVE) | ratio cpu | ours update ms | LOVE update+draw-call ms | ratio process wall | rounds |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for (n, om, lm), ps in sorted(pairs.items(), key=lambda kv: (kv[0][0], kv[0][1], kv[0][2])):
    of = [a["frame_ms"] for a, b in ps]; lf = [b["frame_ms"] for a, b in ps]
    rf = [a["frame_ms"] / b["frame_ms"] for a, b in ps]
    rc = [a["cpu_ms"] / b["cpu_ms"] for a, b in ps]
    ou = [a["update_ms"] for a, b in ps]; lu = [b["update_ms"] + b["draw_ms"] for a, b in ps]
    rp = [a["proc_s"] / b["proc_s"] for a, b in ps]
    print("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %d |" % (n, om, lm, m(of), m(lf), m(rf), m(rc), m(ou), m(lu), m(rp), len(ps)))
