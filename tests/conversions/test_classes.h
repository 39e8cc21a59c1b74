// A small class hierarchy of the tests' own, registered with the binding
// library and the type-name map:
//   cc.Ref <- t.Node <- t.Sprite, t.Node <- t.Layer, cc.Ref <- t.Other;
// TSecretSprite derives from TSprite and has no Lua name; TPlain (with
// virtual functions) and TValue (without) are not reference-counted.
#pragma once

#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "base/Ref.h"
#include "tolua_refid.h"

struct TNode : cc::Ref {
};
struct TSprite : TNode {
};
struct TLayer : TNode {
};
struct TSecretSprite : TSprite {
};
struct TOther : cc::Ref {
};
struct TPlain {
    virtual ~TPlain() = default;
};
struct TPlainChild : TPlain {
};
struct TValue {
    int x = 0;
};

inline void register_test_classes(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "t.Node");
    tolua_usertype(L, "t.Sprite");
    tolua_usertype(L, "t.Layer");
    tolua_usertype(L, "t.Other");
    tolua_usertype(L, "t.Plain");
    tolua_usertype(L, "t.PlainChild");
    tolua_usertype(L, "t.Value");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
    tolua_cclass(L, "Node", "t.Node", "cc.Ref", nullptr);
    tolua_cclass(L, "Sprite", "t.Sprite", "t.Node", nullptr);
    tolua_cclass(L, "Layer", "t.Layer", "t.Node", nullptr);
    tolua_cclass(L, "Other", "t.Other", "cc.Ref", nullptr);
    tolua_cclass(L, "Plain", "t.Plain", "", nullptr);
    tolua_cclass(L, "PlainChild", "t.PlainChild", "t.Plain", nullptr);
    tolua_cclass(L, "Value", "t.Value", "", nullptr);
    tolua_endmodule(L);
    refid_tables_open(L);

    LuaTypeNameMap& names = lua_type_name_map(L);
    names.clear();
    names[typeid(cc::Ref).name()] = "cc.Ref";
    names[typeid(TNode).name()] = "t.Node";
    names[typeid(TSprite).name()] = "t.Sprite";
    names[typeid(TLayer).name()] = "t.Layer";
    names[typeid(TOther).name()] = "t.Other";
    names[typeid(TPlain).name()] = "t.Plain";
    names[typeid(TPlainChild).name()] = "t.PlainChild";
    names[typeid(TValue).name()] = "t.Value";
}
