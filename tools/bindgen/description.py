"""Binding descriptions: parse one module description into a model.

A description is line oriented; docs/bindgen.md gives the format. This
module knows the grammar only; it does not resolve types (typetable.py)
and writes nothing (emit.py).
"""

from dataclasses import dataclass, field
import os
import re


class DescriptionError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


@dataclass
class Param:
    type: str
    default: str = None          # C++ text passed when the argument is left out


@dataclass
class Signature:
    params: list
    result: str = "void"
    operation: str = None        # engine operation called instead of the method's own

    def min_count(self):
        return sum(1 for p in self.params if p.default is None)

    def counts(self):
        return list(range(self.min_count(), len(self.params) + 1))


@dataclass
class Method:
    kind: str                    # "instance", "static", "new"
    lua_name: str
    engine_name: str
    signatures: list
    after_statics: bool = False  # registered after the static functions
    custom: bool = False         # hand-written body under the standard name
    count: int = None            # expected count named by the wrong-count text
    error_style: str = None      # the module's error style unless set
    line: int = 0
    path: str = ""


@dataclass
class Class:
    name: str                    # class name: key in the module, last part of the Lua type
    base: str                    # Lua type name of the base, "" for none
    engine: str                  # engine class, fully qualified
    lua_type: str
    methods: list = field(default_factory=list)
    includes: list = field(default_factory=list)    # headers of the class (own and group)
    line: int = 0
    path: str = ""               # the description file that declares it (the module's or a part)

    def registration_order(self):
        """Methods in the order of their tolua_function calls."""
        order = {"new": 0, "instance": 1, "static": 2}
        return sorted(self.methods, key=lambda m: 3 if m.after_statics else order[m.kind])


@dataclass
class Constant:
    name: str                    # Lua name
    value: str                   # C++ expression, registered as a number
    line: int = 0


@dataclass
class EnumTable:
    name: str                    # Lua name of the table
    scope: str                   # C++ scope of the values ("ResolutionPolicy")
    values: list                 # value names, also their Lua keys
    line: int = 0


ERROR_STYLES = ("by-kind", "static", "legacy")
UNCONVERTIBLE_RESULTS = ("top", "nil")


@dataclass
class Module:
    name: str
    path: str = "<description>"
    lua_namespace: str = None
    binding_prefix: str = None
    message_prefix: str = None   # default: the Lua namespace and a point
    register: str = None
    table: str = "create"        # "create": tolua_module first; "reuse": enter the existing table
    engine_namespace: str = "cc"
    units: int = 1
    error_style: str = "by-kind" # "by-kind": form by binding kind; "static": always the static form
    unconvertible_result: str = "top"   # "top": nothing pushed (stack top); "nil": nil pushed
    includes: list = field(default_factory=list)
    imports: list = field(default_factory=list)     # modules whose classes this one uses
    usertypes: dict = field(default_factory=dict)   # C++ class -> Lua type name
    usertype_includes: dict = field(default_factory=dict)  # C++ class -> header
    enums: set = field(default_factory=set)
    enum_ranges: dict = field(default_factory=dict)  # enumeration -> (lowest, highest) value read
    opaque: set = field(default_factory=set)
    parts: list = field(default_factory=list)       # description files read in place of 'part' lines
    classes: list = field(default_factory=list)
    registrations: list = field(default_factory=list)  # classes, constants, enum tables in order

    def class_register_name(self, cls):
        return f"{self.binding_prefix}{cls.name}_register"

    def binding_name(self, cls, method):
        if method.kind == "new":
            return f"{self.binding_prefix}{cls.name}_constructor"
        return f"{self.binding_prefix}{cls.name}_{method.engine_name}"

    def message_name(self, cls, method):
        owner = f"{self.message_prefix}{cls.name}"
        if method.kind == "new" and self.error_style != "legacy":
            return f"{owner}:{cls.name}"
        return f"{owner}:{method.engine_name}"

    def visible(self):
        """This module, then its imports (and theirs), each once."""
        seen, order = set(), []

        def walk(module):
            if id(module) in seen:
                return
            seen.add(id(module))
            order.append(module)
            for imported in module.imports:
                walk(imported)
        walk(self)
        return order

    def find_class(self, name):
        """A class of this module or of an import, by name or engine class."""
        for module in self.visible():
            for cls in module.classes:
                if name in (cls.name, cls.engine, strip_namespace(cls.engine, module.engine_namespace)):
                    return cls
        return None

    def object_class(self, name):
        """(engine class, Lua type name) of a visible class or declared usertype."""
        cls = self.find_class(name)
        if cls is not None:
            return cls.engine, cls.lua_type
        for module in self.visible():
            if name in module.usertypes:
                return qualify(name, module.engine_namespace), module.usertypes[name]
        return None

    def headers_of(self, name):
        """The headers that declare a visible class or usertype."""
        cls = self.find_class(name)
        if cls is not None:
            return cls.includes
        for module in self.visible():
            if name in module.usertype_includes:
                return [module.usertype_includes[name]]
        return []

    def is_enum(self, name):
        return any(name in m.enums for m in self.visible())

    def enum_range(self, name):
        """(lowest, highest) of an enumeration whose values are checked, or None."""
        for m in self.visible():
            if name in m.enum_ranges:
                return m.enum_ranges[name]
        return None

    def is_opaque(self, name):
        return any(name in m.opaque for m in self.visible())


def qualify(name, namespace):
    if "::" in name and name.startswith(namespace + "::"):
        return name
    return f"{namespace}::{name}"


def strip_namespace(engine, namespace):
    prefix = namespace + "::"
    return engine[len(prefix):] if engine.startswith(prefix) else engine


MODULE_KEYS = {"lua-namespace", "binding-prefix", "message-prefix", "register", "table",
               "engine-namespace", "units", "include", "error-style", "unconvertible-result"}
CHOICES = {"table": ("create", "reuse"), "error-style": ERROR_STYLES,
           "unconvertible-result": UNCONVERTIBLE_RESULTS}
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")
HEADER = re.compile(r'("[^"]+"|<[^>]+>)$')


def parse_file(path, importing=()):
    path = os.path.abspath(path)
    if path in importing:
        raise DescriptionError(path, 1, "imports itself")
    with open(path, encoding="utf-8") as f:
        return parse(f.read(), path, importing + (path,))


def parse(text, path="<description>", importing=()):
    parser = Parser(path, importing)
    parser.feed(text, path)
    module = parser.module
    if module is None:
        raise DescriptionError(path, 1, "empty description")
    for key in ("lua_namespace", "binding_prefix", "register"):
        if getattr(module, key) is None:
            raise DescriptionError(path, 1, f"module setting '{key.replace('_', '-')}' is missing")
    if module.message_prefix is None:
        module.message_prefix = module.lua_namespace + "."
    if parser.order is not None:
        apply_order(module, parser.order, path)
    resolve_bases(module)
    check_bases(module)
    return module


class Parser:
    """Reads a module description and the parts it names into one model.
    The module line comes first, in the module's own file; a part holds the
    other top-level lines and is read where its 'part' line stands."""

    def __init__(self, path, importing):
        self.path = path
        self.importing = importing
        self.module = None
        self.order = None        # (line, names) of the 'order' block, if any

    def feed(self, text, path):
        module = self.module
        cls = None
        block = None             # "module" or "order": the indented lines that follow
        group = []               # headers of the current class group (per file)
        for number, raw in enumerate(text.splitlines(), 1):
            line = strip_comment(raw)
            if not line.strip():
                continue
            indented = line[0] in " \t"
            words = line.split()
            rest = line.strip()[len(words[0]):].strip()

            def fail(message):
                raise DescriptionError(path, number, message)

            if not indented:
                block = None
                cls = None
                head = words[0]
                if head == "module":
                    if module is not None or len(words) != 2 or path != self.path:
                        fail("one 'module <name>' line, first")
                    module = self.module = Module(name=words[1], path=path)
                    block = "module"
                    continue
                if module is None:
                    fail("the description starts with 'module <name>'")
                if head == "class":
                    cls = parse_class(line, module, fail)
                    cls.line, cls.path = number, path
                    cls.includes = list(group)
                    if any(c.name == cls.name for c in module.classes):
                        fail(f"class {cls.name} declared twice")
                    module.classes.append(cls)
                    module.registrations.append(cls)
                elif head == "part":
                    self.read_part(rest, path, fail)
                elif head == "order":
                    if rest or path != self.path or self.order is not None:
                        fail("one 'order' line, in the module's own file, its names indented below")
                    self.order = (number, [])
                    block = "order"
                elif head == "import":
                    module.imports.append(import_module(rest, path, self.importing, fail))
                elif head == "include":
                    group = [header(rest, fail)]
                elif head == "usertype":
                    m = re.match(r"usertype\s+(\S+)\s*=\s*([\w.:]+)\s*(\S.*)?$", line.strip())
                    if not m:
                        fail("expected 'usertype <C++ class> = <Lua type name> [\"header\"]'")
                    module.usertypes[m.group(1)] = m.group(2)
                    if m.group(3):
                        module.usertype_includes[m.group(1)] = header(m.group(3), fail)
                elif head in ("enum", "opaque"):
                    parse_types(head, rest, module, fail)
                elif head == "constant":
                    module.registrations.append(parse_constant(rest, fail, number))
                elif head == "enum-table":
                    module.registrations.append(parse_enum_table(rest, fail, number))
                else:
                    fail(f"unknown line '{head}'")
                continue

            if block == "module":
                parse_setting(words[0], rest, module, fail)
                continue
            if block == "order":
                if not all(IDENT.match(w) for w in words):
                    fail("the order lists names")
                self.order[1].extend(words)
                continue

            if cls is None:
                fail("a method line belongs to a class")
            if words[0] == "include" and HEADER.match(rest):
                cls.includes.append(rest)
                continue
            method = parse_method(line.strip(), cls, fail)
            method.line, method.path = number, path
            if any(m.lua_name == method.lua_name for m in cls.methods):
                fail(f"{cls.lua_type} registers '{method.lua_name}' twice")
            cls.methods.append(method)

    def read_part(self, text, path, fail):
        if not text or " " in text:
            fail("expected 'part <description file>'")
        if path != self.path:
            fail("a part names no other part")
        target = os.path.abspath(os.path.join(os.path.dirname(path), text))
        if not os.path.exists(target):
            fail(f"no part '{text}'")
        if target in self.module.parts:
            fail(f"part '{text}' named twice")
        self.module.parts.append(target)
        with open(target, encoding="utf-8") as f:
            self.feed(f.read(), target)


def parse_setting(key, rest, module, fail):
    if key not in MODULE_KEYS or not rest:
        fail(f"unknown module setting '{key}'")
    if key == "include":
        module.includes.append(header(rest, fail))
    elif key == "units":
        if not rest.isdigit() or int(rest) < 1:
            fail("units is a positive number")
        module.units = int(rest)
    else:
        if key in CHOICES and rest not in CHOICES[key]:
            fail(f"{key} is one of: {', '.join(CHOICES[key])}")
        setattr(module, key.replace("-", "_"), rest)


def parse_types(head, rest, module, fail):
    names = [n.strip() for n in rest.split(",") if n.strip()]
    if not names:
        fail(f"'{head}' needs at least one type")
    if head == "opaque":
        module.opaque.update(names)
        return
    for item in names:
        m = re.fullmatch(r"(\S+)(?:\s+(-?\d+)\.\.(-?\d+))?", item)
        if not m or (m.group(2) is not None and int(m.group(2)) > int(m.group(3))):
            fail("expected 'enum <type> [<lowest>..<highest>], ...'")
        module.enums.add(m.group(1))
        if m.group(2) is not None:
            module.enum_ranges[m.group(1)] = (int(m.group(2)), int(m.group(3)))


def apply_order(module, order, path):
    """Registrations (classes, constants, enum tables) in the order the
    'order' block names them, each exactly once; classes follow it too."""
    number, names = order
    by_name = {item.name: item for item in module.registrations}
    unknown = [n for n in names if n not in by_name]
    repeated = sorted({n for n in names if names.count(n) > 1})
    missing = [n for n in by_name if n not in names]
    for problem, items in (("names no registration", unknown), ("names twice", repeated),
                           ("leaves out", missing)):
        if items:
            raise DescriptionError(path, number, f"the order {problem}: {', '.join(items)}")
    module.registrations = [by_name[n] for n in names]
    module.classes = [item for item in module.registrations if isinstance(item, Class)]


def header(text, fail):
    if not HEADER.match(text):
        fail(f"a header is written \"name\" or <name>, not '{text}'")
    return text


def import_module(text, path, importing, fail):
    if not text or " " in text:
        fail("expected 'import <description file>'")
    base = os.path.dirname(path) if os.path.isabs(path) else os.getcwd()
    target = os.path.join(base, text)
    if not os.path.exists(target):
        fail(f"no description '{text}' to import")
    return parse_file(target, importing)


def parse_constant(text, fail, number):
    m = re.match(r"([A-Za-z_]\w*)\s*=\s*(\S.*)$", text)
    if not m:
        fail("expected 'constant <Lua name> = <C++ expression>'")
    return Constant(name=m.group(1), value=m.group(2), line=number)


def parse_enum_table(text, fail, number):
    m = re.match(r"([A-Za-z_]\w*)\s*=\s*([A-Za-z_][\w:]*)\s*:\s*(\S.*)$", text)
    if not m:
        fail("expected 'enum-table <Lua name> = <C++ scope>: <value>, ...'")
    values = [v.strip() for v in m.group(3).split(",")]
    if not all(IDENT.match(v) for v in values):
        fail("enum-table values are names")
    return EnumTable(name=m.group(1), scope=m.group(2), values=values, line=number)


def strip_comment(line):
    index = line.find("#")
    return line if index < 0 else line[:index].rstrip()


def parse_class(line, module, fail):
    m = re.match(r"class\s+([A-Za-z_]\w*)\s*(?::\s*(\S+))?\s*(?:=\s*(\S+))?\s*$", line.strip())
    if not m:
        fail("expected 'class <Name> [: <Base>] [= <engine class>]'")
    name, base, engine = m.groups()
    if engine is None:
        engine = f"{module.engine_namespace}::{name}"
    if engine.split("::")[-1] != name:
        fail("the class name is the last part of the engine class")
    return Class(name=name, base=base or "", engine=engine,
                 lua_type=f"{module.lua_namespace}.{name}")


def parse_method(text, cls, fail):
    text, flags = split_flags(text, fail)
    kind, after = "instance", False
    if text.startswith("+"):
        after, text = True, text[1:].lstrip()
    head = text.split("(", 1)[0].split()
    if not head:
        fail("a method line needs a name")
    if head[0] in ("static", "new"):
        if head[0] == "static":
            kind = "static"
            head = head[1:]
            text = text.split(None, 1)[1]
        else:
            kind = "new"
    if len(head) != 1:
        fail(f"cannot read the method name in '{text}'")
    name = head[0]
    rest = text[text.index(name) + len(name):].strip()
    if kind == "new":
        if after:
            fail("'new' is registered first")
        lua_name = engine_name = "new"
    elif "=" in name:
        lua_name, engine_name = name.split("=", 1)
    else:
        lua_name = engine_name = name
    for n in (lua_name, engine_name):
        if not IDENT.match(n):
            fail(f"'{n}' is no name")
    signatures = parse_signatures(rest, fail)
    if kind == "new" and any(s.result != "void" or s.operation for s in signatures):
        fail("'new' takes no result or operation")
    method = Method(kind=kind, lua_name=lua_name, engine_name=engine_name,
                    signatures=signatures, after_statics=after)
    for key, value in flags.items():
        if key == "custom" and value is None:
            method.custom = True
        elif key == "count" and value is not None and value.isdigit():
            method.count = int(value)
        elif key == "error-style" and value in ERROR_STYLES:
            method.error_style = value
        else:
            fail(f"unknown flag '{key}'")
    return method


def split_flags(text, fail):
    flags = {}
    if text.endswith("]"):
        start = text.rfind("[")
        if start < 0:
            fail("unbalanced '['")
        for item in text[start + 1:-1].split(","):
            item = item.strip()
            if not item:
                continue
            key, _, value = item.partition("=")
            flags[key.strip()] = value.strip() or None
        text = text[:start].rstrip()
    return text, flags


def parse_signatures(text, fail):
    """'(A, B = 1) => op -> R | ()': each signature takes the nearest result at or after it."""
    signatures = []
    pending = []                 # signatures still waiting for a result
    pos = 0
    while True:
        pos = skip_space(text, pos)
        if pos >= len(text) or text[pos] != "(":
            fail("a signature starts with '('")
        end = matching(text, pos, fail)
        sig = Signature(params=parse_params(text[pos + 1:end], fail))
        pos = skip_space(text, end + 1)
        if text.startswith("=>", pos):
            m = re.compile(r"=>\s*([A-Za-z_][\w:]*)").match(text, pos)
            if not m:
                fail("'=>' names an engine operation")
            sig.operation = m.group(1)
            pos = skip_space(text, m.end())
        pending.append(sig)
        signatures.append(sig)
        if text.startswith("->", pos):
            stop = top_level_find(text, "|", pos + 2)
            result = normalize_type(text[pos + 2:stop])
            if not result:
                fail("'->' names a result type")
            for s in pending:
                s.result = result
            pending = []
            pos = stop
        pos = skip_space(text, pos)
        if pos >= len(text):
            break
        if text[pos] != "|":
            fail(f"unexpected '{text[pos:]}'")
        pos += 1
    for i, sig in enumerate(signatures):
        defaults = [p.default is not None for p in sig.params]
        if defaults != sorted(defaults):
            fail("parameters with defaults come last")
    return signatures


def parse_params(text, fail):
    params = []
    for part in split_top_level(text, ","):
        part = part.strip()
        if not part:
            fail("empty parameter")
        eq = top_level_find(part, "=", 0)
        default = None
        if eq < len(part):
            default = part[eq + 1:].strip()
            part = part[:eq]
            if not default:
                fail("'=' needs a default value")
        params.append(Param(type=normalize_type(part), default=default))
    return params


def normalize_type(text):
    text = " ".join(text.split())
    text = re.sub(r"\s*([*&<>,()])\s*", r"\1", text)
    return text.replace(">>", "> >").replace(",", ", ")


def skip_space(text, pos):
    while pos < len(text) and text[pos].isspace():
        pos += 1
    return pos


def matching(text, pos, fail):
    depth = 0
    for i in range(pos, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    fail("unbalanced '('")


def top_level_find(text, char, pos):
    depth = 0
    for i in range(pos, len(text)):
        c = text[i]
        if c in "(<":
            depth += 1
        elif c in ")>":
            depth -= 1
        elif c == char and depth == 0:
            return i
    return len(text)


def split_top_level(text, char):
    if not text.strip():
        return []
    parts, start = [], 0
    while True:
        i = top_level_find(text, char, start)
        parts.append(text[start:i])
        if i >= len(text):
            return parts
        start = i + 1


def resolve_bases(module):
    """A base is written as a Lua type ("cc.Node") or as the name of a class of
    this module or of an import."""
    for cls in module.classes:
        if not cls.base or "." in cls.base:
            continue
        own = next((c for c in module.classes if c.name == cls.base), None)
        base = own or module.find_class(cls.base)
        if base is None:
            raise DescriptionError(cls.path, cls.line, f"unknown base '{cls.base}'")
        cls.base = base.lua_type


def check_bases(module):
    """Every base of this module is registered before the classes derived from it."""
    seen = set()
    own = {c.lua_type for c in module.classes}
    for cls in module.classes:
        if cls.base in own and cls.base not in seen:
            raise DescriptionError(cls.path, cls.line, f"{cls.lua_type} comes before its base {cls.base}")
        seen.add(cls.lua_type)
