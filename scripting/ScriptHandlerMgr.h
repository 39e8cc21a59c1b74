// The registry of Lua handlers per engine object: (kind, handler id) pairs
// in registration order; releasing a pair releases its Lua function.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class ScriptHandlerMgr {
public:
    enum class HandlerKind : int {
        NodeHandler = 0,
        MenuTapHandler = 1,
        CallFuncHandler = 2,
        LayerTouchHandler = 4,
        KeypadHandler = 5,
        AccelerometerHandler = 6,
        ControlEventHandler = 7, // + bit i (0 to 8) of the control-event mask
        WebSocketOpenHandler = 16,
        WebSocketMessageHandler,
        WebSocketCloseHandler,
        WebSocketErrorHandler,
        GLNodeDrawHandler = 20,
        ScrollViewScrollHandler = 21,
        ScrollViewZoomHandler,
        TableCellTouchedHandler,
        TableCellHighlightHandler,
        TableCellUnhighlightHandler,
        TableCellWillRecycleHandler,
        TableCellSizeHandler,
        TableCellAtIndexHandler,
        TableCellCountHandler,
        XhrReadyStateHandler = 30,
        AssetsManagerProgressHandler = 31,
        AssetsManagerSuccessHandler,
        AssetsManagerErrorHandler,
        AssetsManagerRecoveredHandler, // a start's recovery of the storage folder is over
        ArmatureEventHandler = 35,
        AccelerationListenerHandler = 36,
        CustomListenerHandler,
        KeyboardPressedHandler,
        KeyboardReleasedHandler,
        TouchBeganHandler = 40,
        TouchMovedHandler,
        TouchEndedHandler,
        TouchCancelledHandler,
        TouchesBeganHandler = 44,
        TouchesMovedHandler,
        TouchesEndedHandler,
        TouchesCancelledHandler,
        MouseDownHandler = 48,
        MouseUpHandler,
        MouseMoveHandler,
        MouseScrollHandler,
        ContactBeginHandler = 53,
        ContactPreSolveHandler,
        ContactPostSolveHandler,
        ContactSeparateHandler,
        FocusHandler = 57,
        SpineEventStartHandler = 64,
        SpineEventInterruptHandler,
        SpineEventEndHandler,
        SpineEventDisposeHandler,
        SpineEventCompleteHandler,
        SpineEventEventHandler,
        CustomHandler = 10000, // first kind allocated per object
    };

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();
    virtual ~ScriptHandlerMgr() = default;

    // Replaces (and releases) the object's pair of that kind; null does nothing.
    void registerScriptHandler(void* object, int handler, HandlerKind kind);
    // Files the handler under a new custom kind of the object (10000 and up).
    HandlerKind registerCustomHandler(void* object, int handler);
    void unregisterScriptHandler(void* object, HandlerKind kind);
    void removeObjectAllHandlers(void* object);
    // The first handler of that kind; 0 when none.
    int findHandler(void* object, HandlerKind kind) const;
    // Forgets every pair without releasing functions.
    void clear() { _handlers.clear(); }

private:
    using Pairs = std::vector<std::pair<HandlerKind, int>>;
    std::map<uintptr_t, Pairs> _handlers;
};

inline ScriptHandlerMgr::HandlerKind operator+(ScriptHandlerMgr::HandlerKind kind, int offset)
{
    return static_cast<ScriptHandlerMgr::HandlerKind>(static_cast<int>(kind) + offset);
}
