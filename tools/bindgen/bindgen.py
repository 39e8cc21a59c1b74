#!/usr/bin/env python3
"""Binding generator: writes the Lua binding functions and registrations of
one module from its description (docs/bindgen.md).

    bindgen.py --list DESCRIPTION            print the output file names
    bindgen.py --imports DESCRIPTION         print the other description files it reads
                                             (its parts, its imports and theirs)
    bindgen.py DESCRIPTION OUTPUT_DIR        write them into OUTPUT_DIR

Output is deterministic; each file is stamped "generated from <description>;
do not edit". Files whose text is unchanged are not rewritten, so a run
does not force a rebuild of what did not change.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import description  # noqa: E402
import emit  # noqa: E402
import typetable  # noqa: E402


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the output file names")
    parser.add_argument("--imports", action="store_true", help="print the other description files it reads")
    parser.add_argument("description")
    parser.add_argument("output_dir", nargs="?")
    args = parser.parse_args(argv)
    try:
        module = description.parse_file(args.description)
        if args.list:
            print(";".join(emit.output_names(module)))
            return 0
        if args.imports:
            print(";".join(read_besides(module)))
            return 0
        if not args.output_dir:
            parser.error("OUTPUT_DIR is required")
        files = emit.emit_all(module, os.path.basename(args.description))
    except (description.DescriptionError, typetable.TypeError_) as error:
        print(f"bindgen: {error}", file=sys.stderr)
        return 1
    os.makedirs(args.output_dir, exist_ok=True)
    for name in sorted(files):
        write_if_changed(os.path.join(args.output_dir, name), files[name])
    remove_stale(args.output_dir, emit.base_name(module), files)
    return 0


def read_besides(module):
    """The description files a module reads besides its own: its parts, then
    each import with its parts."""
    files = list(module.parts)
    for imported in module.visible()[1:]:
        files += [imported.path] + imported.parts
    return files


def remove_stale(output_dir, base, files):
    """Earlier outputs of this module that it no longer writes (fewer units)."""
    for name in os.listdir(output_dir):
        if name.startswith(base) and name not in files:
            os.remove(os.path.join(output_dir, name))


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
