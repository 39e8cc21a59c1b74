"""The type table: how each engine type crosses between Lua and C++.

Every type maps to one C++ trait of auto/lua_binding_traits.h (reader with
its type test, pusher). resolve() turns a type as written in a description
into a Conversion naming that trait, given the module's classes, imported
classes, usertypes, enumerations and opaque types.
"""

from dataclasses import dataclass
import re

TRAITS = "bt"            # namespace alias of bindings::traits in generated units
NAMES = "names"          # namespace alias of the module's Lua type names


@dataclass
class Conversion:
    kind: str            # scalar, string, value, object, vector, function, none, void
    trait: str = None    # C++ trait, as generated code names it
    lua_type: str = None # Lua type name of an object
    engine: str = None   # engine class of an object or vector element


def name_symbol(lua_type):
    """C++ name of the constant that holds a Lua type name: cc.Node -> cc_Node."""
    return re.sub(r"\W", "_", lua_type)


def object_trait(engine, lua_type):
    return f"{TRAITS}::Object<{engine}, {NAMES}::{name_symbol(lua_type)}>"


# Numbers and booleans: engine type -> trait template. Readers are those of
# the conversion rules (int32 truncation, 32/16-bit wraps, byte, double).
SCALARS = {
    "bool": "Bool",
    "int": "Int", "short": "Int", "signed char": "Int", "int32_t": "Int", "GLint": "Int",
    "ssize_t": "Int", "long": "Int",
    "unsigned int": "UInt32", "uint32_t": "UInt32", "GLuint": "UInt32", "GLenum": "UInt32",
    "size_t": "UInt32",
    "unsigned short": "UInt16", "uint16_t": "UInt16",
    "unsigned char": "Byte", "uint8_t": "Byte", "GLubyte": "Byte",
    "float": "Number", "double": "Number", "GLfloat": "Number",
}

# Engine values that travel as Lua tables: engine type -> trait.
VALUES = {
    "Vec2": "Vec2", "Vec3": "Vec3", "Vec4": "Vec4", "Quaternion": "Quaternion",
    "Size": "Size", "Rect": "Rect",
    "Color3B": "Color3B", "Color4B": "Color4B", "Color4F": "Color4F",
    "Mat4": "Mat4", "AffineTransform": "AffineTransform", "BlendFunc": "BlendFunc",
    "TTFConfig": "TTFConfig", "FontDefinition": "FontDefinition",
    "Texture2D::TexParams": "TexParams",
    "Value": "Value", "ValueMap": "ValueMap", "ValueMapIntKey": "ValueMapIntKey",
    "ValueVector": "ValueVector",
    "std::vector<std::string>": "StringVector", "std::vector<int>": "IntVector",
    "std::vector<float>": "FloatVector",
    "PhysicsMaterial": "PhysicsMaterial",
    "timeline::AnimationInfo": "AnimationInfo",
    "std::map<std::string, std::string>": "StringMap",
    "MeshVertexAttrib": "MeshVertexAttrib", "NavMeshAgentParam": "NavMeshAgentParam",
    "OffMeshLinkData": "OffMeshLinkData",
}

# Pointers to these values are read and pushed as objects under "cc.<type>",
# a Lua type that no registration declares: only nil passes, nothing is pushed.
VALUE_POINTERS = {"Vec2", "Vec3", "Vec4", "Quaternion", "Mat4"}

STRING = Conversion("string", f"{TRAITS}::String")
CSTRING = Conversion("string", f"{TRAITS}::CString")
FUNCTION = Conversion("function", f"{TRAITS}::Function")
NONE = Conversion("none", f"{TRAITS}::None")
VOID = Conversion("void", f"{TRAITS}::Self")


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
        return FUNCTION
    if pointers == 0:
        if base in SCALARS:
            trait = SCALARS[base]
            return Conversion("scalar", f"{TRAITS}::{trait}" if trait == "Bool" else f"{TRAITS}::{trait}<{base}>")
        if module.is_enum(base):
            bounds = module.enum_range(base)
            if bounds is not None:
                return Conversion("scalar", f"{TRAITS}::Enum<{base}, {bounds[0]}, {bounds[1]}>")
            return Conversion("scalar", f"{TRAITS}::Int<{base}>")
        if base == "std::string":
            return STRING
        if base in VALUES:
            return Conversion("value", f"{TRAITS}::{VALUES[base]}")
        m = re.fullmatch(r"Vector<(.+)\*>", base)
        if m:
            element = module.object_class(m.group(1))
            if element is None:
                raise TypeError_(f"vector of unknown class '{m.group(1)}'")
            return Conversion("vector", f"{TRAITS}::Objects<{element[0]}>", engine=element[0])
        m = re.fullmatch(r"Map<std::string, (.+)\*>", base)
        if m:
            element = module.object_class(m.group(1))
            if element is None:
                raise TypeError_(f"map of unknown class '{m.group(1)}'")
            return Conversion("map", f"{TRAITS}::ObjectMap<{element[0]}>", engine=element[0])
        if module.is_opaque(base):
            return NONE
    elif pointers == 1:
        if base == "char":
            return CSTRING
        element = module.object_class(base)
        if element is None and base in VALUE_POINTERS:
            element = (f"cc::{base}", f"cc.{base}")
        if element is not None:
            engine, lua_type = element
            return Conversion("object", object_trait(engine, lua_type), lua_type, engine)
        if base in ("void", "std::string") or base in SCALARS or base in VALUES or module.is_opaque(base):
            return NONE
    raise TypeError_(f"no conversion known for '{type_text}'")


def result_trait(conversion, module):
    """The trait that pushes a result of this conversion."""
    if conversion.kind in ("none", "function"):
        return f"{TRAITS}::Nil" if module.unconvertible_result == "nil" else f"{TRAITS}::None"
    return conversion.trait
