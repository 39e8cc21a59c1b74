#!/usr/bin/env bash
# LOVE 11.4 (Debian `love`) vs the program: the same sprite scene, interleaved rounds, pinned.
#   love/main.lua + conf.lua : LOVE side (modes draw, batch, nodraw; PEER_JIT=0 turns LuaJIT's JIT off)
#   proj/src/sdkMain.lua     : the program's side (modes sprites, batchnode, nodraw)
# Both draw with Mesa llvmpipe, LP_NUM_THREADS the same; LOVE in one Xvfb server (started here, pinned
# to the same cores, 960x640x24), the program on its headless EGL pbuffer. vsync off / no frame pacing.
# Each run prints its in-program frame time; run.sh also takes the whole process wall time (date).
# usage: run.sh [PROG] (default: build/bin/dorvane of this tree)     env: ROUNDS=3 CPUS=2,3,4 LP_NUM_THREADS=2 OUT=results file (default love_rounds.txt in the current folder)
#                             CASES="..." (default below: "N:ours_mode:love_mode:frames[:scale]" per pair;
#                             scale 0.125 draws 2x2-pixel quads, so llvmpipe's fill is nearly gone: the CPU side alone)
set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROG=$(realpath "${1:-$HERE/../../build/bin/dorvane}")
ROUNDS=${ROUNDS:-3}; CPUS=${CPUS:-2,3,4}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
OUT=${OUT:-$PWD/love_rounds.txt}
CASES=${CASES:-"0:sprites:draw:300 1000:sprites:draw:300 1000:batchnode:batch:300 10000:sprites:draw:100 10000:batchnode:batch:100
10000:nodraw:nodraw:300 10000:nodraw:nodraw-nojit:300 10000:sprites:draw-nojit:100 50000:sprites:draw:30 50000:batchnode:batch:30"}
# Optional: without LOVE (or Xvfb) there is nothing to compare with.
command -v love >/dev/null && command -v Xvfb >/dev/null || { echo "skipped: love or Xvfb is not installed (apt-get install love xvfb)"; exit 0; }
DISP=:$((50 + RANDOM % 40))
taskset -c "$CPUS" Xvfb "$DISP" -screen 0 960x640x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
WORK=$(mktemp -d)
trap 'kill $XPID 2>/dev/null; rm -rf "$WORK"' EXIT
sleep 1
cp -a "$HERE/proj" "$WORK/proj"
cp -a "$HERE/love" "$WORK/love"
python3 "$HERE/make_tex.py" "$WORK"
: > "$OUT"
now() { date +%s.%N; }
for r in $(seq 1 "$ROUNDS"); do
  for c in $CASES; do
    IFS=: read -r n om lm fr sc <<< "$c"; sc=${sc:-1}
    jit=1; lmode=$lm; case "$lm" in *-nojit) jit=0; lmode=${lm%-nojit};; esac
    t0=$(now)
    line=$(cd "$WORK" && PEER_N=$n PEER_MODE=$om PEER_FRAMES=$fr PEER_SCALE=$sc timeout -k 3 300 taskset -c "$CPUS" "$PROG" -workdir "$WORK/proj" </dev/null 2>/dev/null | grep -a '^peer ours ')
    t1=$(now)
    echo "$r $line proc_s $(echo "$t1 - $t0" | bc)" | tee -a "$OUT"
    t0=$(now)
    line=$(DISPLAY=$DISP PEER_N=$n PEER_MODE=$lmode PEER_FRAMES=$fr PEER_JIT=$jit PEER_SCALE=$sc timeout -k 3 300 taskset -c "$CPUS" love "$WORK/love" </dev/null 2>/dev/null | grep -a '^peer love ')
    t1=$(now)
    echo "$r $line proc_s $(echo "$t1 - $t0" | bc)" | tee -a "$OUT"
  done
done
python3 "$HERE/summarize.py" "$OUT"
