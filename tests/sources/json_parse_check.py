"""Fails when a library source calls a JSON document's or reader's Parse
outside base/JsonText.h. An XML document's Parse (tinyxml2) passes when the
receiver is declared as one in the same file."""
import pathlib
import re
import sys

FOLDERS = ["platform", "scripting", "auto", "manual", "runtime-src", "libsimulator"]
ALLOWED = "platform/engine/base/JsonText.h"
CALL = re.compile(r"(\w+)?\s*(?:\.|->)?\s*\b(Parse|ParseInsitu|ParseStream|IterativeParseNext)\s*[<(]")
XML_DECLARATION = r"XMLDocument\s*[&*]?\s*{}\b"


def code_lines(text):
    """Lines with // comments cut (block comments are rare in the tree)."""
    for number, line in enumerate(text.splitlines(), 1):
        yield number, line.split("//", 1)[0]


def offenders(root, files):
    found = []
    for path in files:
        relative = path.relative_to(root).as_posix()
        if relative == ALLOWED:
            continue
        text = path.read_text(errors="replace")
        for number, line in code_lines(text):
            for match in CALL.finditer(line):
                receiver = match.group(1)
                if receiver and re.search(XML_DECLARATION.format(re.escape(receiver)), text):
                    continue
                found.append(f"{relative}:{number}: {line.strip()}")
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    files = [p for folder in FOLDERS for p in sorted((root / folder).rglob("*"))
             if p.suffix in (".cpp", ".h", ".hpp", ".cc") and p.is_file()]
    if len(files) == 0:
        print("no sources found under", root)
        return 1
    found = offenders(root, files)
    for line in found:
        print(line)
    if found:
        print("JSON text is parsed with cc::parseJsonText (base/JsonText.h), never with Parse")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
