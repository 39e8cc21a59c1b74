"""The type table: how each engine type crosses between Lua and C++.

One entry per engine type names the reader of an argument and the pusher
of a result (the conversion helpers of the scripting core). resolve()
turns a type as written in a description into a Conversion, given the
module's classes, usertypes, enumerations and opaque types.
"""

from dataclasses import dataclass
import re


@dataclass
class Conversion:
    kind: str            # scalar, string, cstring, value, object, vector, function, none, void
    local: str = None    # C++ type of the argument's local variable
    reader: str = None   # conversion function or template instance
    pusher: str = None
    lua_type: str = None # Lua type name of an object or vector element

    def read(self, index, var, message):
        """C++ expression: read argument `index` into `var`; true on success."""
        if self.kind in ("scalar", "string", "cstring", "value") and self.reader:
            return f'bindings::read_arg(L, {index}, &{var}, "{message}", {self.reader})'
        if self.kind == "object":
            return f'{self.reader}(L, {index}, "{self.lua_type}", &{var}, "{message}")'
        if self.kind == "vector":
            return f'{self.reader}(L, {index}, &{var}, "{message}")'
        if self.kind == "function":
            return "true"
        return "false"   # no conversion: the signature never succeeds

    def argument(self, var):
        """C++ expression passing the local to the engine."""
        if self.kind == "cstring":
            return f"{var}.c_str()"
        if self.kind == "function":
            return "{}"  # an empty callable
        return var

    def push(self, value):
        """C++ statement pushing a result; empty when the type has no Lua form."""
        if self.kind == "object":
            return f'{self.pusher}(L, "{self.lua_type}", {value});'
        if self.pusher:
            return f"{self.pusher}(L, {value});"
        return ""


# Scalars: engine type -> reader. All push as numbers, bool as boolean.
SCALARS = {
    "bool": "read_lua_bool",
    "int": "read_lua_int32",
    "short": "read_lua_int32",
    "signed char": "read_lua_int32",
    "int32_t": "read_lua_int32",
    "GLint": "read_lua_int32",
    "unsigned int": "read_lua_uint32",
    "uint32_t": "read_lua_uint32",
    "GLuint": "read_lua_uint32",
    "GLenum": "read_lua_uint32",
    "size_t": "read_lua_size_t",
    "ssize_t": "read_lua_ssize",
    "long": "read_lua_ssize",
    "unsigned short": "read_lua_uint16",
    "uint16_t": "read_lua_uint16",
    "unsigned char": "read_lua_uint8_as_uint16",
    "uint8_t": "read_lua_uint8_as_uint16",
    "GLubyte": "read_lua_uint8_as_uint16",
    "float": "read_lua_number",
    "double": "read_lua_number",
    "GLfloat": "read_lua_number",
}

# Engine values that travel as Lua tables: type -> (reader, pusher).
VALUES = {
    "Vec2": ("read_lua_vec2", "push_lua_vec2"),
    "Vec3": ("read_lua_vec3", "push_lua_vec3"),
    "Vec4": ("read_lua_vec4", "push_lua_vec4"),
    "Quaternion": ("read_lua_quaternion", "push_lua_quaternion"),
    "Size": ("read_lua_size", "push_lua_size"),
    "Rect": ("read_lua_rect", "push_lua_rect"),
    "Color3B": ("read_lua_color3b", "push_lua_color3b"),
    "Color4B": ("read_lua_color4b", "push_lua_color4b"),
    "Color4F": ("read_lua_color4f", "push_lua_color4f"),
    "Mat4": ("read_lua_mat4", "push_lua_mat4"),
    "AffineTransform": ("read_lua_affine_transform", "push_lua_affine_transform"),
    "BlendFunc": ("read_lua_blend_func", "push_lua_blend_func"),
    "TTFConfig": ("read_lua_ttf_config", "push_lua_ttf_config"),
    "FontDefinition": ("read_lua_font_definition", "push_lua_font_definition"),
    "Texture2D::TexParams": ("read_lua_tex_params", "push_lua_tex_params"),
    "Value": ("read_lua_value", "push_lua_value"),
    "ValueMap": ("read_lua_value_map", "push_lua_value_map"),
    "ValueMapIntKey": ("read_lua_value_map_int_key", "push_lua_value_map_int_key"),
    "ValueVector": ("read_lua_value_vector", "push_lua_value_vector"),
    "std::vector<std::string>": ("read_lua_string_vector", "push_lua_string_vector"),
    "std::vector<int>": ("read_lua_int_vector", "push_lua_int_vector"),
    "std::vector<float>": ("read_lua_float_vector", "push_lua_float_vector"),
}

# Pointers to these values are read and pushed as objects under "cc.<type>",
# a Lua type that no registration declares: only nil passes, nothing is pushed.
VALUE_POINTERS = {"Vec2", "Vec3", "Vec4", "Quaternion", "Mat4"}

STRING = Conversion("string", "std::string", "read_lua_string", "bindings::push_string")
CSTRING = Conversion("cstring", "std::string", "read_lua_string", "tolua_pushstring")
VOID = Conversion("void")


class TypeError_(Exception):
    pass


def strip(type_text):
    """Split 'const Node*&' into ('Node', pointer depth, reference)."""
    t = type_text.strip()
    reference = t.endswith("&")
    t = t.rstrip("&").strip()
    if t.endswith("const"):
        t = t[:-5].strip()
    pointers = 0
    while t.endswith("*"):
        pointers += 1
        t = t[:-1].strip()
        if t.endswith("const"):
            t = t[:-5].strip()
    if t.startswith("const "):
        t = t[6:].strip()
    return t, pointers, reference


def resolve(type_text, module):
    if type_text == "void":
        return VOID
    base, pointers, _ = strip(type_text)
    if base.startswith("std::function<"):
        return Conversion("function")
    if pointers == 0:
        if base in SCALARS:
            return Conversion("scalar", base, SCALARS[base],
                              "tolua_pushboolean" if base == "bool" else "bindings::push_number")
        if base in module.enums:
            return Conversion("scalar", base, "read_lua_int32", "bindings::push_number")
        if base == "std::string":
            return STRING
        if base in VALUES:
            reader, pusher = VALUES[base]
            return Conversion("value", base, reader, pusher)
        m = re.fullmatch(r"Vector<(.+)\*>", base)
        if m:
            element = object_class(m.group(1), module)
            if element is None:
                raise TypeError_(f"vector of unknown class '{m.group(1)}'")
            engine, lua_type = element
            return Conversion("vector", f"cc::Vector<{engine}*>", f"read_lua_vector<{engine}>",
                              f"push_lua_vector<{engine}>", lua_type)
        if base in module.opaque:
            return Conversion("none", base)
    elif pointers == 1:
        if base == "char":
            return CSTRING
        element = object_class(base, module)
        if element is not None:
            engine, lua_type = element
            return Conversion("object", f"{engine}*", f"read_lua_object<{engine}>",
                              f"bindings::push_object<{engine}>", lua_type)
        if base in VALUE_POINTERS:
            engine = f"cc::{base}"
            return Conversion("object", f"{engine}*", f"read_lua_object<{engine}>",
                              f"bindings::push_object<{engine}>", f"cc.{base}")
        if base == "void" or base in SCALARS or base in VALUES or base in module.opaque:
            return Conversion("none", type_text)
    raise TypeError_(f"no conversion known for '{type_text}'")


def object_class(name, module):
    """(engine class, Lua type name) of a class of this module or a declared usertype."""
    for cls in module.classes:
        if name in (cls.name, cls.engine, strip_namespace(cls.engine, module)):
            return cls.engine, cls.lua_type
    if name in module.usertypes:
        qualified = name if "::" in name and name.startswith(module.engine_namespace + "::") \
            else f"{module.engine_namespace}::{name}"
        return qualified, module.usertypes[name]
    return None


def strip_namespace(engine, module):
    prefix = module.engine_namespace + "::"
    return engine[len(prefix):] if engine.startswith(prefix) else engine
