#!/usr/bin/env python3
"""Binding generator: writes the Lua binding functions and registrations of
one module from its description (docs/bindgen.md).

    bindgen.py --list DESCRIPTION            print the output file names
    bindgen.py --imports DESCRIPTION         print the other description files it reads
                                             (its parts, its imports and theirs)
    bindgen.py DESCRIPTION OUTPUT_DIR [--interface-dir DIR] [--depfile FILE] [--listing FILE]
                                             write them into OUTPUT_DIR

Output is deterministic; each file is stamped "generated from <description>;
do not edit". Files whose text is unchanged are not rewritten, so a run
does not force a rebuild of what did not change.

The build runs the generator for a module when its description (or one of
its parts) changed, or when the interface of a module it imports changed:
what an importing module reads of it (classes with their bases, engine
classes and headers; usertypes, enumerations, opaque types), written with
--interface-dir to DIR/<description name>.interface, and not rewritten when
a method is added. --depfile writes the files read (the parts, the
interfaces of the imports) for the build tool. --listing FILE holds the
output names that the build was configured with: when they change (a new
unit count), the run writes the new names there and fails, and the next
build configures again.
"""

import argparse
import dataclasses
import json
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
    parser.add_argument("--interface-dir", help="folder of the modules' interface files")
    parser.add_argument("--depfile", help="write the files read here, for the build tool")
    parser.add_argument("--listing", help="the output names the build was configured with")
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
    interfaces = []
    if args.interface_dir:
        os.makedirs(args.interface_dir, exist_ok=True)
        write_if_changed(interface_path(args.interface_dir, module.path), interface(module))
        # An import that is no module of its own has no interface: its files
        # are read whole.
        for imported in module.visible()[1:]:
            path = interface_path(args.interface_dir, imported.path)
            if os.path.exists(path):
                interfaces.append(path)
            else:
                interfaces += [os.path.abspath(f) for f in [imported.path] + imported.parts]
    if args.depfile:
        first = os.path.abspath(os.path.join(args.output_dir, emit.output_names(module)[0]))
        read = [os.path.abspath(f) for f in module.parts] + interfaces
        # The build tool takes a depfile without prerequisites for a missing
        # one and runs the step on every build: a module that reads nothing
        # besides its description names the description.
        if not read:
            read = [os.path.abspath(args.description)]
        write_if_changed(args.depfile, f"{depfile_path(first)}: " + " ".join(depfile_path(f) for f in read) + "\n")
    if args.listing:
        names = ";".join(emit.output_names(module))
        if read_text(args.listing).strip() != names:
            write_if_changed(args.listing, names + "\n")
            print(f"bindgen: the output files of {args.description} changed; run the build again "
                  "(it configures anew)", file=sys.stderr)
            return 1
    return 0


def interface_path(folder, description_path):
    name = os.path.splitext(os.path.basename(description_path))[0]
    return os.path.abspath(os.path.join(folder, name + ".interface"))


def interface(module):
    """What a module that imports this one reads of it: not its methods, so
    that a method added here regenerates no importer."""
    classes = [{k: v for k, v in dataclasses.asdict(cls).items() if k not in ("methods", "line", "path")}
               for cls in module.classes]
    return json.dumps({"engine-namespace": module.engine_namespace,
                       "classes": classes,
                       "usertypes": module.usertypes,
                       "usertype-includes": module.usertype_includes,
                       "enums": sorted(module.enums),
                       "enum-ranges": module.enum_ranges,
                       "opaque": sorted(module.opaque),
                       "imports": [os.path.basename(m.path) for m in module.imports]},
                      indent=1, sort_keys=True) + "\n"


def depfile_path(path):
    return path.replace("\\", "\\\\").replace(" ", "\\ ")


def read_text(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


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
