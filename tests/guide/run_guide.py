#!/usr/bin/env python3
"""Runs the pages for game authors as a reader would, in a fresh folder laid
out like the repository's: the game in mygame/, a copy of the program as
build/bin/dorvane (its writable path is its own folder, so nothing is saved
beside the built program), and tests/ and samples/ of the repository.

    run_guide.py guide PAGE PROGRAM
        docs/first-game.md: writes every fenced block whose info string names
        a file ("lua src/sdkMain.lua") into the game, runs the page's Python
        blocks there, then runs the game twice in its check mode and looks
        for the lines the page promises.

    run_guide.py recipes PAGE PROGRAM
        An area page: it opens with one or more sections "## Recipe: ...".
        Each is one game: its named blocks are written into the game, its
        Python blocks run in the game's folder, its "sh" blocks from the
        repository's folder; then the game runs until it has printed, in
        order, every line of the section's "log" blocks (or ends), and it
        must log no error. It runs twice in the same folder, and the second
        run must print the lines the first did, or those of the section's
        "log again" block when the recipe is about what a run keeps.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BLOCK = re.compile(r"^```([\w-]*)(?: (\S+))?\n(.*?)^```$", re.M | re.S)
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = "mygame"
LIMIT = 120


def fail(message, output=""):
    print("guide check failed: " + message)
    if output:
        print(output)
    sys.exit(1)


def lay_out(folder, program):
    """The reader's folder: a copy of the program, the repository's fixtures,
    an empty game folder; returns the copy's path."""
    copy = os.path.join(folder, "build", "bin", "dorvane")
    os.makedirs(os.path.dirname(copy))
    shutil.copy2(program, copy)
    for name in ("tests", "samples"):
        os.symlink(os.path.join(REPOSITORY, name), os.path.join(folder, name))
    os.makedirs(os.path.join(folder, GAME))
    return copy


def write_game(folder, blocks):
    """Writes the named blocks into the game and runs its Python and "sh" blocks."""
    game = os.path.join(folder, GAME)
    for language, name, text in blocks:
        if name:
            path = os.path.join(game, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    for language, name, text in blocks:
        if language == "python" and name:
            subprocess.run([sys.executable, name], cwd=game, check=True)
        elif language == "sh" and not name:
            subprocess.run(["bash", "-e", "-c", text], cwd=folder, check=True)


def run_game(program, folder, env=None):
    try:
        done = subprocess.run([program, "-workdir", GAME], cwd=folder, env=env, capture_output=True,
                              encoding="utf-8", errors="replace", timeout=LIMIT)
    except subprocess.TimeoutExpired:
        fail("the game did not end by itself")
    return done.returncode, done.stdout + done.stderr


def run_until(program, folder, expected):
    """Runs the game until its output holds the expected lines in order, it
    ends, or the time limit; a game still running is asked to stop. Returns
    the exit code, the output and the expected lines not seen."""
    game = subprocess.Popen([program, "-workdir", GAME], cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, encoding="utf-8", errors="replace")
    lines = []

    def read():
        for line in game.stdout:
            lines.append(line)

    reader = threading.Thread(target=read)
    reader.start()

    def missing():
        left = list(expected)
        for line in list(lines):
            if left and line.rstrip("\n") == left[0]:
                left.pop(0)
        return left

    deadline = time.monotonic() + LIMIT
    while game.poll() is None and missing() and time.monotonic() < deadline:
        time.sleep(0.05)
    if game.poll() is None:
        game.send_signal(signal.SIGTERM)
        try:
            game.wait(10)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
    reader.join()
    return game.returncode, "".join(lines), missing()


def check_guide(page, program):
    with open(page, encoding="utf-8") as f:
        blocks = [b for b in BLOCK.findall(f.read()) if b[1]]
    names = [name for _, name, _ in blocks]
    for needed in ("config.json", "src/sdkMain.lua"):
        if needed not in names:
            fail("the page has no block for " + needed)
    with tempfile.TemporaryDirectory(prefix="dorvane-guide-") as folder:
        copy = lay_out(folder, program)
        write_game(folder, blocks)
        env = dict(os.environ, GAME_CHECK="1")

        code, output = run_game(copy, folder, env)
        if code != 0:
            fail("the check run ended with code %d" % code, output)
        runs = re.search(r"^\[LUA-print\] runs: (\d+)$", output, re.M)
        for line in ("[LUA-print] the walker arrived at x = 240", "[LUA-print] check: passed"):
            if line not in output:
                fail("no line " + line, output)
        if not runs or runs.group(1) != "1":
            fail("the first run of a fresh program did not count run 1", output)
        if "[LUA ERROR]" in output or "game error" in output:
            fail("an error was logged", output)

        code, output = run_game(copy, folder, env)
        again = re.search(r"^\[LUA-print\] runs: (\d+)$", output, re.M)
        if code != 0 or not again or again.group(1) != "2":
            fail("the second run did not count run 2", output)

        check_stuck_game(page, folder)
    print("the guide's game ran as written")


def check_stuck_game(page, folder):
    """The page's CI line, as written, on the game with a timer stuck in a
    loop: the signal that ends it (sent to timeout, which passes it on as
    when its time is up) stops the loop and says where."""
    with open(page, encoding="utf-8") as f:
        ci = re.search(r"^ {4}((?:\w+=\S+ )*timeout \d+ build/bin/dorvane -workdir " + GAME + ")$", f.read(), re.M)
    if not ci:
        fail("the page has no CI line that runs the game under timeout")
    words = ci.group(1).split()
    env = dict(os.environ)
    while "=" in words[0]:
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    with open(os.path.join(folder, GAME, "src", "sdkMain.lua"), "a", encoding="utf-8") as f:
        f.write("\ncc.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
                "    release_print('stuck: looping')\n"
                "    while true do end\n"
                "end, 0, false)\n")
    game = subprocess.Popen(words, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            encoding="utf-8", errors="replace")
    lines = []
    looping = threading.Event()

    def read():
        for line in game.stdout:
            lines.append(line)
            if line.startswith("[LUA-print] stuck: looping"):
                looping.set()

    reader = threading.Thread(target=read)
    reader.start()
    if looping.wait(LIMIT):
        time.sleep(0.3)  # into the loop
        game.send_signal(signal.SIGTERM)
    try:
        code = game.wait(LIMIT)
    except subprocess.TimeoutExpired:
        game.kill()
        code = game.wait()
    reader.join()
    output = "".join(lines)
    if not re.search(r":\d+: stopped by SIGTERM: the script did not return\n", output):
        fail("the CI line did not say where the stuck game was stopped", output)
    if code != 1:
        fail("the CI line ended a stuck check with code %d, not the handler's 1" % code, output)


def recipes(text):
    """[(heading, blocks)] of the page's recipe sections; the page must open with one."""
    sections = re.split(r"^(?=## )", text, flags=re.M)[1:]
    found = [(s.splitlines()[0], BLOCK.findall(s)) for s in sections if s.startswith("## Recipe")]
    if not sections or not sections[0].startswith("## Recipe"):
        fail("the page does not open with a section \"## Recipe: ...\"")
    return found


def printed_through(output, expected):
    """The game's lines up to the one that completed the expected lines (a
    game still running is stopped there, at a moment that varies)."""
    lines = [line for line in output.splitlines() if line.startswith("[LUA-print] ")]
    left = list(expected)
    for index, line in enumerate(lines):
        if left and line == left[0]:
            left.pop(0)
            if not left:
                return lines[:index + 1]
    return lines


def check_recipes(page, program):
    with open(page, encoding="utf-8") as f:
        sections = recipes(f.read())
    for heading, blocks in sections:
        if not any(name == "src/sdkMain.lua" for _, name, _ in blocks):
            fail(heading + ": no block for src/sdkMain.lua")
        expected = [line for language, name, text in blocks if language == "log" and not name
                    for line in text.splitlines() if line]
        # A recipe about what a run keeps says what the next run prints ("log again").
        again = [line for language, name, text in blocks if language == "log" and name == "again"
                 for line in text.splitlines() if line]
        if not expected:
            fail(heading + ": no log block says what the game prints")
        # A reader runs a recipe again, as it stands or after a change: the
        # second run, in the same folder, prints what the first did.
        runs = []
        with tempfile.TemporaryDirectory(prefix="dorvane-recipe-") as folder:
            copy = lay_out(folder, program)
            write_game(folder, blocks)
            for run, lines in (("first", expected), ("second", again or expected)):
                code, output, missing = run_until(copy, folder, lines)
                if missing:
                    fail("%s, %s run: the game did not print %r (in the page's order)"
                         % (heading, run, missing[0]), output)
                if code != 0:
                    fail("%s, %s run: the game ended with code %d" % (heading, run, code), output)
                if "[LUA ERROR]" in output:
                    fail("%s, %s run: an error was logged" % (heading, run), output)
                runs.append(printed_through(output, lines))
        if not again and runs[0] != runs[1]:
            fail(heading + ": the second run printed other lines than the first",
                 "\n".join(runs[0]) + "\n-- then --\n" + "\n".join(runs[1]))
        print("%s: ran as written, twice" % heading)


def main():
    mode, page, program = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    {"guide": check_guide, "recipes": check_recipes}[mode](page, program)


main()
