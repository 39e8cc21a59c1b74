// What bridges hand to LuaEngine::dispatchHandlerKindEvent and
// dispatchTableDataSourceEvent: the source object and a kind-specific
// payload. The payload of a handler kind is the bridge's own record: the
// bridge files, for its kinds, the function that pushes that record's
// arguments (registerHandlerKinds), so the core reads no bridge's record.
#pragma once

#include <sys/types.h>

#include "ScriptHandlerMgr.h"

namespace cc {
class Ref;
} // namespace cc

class LuaStack;

// Source object (listener, view, manager...) and the payload of its kind.
struct HandlerKindEventRecord {
    cc::Ref* source;
    void* payload;
};

// 27-29 table data source: the cell index.
struct TableDataSourcePayload {
    const ssize_t* index;
};

// Pushes the arguments of one call of a handler of the kind, read from the
// payload that the bridge made, and gives their count; -1 when the payload
// holds too little to call the handler (nothing is called).
using HandlerKindPusher = int (*)(LuaStack& stack, int kind, cc::Ref* source, void* payload);

// What the dispatch of a kind gives: the handler's answer, or always 0.
enum class HandlerKindAnswer { Handler, Zero };

// Files the pusher of the kinds first..last (a bridge files its own kinds
// when its module registers; filing them again replaces them).
void registerHandlerKinds(ScriptHandlerMgr::HandlerKind first, ScriptHandlerMgr::HandlerKind last,
                          HandlerKindPusher pusher, HandlerKindAnswer answer = HandlerKindAnswer::Handler);
