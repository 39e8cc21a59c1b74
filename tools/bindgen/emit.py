"""Emitters: one per output kind (header, module registration, binding units).

Each emitter returns the file's text as one string. Bodies are thin and
uniform: receiver check, count and signature dispatch, calls into the
hand-written helpers of auto/lua_binding_support.h.
"""

import typetable

INSTANCE_FORM = "bindings::kWrongCountInstance"
STATIC_FORM = "bindings::kWrongCountStatic"
BARE_FORM = "bindings::kWrongCountBare"


def stamp(description):
    return f"// generated from {description}; do not edit\n"


def output_names(module):
    base = f"lua_{module.name}_auto"
    names = [f"{base}.hpp", f"{base}_module.cpp"]
    names += [f"{base}_{i}.cpp" for i in range(1, module.units + 1)]
    return names


def emit_all(module, description):
    names = output_names(module)
    files = {names[0]: header(module, description),
             names[1]: registration_unit(module, description, names[0])}
    for i, pairs in enumerate(split_units(module), 1):
        files[names[1 + i]] = binding_unit(module, description, names[0], pairs)
    return files


def split_units(module):
    """(class, method) pairs in registration order, cut into units of equal size."""
    pairs = [(c, m) for c in module.classes for m in generated_methods(c)]
    size = -(-len(pairs) // module.units) if pairs else 0
    return [pairs[i * size:(i + 1) * size] for i in range(module.units)]


def generated_methods(cls):
    return [m for m in cls.methods if not m.custom]


# ---------------------------------------------------------------- header

def header(module, description):
    lines = [stamp(description), "#pragma once", "", "struct lua_State;", ""]
    lines.append(f"int {module.register}(lua_State* L);")
    for cls in module.classes:
        lines.append("")
        lines.append(f"int {module.class_register_name(cls)}(lua_State* L);")
        for method in cls.registration_order():
            lines.append(f"int {module.binding_name(cls, method)}(lua_State* L);")
    return "\n".join(lines) + "\n"


def prologue(module, description, header_name):
    lines = [stamp(description)]
    lines.append(f'#include "{header_name}"')
    lines.append('#include "lua_binding_support.h"')
    for include in module.includes:
        lines.append(f"#include {include}")
    lines.append("")
    lines.append("using namespace cc;")
    if module.engine_namespace != "cc":
        lines.append(f"using namespace {module.engine_namespace};")
    lines.append("")
    return lines


# ---------------------------------------------------------------- registrations

def registration_unit(module, description, header_name):
    lines = prologue(module, description, header_name)
    for cls in module.classes:
        lines += class_registration(module, cls)
    lines.append(f"int {module.register}(lua_State* L)")
    lines.append("{")
    lines.append("    bindings::StackCheck check(L, 0);")
    lines.append("    tolua_open(L);")
    if module.table == "create":
        lines.append(f'    tolua_module(L, "{module.lua_namespace}", 0);')
    lines.append(f'    tolua_beginmodule(L, "{module.lua_namespace}");')
    for cls in module.classes:
        lines.append(f"    {module.class_register_name(cls)}(L);")
    lines.append("    tolua_endmodule(L);")
    lines.append("    return 1;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def class_registration(module, cls):
    lines = [f"int {module.class_register_name(cls)}(lua_State* L)", "{"]
    methods = cls.registration_order()
    lines.append("    static const luaL_Reg methods[] = {")
    for method in methods:
        lines.append(f'        {{"{method.lua_name}", {module.binding_name(cls, method)}}},')
    lines.append("        {nullptr, nullptr},")
    lines.append("    };")
    has_new = any(m.kind == "new" for m in methods)
    collector = f"bindings::collector_for<{cls.engine}>()" if has_new else "nullptr"
    lines.append(f'    return bindings::register_class(L, "{cls.name}", "{cls.lua_type}", "{cls.base}",')
    lines.append(f"                                    typeid({cls.engine}).name(), methods, {collector});")
    lines.append("}")
    lines.append("")
    return lines


# ---------------------------------------------------------------- bindings

def binding_unit(module, description, header_name, pairs):
    lines = prologue(module, description, header_name)
    for cls, method in pairs:
        try:
            lines += binding(module, cls, method)
        except typetable.TypeError_ as error:
            raise typetable.TypeError_(f"line {method.line}: {cls.lua_type}:{method.lua_name}: {error}")
        lines.append("")
    return "\n".join(lines) + "\n"


def binding(module, cls, method):
    name = module.binding_name(cls, method)
    message = module.message_name(cls, method)
    several = len(method.signatures) > 1
    if method.kind == "instance":
        form = INSTANCE_FORM
    elif method.kind == "new":
        form = INSTANCE_FORM
    else:
        form = BARE_FORM if several else STATIC_FORM
    last = method.signatures[-1]
    expected = method.count if method.count is not None else \
        (last.min_count() if several else method.signatures[0].min_count())

    body = [f"int {name}(lua_State* L)", "{"]
    if method.kind == "instance":
        body.append(f'    auto* self = bindings::checked_self<{cls.engine}>(L, "{cls.lua_type}", "{message}");')
    body.append("    const int argc = lua_gettop(L) - 1;")
    for sig in method.signatures:
        for count in sig.counts():
            body += attempt(module, cls, method, sig, count, message, name, several)
    body.append(f'    return bindings::wrong_count(L, {form}, "{message}", argc, {expected});')
    body.append("}")
    return body


def attempt(module, cls, method, sig, count, message, name, several):
    """One accepted count of one signature: read, call, push."""
    convs = [typetable.resolve(p.type, module) for p in sig.params[:count]]
    result = typetable.resolve(sig.result, module)
    out = [f"    if (argc == {count}) {{"]
    reads = []
    for i, conv in enumerate(convs):
        var = f"arg{i}"
        if conv.kind not in ("function", "none"):
            out.append(f"        {conv.local} {var}{{}};")
        reads.append(conv.read(i + 2, var, message))
    blocked = next((i for i, conv in enumerate(convs) if conv.kind == "none"), None)
    if blocked is not None:
        # A parameter without conversion fails after the readers before it have run.
        before = [r for r in reads[:blocked] if r != "true"]
        if before:
            out.append(f"        (void)({(' && ' if several else ' & ').join(before)});")
        if not several:
            out.append(f'        return bindings::invalid_arguments(L, "{name}");')
        out.append("    }")
        return out
    args = [conv.argument(f"arg{i}") for i, conv in enumerate(convs)]
    args += [p.default for p in sig.params[count:]]
    call = call_expression(cls, method, sig, args)
    inner = "        "
    if several:
        test = " && ".join(r for r in reads if r != "true")
        if test:
            out.append(f"        if ({test}) {{")
            inner = "            "
    else:
        checked = [r for r in reads if r != "true"]
        if checked:
            out.append("        bool ok = true;")
            for r in checked:
                out.append(f"        ok &= {r};")
            out.append(f'        if (!ok) return bindings::invalid_arguments(L, "{name}");')
    out += [inner + s for s in finish(method, cls, call, result)]
    if inner != "        ":
        out.append("        }")
    out.append("    }")
    return out


def call_expression(cls, method, sig, args):
    joined = ", ".join(args)
    if method.kind == "new":
        return f"new {cls.engine}({joined})"
    operation = sig.operation or method.engine_name
    if method.kind == "static":
        if "::" not in operation:
            operation = f"{cls.engine}::{operation}"
        return f"{operation}({joined})"
    return f"self->{operation}({joined})"


def finish(method, cls, call, result):
    if method.kind == "new":
        return [f'return bindings::push_new(L, {call}, "{cls.lua_type}");']
    if result.kind == "void":
        return [f"{call};", "lua_settop(L, 1);", "return 1;"]
    push = result.push("result")
    if not push:
        return [f"{call};  // the result has no Lua form: the stack top is returned", "return 1;"]
    return [f"auto&& result = {call};", push, "return 1;"]
