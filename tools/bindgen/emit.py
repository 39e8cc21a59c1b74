"""Emitters: one per output kind (header, module registration, binding
units).

Each emitter returns the file's text as one string. A binding is a receiver
check, one line per accepted count of each signature (a call template of
auto/lua_binding_traits.h with the traits of its parameters and result and a
lambda calling the engine) and the wrong-count text.
"""

import zlib

import typetable
from typetable import NAMES, TRAITS, name_symbol

FORMS = {"instance": "bindings::kWrongCountInstance",
         "static": "bindings::kWrongCountStatic",
         "bare": "bindings::kWrongCountBare"}


def stamp(description):
    return f"// generated from {description}; do not edit\n"


def base_name(module):
    return f"lua_{module.name}_auto"


def output_names(module):
    base = base_name(module)
    names = [f"{base}.hpp", f"{base}_module.cpp"]
    names += [f"{base}_{i}.cpp" for i in range(1, module.units + 1)]
    return names


def emit_all(module, description):
    names = output_names(module)
    files = {names[0]: header(module, description),
             names[1]: registration_unit(module, description, names[0])}
    for i, classes in enumerate(split_units(module), 1):
        files[names[1 + i]] = binding_unit(module, description, classes)
    return files


def unit_of(cls, units):
    """The unit (0-based) of a class: a hash of its name, so that a class
    stays in its unit whatever is added or removed elsewhere."""
    return zlib.crc32(cls.name.encode("utf-8")) % units


def split_units(module):
    """The module's classes in registration order, each in the unit of its name."""
    units = [[] for _ in range(module.units)]
    for cls in module.classes:
        units[unit_of(cls, module.units)].append(cls)
    return units


def generated_methods(cls):
    return [m for m in cls.methods if not m.custom]


def custom_methods(cls):
    return [m for m in cls.registration_order() if m.custom]


# ---------------------------------------------------------------- headers

def header(module, description):
    """The registrations and the hand-written bodies. Generated bindings are
    declared where they are registered, so adding one leaves this file (and
    what includes it) alone."""
    lines = [stamp(description), "#pragma once", "", "struct lua_State;", ""]
    lines.append(f"int {module.register}(lua_State* L);")
    for cls in module.classes:
        lines.append("")
        lines.append(f"int {module.class_register_name(cls)}(lua_State* L);")
        for method in custom_methods(cls):
            lines.append(f"int {module.binding_name(cls, method)}(lua_State* L);")
    return "\n".join(lines) + "\n"


def prologue(module, description, own_headers, includes):
    lines = [stamp(description)]
    lines += [f'#include "{name}"' for name in own_headers]
    lines.append('#include "lua_binding_traits.h"')
    lines += [f"#include {include}" for include in includes]
    lines.append("")
    lines.append("using namespace cc;")
    if module.engine_namespace != "cc":
        lines.append(f"using namespace {module.engine_namespace};")
    lines.append("")
    return lines


def unique(items):
    return list(dict.fromkeys(items))


def module_includes(module):
    """Every file's headers, then those of every class of the module."""
    return unique(module.includes + [h for c in module.classes for h in c.includes])


# ---------------------------------------------------------------- registrations

def registration_unit(module, description, header_name):
    """The module registration: classes (registered by their units),
    constants and enumeration tables in order."""
    lines = prologue(module, description, [header_name], module_includes(module))
    lines.append(f"int {module.register}(lua_State* L)")
    lines.append("{")
    lines.append("    bindings::StackCheck check(L, 0);")
    lines.append("    tolua_open(L);")
    if module.table == "create":
        lines.append(f'    tolua_module(L, "{module.lua_namespace}", 0);')
    lines.append(f'    tolua_beginmodule(L, "{module.lua_namespace}");')
    for item in module.registrations:
        lines += registration_step(module, item)
    lines.append("    tolua_endmodule(L);")
    lines.append("    return 1;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def registration_step(module, item):
    if hasattr(item, "methods"):
        return [f"    {module.class_register_name(item)}(L);"]
    if hasattr(item, "scope"):
        out = [f'    tolua_module(L, "{item.name}", 0);', f'    tolua_beginmodule(L, "{item.name}");']
        out += [f'    tolua_constant(L, "{v}", static_cast<lua_Number>({item.scope}::{v}));'
                for v in item.values]
        return out + ["    tolua_endmodule(L);"]
    return [f'    tolua_constant(L, "{item.name}", static_cast<lua_Number>({item.value}));']


def class_registration(module, cls):
    name = module.class_register_name(cls)
    methods = cls.registration_order()
    has_new = any(m.kind == "new" for m in methods)
    collector = f"bindings::collector_for<{cls.engine}>()" if has_new else "nullptr"
    call = (f'bindings::register_class(L, "{cls.name}", "{cls.lua_type}", "{cls.base}", '
            f'typeid({cls.engine}).name(), {"methods" if methods else "nullptr"}, {collector}, '
            f'bindings::instance_test_for<{cls.engine}>())')
    if not methods:
        return [f"int {name}(lua_State* L) {{ return {call}; }}", ""]
    lines = [f"int {name}(lua_State* L)", "{", "    static const luaL_Reg methods[] = {"]
    for method in methods:
        function = module.binding_name(cls, method)
        # A hand-written body is guarded: its C++ exceptions become Lua errors.
        if method.custom:
            function = f"bindings::guarded<{function}>"
        lines.append(f'        {{"{method.lua_name}", {function}}},')
    lines += ["        {nullptr, nullptr},", "    };", f"    return {call};", "}", ""]
    return lines


# ---------------------------------------------------------------- bindings

class Binding:
    """One generated binding: its lines, the Lua type names and the engine
    classes it uses."""

    def __init__(self, lines, lua_types, classes):
        self.lines = lines
        self.lua_types = lua_types
        self.classes = classes


def bindings_of(module, pairs):
    out = []
    for cls, method in pairs:
        try:
            out.append(binding(module, cls, method))
        except typetable.TypeError_ as error:
            raise typetable.TypeError_(f"{method.path or module.path}:{method.line}: {cls.lua_type}:{method.lua_name}: {error}")
    return out


def binding_unit(module, description, classes):
    """The bindings and registrations of one unit's classes. It includes the
    headers of the classes it names, not the module header, so a declaration
    added elsewhere does not recompile it."""
    unit = bindings_of(module, [(c, m) for c in classes for m in generated_methods(c)])
    used = unique([c.name for c in classes] + [c for b in unit for c in b.classes])
    includes = unique(module.includes + [h for c in used for h in module.headers_of(c)])
    lines = prologue(module, description, [], includes)
    lines.append(f"namespace {TRAITS} = bindings::traits;")
    lines.append("")
    lines.append("namespace {")
    lines.append(f"namespace {NAMES} {{")
    lines.append("// The Lua type names that object traits carry.")
    lua_types = sorted({t for b in unit for t in b.lua_types})
    lines += [f'constexpr char {name_symbol(t)}[] = "{t}";' for t in lua_types]
    lines.append("}")
    lines.append("}")
    lines.append("")
    bindings = iter(unit)
    for cls in classes:
        for _ in generated_methods(cls):
            lines += next(bindings).lines
            lines.append("")
        lines += [f"int {module.binding_name(cls, m)}(lua_State* L);  // hand-written" for m in custom_methods(cls)]
        lines += class_registration(module, cls)
    return "\n".join(lines) + "\n"


def wrong_count_form(module, method):
    style = method.error_style or module.error_style
    if style == "static" or method.kind == "static":
        return FORMS["bare" if len(method.signatures) > 1 and style != "static" else "static"]
    return FORMS["instance"]


def binding(module, cls, method):
    name = module.binding_name(cls, method)
    message = module.message_name(cls, method)
    several = len(method.signatures) > 1
    last = method.signatures[-1]
    expected = method.count if method.count is not None else last.min_count()
    uses = Uses(module, cls)

    body = [f"int {name}(lua_State* L)", "{"]
    if method.kind == "instance":
        uses.lua_types.append(cls.lua_type)
        body.append(f'    auto* self = bindings::checked_self<{cls.engine}, {NAMES}::{name_symbol(cls.lua_type)}>'
                    f'(L, "{message}");')
    body.append("    const int argc = lua_gettop(L) - 1;")
    quiet = (method.error_style or module.error_style) == "legacy"
    if quiet:
        counts = [c for sig in method.signatures for c in sig.counts()]
        if len(counts) != len(set(counts)):
            raise typetable.TypeError_("the legacy style selects a signature by its count alone")
    for sig in method.signatures:
        for count in sig.counts():
            body += attempt(module, cls, method, sig, count, name, several and not quiet, uses, quiet)
    body.append(f'    return bindings::wrong_count(L, {wrong_count_form(module, method)}, "{message}", argc, {expected});')
    body.append("}")
    if method.kind == "instance" and not any("self" in line for line in body[3:]):
        # Every signature stops at a parameter without conversion: the
        # receiver is checked but never used.
        body[2] = body[2].replace("    auto* self = ", "    ", 1)
    return Binding(body, uses.lua_types, uses.classes)


class Uses:
    """Collects the Lua type names and engine classes a binding names."""

    def __init__(self, module, cls):
        self.module = module
        self.lua_types = []
        self.classes = [cls.name]

    def add(self, conversion, type_text):
        if conversion.lua_type:
            self.lua_types.append(conversion.lua_type)
        base = typetable.strip(type_text)[0]
        element = base[len("Vector<"):-2] if base.startswith("Vector<") else base
        if self.module.object_class(element) is not None:
            self.classes.append(element)
        return conversion


def attempt(module, cls, method, sig, count, name, several, uses, quiet=False):
    """One accepted count of one signature: a call template with its traits.
    Quiet (legacy style): a failing reader ends the call without a value."""
    convs = [uses.add(typetable.resolve(p.type, module), p.type) for p in sig.params[:count]]
    blocked = next((i for i, c in enumerate(convs) if c.kind == "none"), None)
    if method.kind == "new":
        uses.lua_types.append(cls.lua_type)
        result = f"{TRAITS}::New<{cls.engine}, {NAMES}::{name_symbol(cls.lua_type)}>"
    else:
        result = typetable.result_trait(uses.add(typetable.resolve(sig.result, module), sig.result), module)
        if module.error_style == "legacy" and result == f"{TRAITS}::Self":
            # The legacy convention: an operation without result returns no value.
            result = f"{TRAITS}::Nothing"
    if blocked is not None:
        # No conversion: the readers before it run, the engine is never called.
        traits = [c.trait for c in convs[:blocked + 1]]
        function = "nullptr"
    else:
        traits = [c.trait for c in convs]
        function = engine_lambda(cls, method, sig, count)
    template = ", ".join([result] + traits)
    if quiet:
        return [f"    if (argc == {count})",
                f"        return bindings::call_quiet<{template}>(L, {function});"]
    if several:
        return [f"    if (argc == {count} && bindings::call_first<{template}>(L, {function}))",
                f"        return {0 if result.endswith('::Nothing') else 1};"]
    return [f"    if (argc == {count})",
            f'        return bindings::call_all<{template}>(L, "{name}", {function});']


def engine_lambda(cls, method, sig, count):
    params = [f"a{i}" for i in range(count)]
    # A callable argument (always empty) takes the parameter's own type, so
    # that overloads taking other callables stay apart.
    bases = [typetable.strip(p.type)[0] for p in sig.params[:count]]
    args = [f"{base}({a})" if base.startswith("std::function<") else a for a, base in zip(params, bases)]
    args += [p.default for p in sig.params[count:]]
    joined = ", ".join(args)
    if method.kind == "new":
        call = f"new {cls.engine}({joined})"
    else:
        operation = sig.operation or method.engine_name
        if method.kind == "static":
            call = f"{operation if '::' in operation else cls.engine + '::' + operation}({joined})"
        else:
            call = f"self->{operation}({joined})"
    capture = "[self]" if method.kind == "instance" else "[]"
    declared = ", ".join(f"auto&& {p}" for p in params)
    # A reference result stays a reference: no copy of a string or table value.
    returns = " -> decltype(auto)" if sig.result.endswith("&") and method.kind != "new" else ""
    return f"{capture}({declared}){returns} {{ return {call}; }}"
