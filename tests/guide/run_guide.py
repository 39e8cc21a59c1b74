#!/usr/bin/env python3
"""Runs docs/first-game.md as a reader would: writes every fenced block
whose info string names a file ("lua src/sdkMain.lua") into a fresh game
folder, runs the page's Python blocks there, then runs the game twice in its
check mode and looks for the lines the page promises.

    run_guide.py PAGE PROGRAM
"""
import os
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```(\w+) (\S+)\n(.*?)^```$", re.M | re.S)


def fail(message, output=""):
    print("guide check failed: " + message)
    if output:
        print(output)
    sys.exit(1)


def run_game(program, folder):
    env = dict(os.environ, GAME_CHECK="1")
    try:
        done = subprocess.run([program, "-workdir", folder], env=env, capture_output=True, text=True,
                              timeout=120)
    except subprocess.TimeoutExpired:
        fail("the game did not end by itself")
    return done.returncode, done.stdout + done.stderr


def main():
    page, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(page, encoding="utf-8") as f:
        blocks = BLOCK.findall(f.read())
    names = [name for _, name, _ in blocks]
    for needed in ("config.json", "src/sdkMain.lua"):
        if needed not in names:
            fail("the page has no block for " + needed)
    with tempfile.TemporaryDirectory(prefix="dorvane-guide-") as folder:
        for _, name, text in blocks:
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        for language, name, _ in blocks:
            if language == "python":
                subprocess.run([sys.executable, name], cwd=folder, check=True)

        code, output = run_game(program, folder)
        if code != 0:
            fail("the check run ended with code %d" % code, output)
        runs = re.search(r"^\[LUA-print\] runs: (\d+)$", output, re.M)
        for line in ("[LUA-print] the walker arrived at x = 240", "[LUA-print] check: passed"):
            if line not in output:
                fail("no line " + line, output)
        if not runs:
            fail("no run count", output)
        if "[LUA ERROR]" in output or "game error" in output:
            fail("an error was logged", output)

        code, output = run_game(program, folder)
        again = re.search(r"^\[LUA-print\] runs: (\d+)$", output, re.M)
        if code != 0 or not again or int(again.group(1)) != int(runs.group(1)) + 1:
            fail("the second run did not count one more run", output)
    print("the guide's game ran as written")


main()
