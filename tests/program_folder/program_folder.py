#!/usr/bin/env python3
"""Lists the program's folder before the tests that run the program and
compares it with the folder after them: an entry added, removed or changed
(its kind, size or time of change) is a test that wrote beside the program.

    program_folder.py list FOLDER LISTING
    program_folder.py compare FOLDER LISTING
"""
import os
import sys


def entries(folder):
    """{name: (kind, size, change time)} of every entry below the folder."""
    found = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            status = os.lstat(path)
            kind = "folder" if name in folders else "file"
            size = status.st_size if kind == "file" else 0
            found[os.path.relpath(path, folder)] = (kind, size, status.st_mtime_ns)
    return found


def write(listing, found):
    with open(listing, "w", encoding="utf-8") as f:
        for name in sorted(found):
            kind, size, changed = found[name]
            f.write("%s\t%s\t%d\t%d\n" % (name, kind, size, changed))


def read(listing):
    found = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            name, kind, size, changed = line.rstrip("\n").split("\t")
            found[name] = (kind, int(size), int(changed))
    return found


def main():
    command, folder, listing = sys.argv[1:4]
    if command == "list":
        write(listing, entries(folder))
        return 0
    before, after = read(listing), entries(folder)
    problems = ["added: " + name for name in sorted(after.keys() - before.keys())]
    problems += ["removed: " + name for name in sorted(before.keys() - after.keys())]
    problems += ["changed: " + name for name in sorted(before.keys() & after.keys()) if before[name] != after[name]]
    for problem in problems:
        print("%s: %s" % (folder, problem))
    if problems:
        print("a test that runs the program wrote into its folder: run a copy (tests/support/program_copy.h)")
        return 1
    print("%s is as it was before the tests that run the program" % folder)
    return 0


sys.exit(main())
