// Test harness of the binding runtime: a Lua state with a small usertype
// hierarchy of its own registered through the tolua API,
//   t.Base <- t.Node <- t.Sprite   (cc::Ref subclasses, pushed with ids)
//   t.Blob                         (plain struct, owned by Lua, collector)
// a script engine that detaches destroyed objects like the real one, and a
// module `testing` with hooks that only the tests use. Lua test scripts run
// in it through the Lua test harness.
#pragma once

#include "tolua_refid.h"

#include "base/Ref.h"

#include <string>
#include <vector>

namespace tolua_test {

struct TBase : cc::Ref {
    int tag = 0;
};
struct TNode : TBase {
    bool visible = true;
};
struct TSprite : TNode {};
// A class without a lua_type_name_map entry.
struct TUnmapped : TNode {};

struct Blob {
    int value = 0;
};

class ToluaState {
public:
    ToluaState();
    ~ToluaState();
    ToluaState(const ToluaState&) = delete;
    ToluaState& operator=(const ToluaState&) = delete;

    lua_State* L = nullptr;

    // Creates an engine object kept alive until destroy() or the end.
    template <class T>
    T* make()
    {
        T* object = new T;
        _live.push_back(object);
        return object;
    }
    // Destroys an object as the engine does; returns the removal result
    // (1 when the engine was not asked).
    int destroy(cc::Ref* object);

    static ToluaState* of(lua_State* L);
    size_t liveCount() const { return _live.size(); }

    int lastRemoveResult = 1;
    int blobsCollected = 0;

private:
    std::vector<cc::Ref*> _live;
};

} // namespace tolua_test
