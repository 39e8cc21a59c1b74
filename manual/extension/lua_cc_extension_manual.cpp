// Bridges and handler functions of the extension classes. Every handler is
// filed in ScriptHandlerMgr under its view, control or delegate and leaves
// with it; the bridges hold no handler and look it up at each call.
#include "lua_cc_extension_manual.h"
#include "lua_cc_extension_events.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "LuaNumberRules.h"
#include "LuaEngine.h"
#include "LuaEventRecords.h"
#include "LuaHandlerRef.h"
#include "LuaStack.h"
#include "LuaStructConversions.h"
#include "ScriptHandlerMgr.h"
#include "base/ScriptSupport.h"
#include "deprecated/Dictionary.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/Control.h"
#include "extension/ParticleSystem3D.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

using cc::extension::AssetsManager;
using cc::extension::AssetsManagerEx;
using cc::extension::Control;
using cc::extension::EventAssetsManagerEx;
using cc::extension::EventListenerAssetsManagerEx;
using cc::extension::ScrollView;
using cc::extension::TableView;
using cc::extension::TableViewCell;

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// Handler kinds the scroll, table and updater functions offset from, and
// the largest offset each accepts.
constexpr int kScrollKinds = 21;
// The scroll view accepts offsets 0 and 1, which become kinds 21 and 22.
constexpr int kLastScrollOffset = 1; // scroll, zoom
// Offset 8 gives kind 29. Kinds 21 to 26 are events, while the size, cell and count questions of
// the data source are filed through the same table view method, so its range is wider than the
// scroll view's.
constexpr int kLastTableOffset = 8;  // ... cell touched to number of cells
constexpr int kUpdaterKinds = 31;
constexpr int kLastUpdaterOffset = 3; // progress, success, error, recovery over
// The arguments follow the order name, offset, last, base, as fileHandler passes them.
const char kUnknownKind[] =
    "%s: kind %d is not one of this method's kinds 0 to %d (the handler-kind table's numbers less %d): the "
    "function is not filed";
// Bits 0 to 8 of a control event mask are known, so the full mask is 511. Bit n is filed as kind
// ControlEventHandler + n.
constexpr int kControlEventBits = 9;

// Keys of the two bridges in the view's dictionary. Storing a new bridge under the same key
// replaces the old one there, so the dictionary holds at most one of each.
const char* const kDataSourceKey = "TableViewDataSource";
const char* const kDelegateKey = "TableViewDelegate";

ScriptHandlerMgr* handlers() { return ScriptHandlerMgr::getInstance(); }
LuaEngine* engine() { return LuaEngine::getInstance(); }

// Index 1 is the object, or the class table for create, so it is not counted and the script's own
// arguments start at index 2.
int argCount(lua_State* L) { return lua_gettop(L) - 1; }

// The object at index 1 (refused unless it is a T) once the count of
// arguments is the expected one (else the form's error with countName).
template <class T>
T* counted_self(lua_State* L, const char* type, const char* name, const char* form, const char* countName, int expected)
{
    // The object is checked before the count, so a call on a wrong object is reported as that even
    // when the count is wrong too.
    T* self = bindings::checked_self<T>(L, type, name);
    const int argc = argCount(L);
    // The return value is dropped here, so callers rely on wrong_count raising a Lua error: they
    // read their arguments without checking the count again.
    if (argc != expected)
        bindings::wrong_count(L, form, countName, argc, expected);
    return self;
}

// Files the function at index 2 under (object, kind), or releases it at
// once when the kind's offset is outside 0..last: nothing would call it. The
// first such offset a method is given is logged, as a script that passes the
// handler-kind table's number (base + offset) would otherwise never learn it.
void fileHandler(lua_State* L, cc::Ref* object, int base, int last, const char* name, bool& logged)
{
    // The reference on the function is taken before the offset is known to be good, so the
    // refusing branch below has to give it back or the function would stay referenced.
    const int handler = refid_ref_function(L, 2);
    // A value that is not a number reads as offset 0 and so files under the base kind.
    const int offset = lua_number_to_int(tolua_tonumber(L, 3, 0));
    // For a table view, offset 2 passes and becomes kind 23. The number 23 itself is above 8 and
    // is refused.
    if (offset < 0 || offset > last) {
        if (handler)
            engine()->releaseHandler(handler);
        // The flag is a static of the calling method, so the message appears once per method for
        // the whole run, not once per view.
        if (!logged) {
            logged = true;
            cc::log(kUnknownKind, name, offset, last, base);
        }
        return;
    }
    // The object is passed as a Ref pointer, and that pointer with the kind is the key the bridges
    // look up later.
    handlers()->registerScriptHandler(object, handler, static_cast<Kind>(base + offset));
}

// Counterpart of fileHandler for the same base and range. The offset is at index 2 because no
// function precedes it, and one outside the range is ignored without a log line.
void dropHandler(lua_State* L, cc::Ref* object, int base, int last)
{
    const int offset = lua_number_to_int(tolua_tonumber(L, 2, 0));
    if (offset >= 0 && offset <= last)
        handlers()->unregisterScriptHandler(object, static_cast<Kind>(base + offset));
}

// Bridges -------------------------------------------------------------------

class LUA_TableViewDataSource : public cc::Ref, public cc::extension::TableViewDataSource {
public:
    // Answers the table's question by calling the view's size handler with the index. The handler
    // is looked up on every call, so one filed after the view was created takes effect at the next
    // question.
    cc::Size cellSizeForIndex(TableView* table, ssize_t idx) override
    {
        // Converted to Ref first, because the handlers were filed under the Ref pointer of the
        // view.
        cc::Ref* view = table;
        if (!table || !handlers()->findHandler(view, Kind::TableCellSizeHandler))
            return cc::Size::ZERO;
        // Both start at 0, so the answer is a zero size if the reader is never run.
        float width = 0, height = 0;
        // The last value returned is the height, the one before the width;
        // a single number is the height (the call pads it with nil).
        const LuaResultReader reader = [&](lua_State* L, int) {
            // With "return 100, 60" the width is 100 and the height 60. With "return 60" the top
            // is nil, so the height is 60 and the width stays 0. With no result both are nil and
            // the other branch reads two zeros.
            if (lua_isnil(L, -1) && !lua_isnil(L, -2)) {
                height = static_cast<float>(tolua_tonumber(L, -2, 0));
            } else {
                height = static_cast<float>(tolua_tonumber(L, -1, 0));
                width = static_cast<float>(tolua_tonumber(L, -2, 0));
            }
            // The reader removes the two results that ask requested. The number popped must stay
            // equal to that request, or the Lua stack drifts with each call.
            lua_pop(L, 2);
        };
        // The address of the parameter and the reader's references to locals are valid only during
        // this call, so the dispatch has to finish before it returns.
        ask(view, Kind::TableCellSizeHandler, &idx, 2, reader);
        return cc::Size(width, height);
    }

    // Only a cc.TableViewCell (or a derived class) is taken as a cell.
    TableViewCell* cellAtIndex(TableView* table, ssize_t idx) override
    {
        cc::Ref* view = table;
        if (!table || !handlers()->findHandler(view, Kind::TableCellAtIndexHandler))
            return nullptr;
        // Stays null when the handler returns nil or an object of another class, and the table
        // then gets no cell for the index.
        TableViewCell* cell = nullptr;
        const LuaResultReader reader = [&](lua_State* L, int) {
            tolua_Error error;
            // The type is tested before the cast because the cast starts from an untyped pointer
            // and could not notice a wrong class by itself.
            if (tolua_isusertype(L, -1, "cc.TableViewCell", 0, &error))
                cell = static_cast<TableViewCell*>(tolua_tousertype(L, -1, nullptr));
            lua_pop(L, 1);
        };
        ask(view, Kind::TableCellAtIndexHandler, &idx, 1, reader);
        return cell;
    }

    // Asks the count handler, which gets no index. Without a handler the table has no cells.
    ssize_t numberOfCells(TableView* table) override
    {
        cc::Ref* view = table;
        if (!table || !handlers()->findHandler(view, Kind::TableCellCountHandler))
            return 0;
        ssize_t count = 0;
        const LuaResultReader reader = [&](lua_State* L, int) {
            const lua_Number value = tolua_tonumber(L, -1, 0);
            // The range is tested before the conversion, since converting a floating value that
            // does not fit is undefined in C++. 12.7 gives 12, while -3, NaN and 2147483648 give
            // 0.
            count = value > 0 && value < 2147483648.0 ? static_cast<ssize_t>(value) : 0;
            lua_pop(L, 1);
        };
        ask(view, Kind::TableCellCountHandler, nullptr, 1, reader);
        return count;
    }

private:
    // Common path of the three questions. The payload carries the index (null for the count), the
    // record names the view, and results is the number of values the reader will find on the stack
    // and must pop.
    static void ask(cc::Ref* view, Kind kind, const ssize_t* index, int results, const LuaResultReader& reader)
    {
        TableDataSourcePayload payload{index};
        HandlerKindEventRecord record{view, &payload};
        engine()->dispatchTableDataSourceEvent(static_cast<int>(kind), &record, results, &reader);
    }
};

// Turns the table's callbacks into events for the handlers filed under the view. The bridge keeps
// no state, so replacing it loses no handler.
class LUA_TableViewDelegate : public cc::Ref, public cc::extension::TableViewDelegate {
public:
    // Scroll and zoom carry no cell. The null passed here is not looked at, because
    // pushTableViewEvent reads the cell only from TableCellTouchedHandler upwards.
    void scrollViewDidScroll(ScrollView* view) override { tell(view, Kind::ScrollViewScrollHandler, nullptr); }
    void scrollViewDidZoom(ScrollView* view) override { tell(view, Kind::ScrollViewZoomHandler, nullptr); }
    void onCellTouched(TableView* table, TableViewCell* cell) override
    {
        // Cell events without a cell are dropped here, before any lookup, since their handlers
        // expect a cell as second argument.
        if (cell)
            tell(table, Kind::TableCellTouchedHandler, cell);
    }
    void onCellHighlight(TableView* table, TableViewCell* cell) override
    {
        if (cell)
            tell(table, Kind::TableCellHighlightHandler, cell);
    }
    void onCellUnhighlight(TableView* table, TableViewCell* cell) override
    {
        if (cell)
            tell(table, Kind::TableCellUnhighlightHandler, cell);
    }
    void onCellWillRecycle(TableView* table, TableViewCell* cell) override
    {
        if (cell)
            tell(table, Kind::TableCellWillRecycleHandler, cell);
    }

private:
    // Takes the base class ScrollView, so the scroll callbacks and the cell callbacks, which hold
    // a TableView, can share it.
    static void tell(ScrollView* view, Kind kind, TableViewCell* cell)
    {
        cc::Ref* source = view;
        // Nothing is built or dispatched when the script has filed no handler for this kind.
        if (!view || !handlers()->findHandler(source, kind))
            return;
        // Payload and record live on this stack frame, so neither may be kept after the dispatch
        // returns.
        TableViewEventPayload payload{cell};
        HandlerKindEventRecord record{source, &payload};
        engine()->dispatchHandlerKindEvent(static_cast<int>(kind), &record);
    }
};

// Bridge of a plain scroll view. It passes the engine the handler id it found, in a common event,
// rather than a kind and source: the pusher for these kinds would present the view as a
// cc.TableView.
class LuaScrollViewDelegate : public cc::Ref, public cc::extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override { tell(view, Kind::ScrollViewScrollHandler); }
    void scrollViewDidZoom(ScrollView* view) override { tell(view, Kind::ScrollViewZoomHandler); }

private:
    static void tell(ScrollView* view, Kind kind)
    {
        if (!view)
            return;
        // The id itself is needed here, not just the knowledge that one exists, because the common
        // event is addressed by id.
        const int handler = handlers()->findHandler(static_cast<cc::Ref*>(view), kind);
        if (!handler)
            return;
        cc::HandlerEventData data(handler, "");
        cc::ScriptEvent event(cc::ScriptEventKind::CommonEvent, &data);
        engine()->dispatchScriptEvent(&event);
    }
};

// Bridge of the updater. Its handlers are filed under the bridge itself, not under the manager, so
// the bridge is the key both in setDelegate and in tell.
class LuaAssetsManagerDelegateProtocol : public cc::Ref, public cc::extension::AssetsManagerDelegateProtocol {
public:
    // The handlers must go with their key. Left behind, they would keep their Lua functions
    // referenced and could be found by a later object at the same address.
    ~LuaAssetsManagerDelegateProtocol() override { handlers()->removeObjectAllHandlers(static_cast<cc::Ref*>(this)); }

    void onUpdateError(int errorCode) override { tell(Kind::AssetsManagerErrorHandler, errorCode); }
    void onUpdateProgress(int percent) override { tell(Kind::AssetsManagerProgressHandler, percent); }
    // The 0 only fills the payload: pushAssetsManagerEvent passes no argument for success or for
    // the end of recovery.
    void onUpdateSuccess() override { tell(Kind::AssetsManagerSuccessHandler, 0); }
    void onRecoveryEnded() override { tell(Kind::AssetsManagerRecoveredHandler, 0); }

private:
    void tell(Kind kind, int value)
    {
        cc::Ref* self = this;
        if (!handlers()->findHandler(self, kind))
            return;
        AssetsManagerEventPayload payload{value};
        HandlerKindEventRecord record{self, &payload};
        engine()->dispatchHandlerKindEvent(static_cast<int>(kind), &record);
    }
};

// cc.Control ----------------------------------------------------------------

int lua_cc_Control_registerControlEventHandler(lua_State* L)
{
    const char* const name = "cc.Control:registerControlEventHandler";
    auto* control = counted_self<Control>(L, "cc.Control", name, bindings::kWrongCountLine,
                                          "cc.Control:registerControlEventHandler function of Control", 2);
    // Mask 5 has bits 0 and 2 and files the function under ControlEventHandler + 0 and + 2. Bits
    // above 8 are ignored when mixed with known ones: 513 files bit 0 alone.
    const int mask = lua_number_to_int(tolua_tonumber(L, 3, 0));
    // Mask 512 has only bit 9, and 512 & 511 is 0, so there is no kind to file under.
    if (!(mask & ((1 << kControlEventBits) - 1))) {
        const int handler = refid_ref_function(L, 2);
        if (handler)
            engine()->releaseHandler(handler); // no event of the mask exists
        return 0;
    }
    // Each kind of the mask gets its own id for the function: unregistering
    // one kind releases its id and leaves the others callable.
    for (int bit = 0; bit < kControlEventBits; ++bit)
        if (mask & (1 << bit))
            handlers()->registerScriptHandler(static_cast<cc::Ref*>(control), refid_ref_function(L, 2),
                                              Kind::ControlEventHandler + bit);
    return 0;
}

int lua_cc_Control_unregisterControlEventHandler(lua_State* L)
{
    const char* const name = "cc.Control:unregisterControlEventHandler";
    auto* control = counted_self<Control>(L, "cc.Control", name, bindings::kWrongCountLine,
                                          "cc.Control:unregisterControlEventHandler function of Control ", 1);
    const int mask = lua_number_to_int(tolua_tonumber(L, 2, 0));
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if (mask & (1 << bit)) {
            handlers()->unregisterScriptHandler(static_cast<cc::Ref*>(control), Kind::ControlEventHandler + bit);
            // The lowest known bit of the mask decides and the loop ends there: mask 6 removes the
            // handler of bit 1 and leaves that of bit 2.
            break;
        }
    }
    return 0;
}

// cc.AssetsManager ------------------------------------------------------------

int lua_cc_AssetsManager_setDelegate(lua_State* L)
{
    const char* const name = "cc.AssetsManager:setDelegate";
    auto* manager = counted_self<AssetsManager>(L, "cc.AssetsManager", name, bindings::kWrongCountLine, name, 2);
    // The cast gives null both when there is no delegate and when it is of another class, and
    // either way a new bridge is installed. Later calls find the bridge again, so the handlers of
    // the four kinds gather under one object.
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (!delegate) {
        delegate = new LuaAssetsManagerDelegateProtocol();
        // The user object slot retains the bridge, which keeps it alive after the creation
        // reference is released below. Releasing before this line would destroy it.
        manager->setUserObject(delegate);
        manager->setDelegate(delegate);
        delegate->release();
    }
    static bool logged = false;
    // Offset 1, for example, files the success handler as kind 32.
    fileHandler(L, delegate, kUpdaterKinds, kLastUpdaterOffset, name, logged);
    return 0;
}

// cc.ScrollView ---------------------------------------------------------------

int lua_cc_ScrollView_setDelegate(lua_State* L)
{
    auto* view = counted_self<ScrollView>(L, "cc.ScrollView", "cc.ScrollView:setDelegate", bindings::kWrongCountNamed,
                                          "'setDelegate' function of ScrollView", 0);
    // Each call makes a new bridge and replaces the user object. Handlers are filed under the
    // view, so they survive the exchange.
    auto* delegate = new LuaScrollViewDelegate();
    view->setUserObject(delegate);
    view->setDelegate(delegate);
    delegate->release();
    return 0;
}

// May be called before or after setDelegate, since the bridge looks for the handler at each event.
// Until a bridge is set, nothing calls the function.
int lua_cc_ScrollView_registerScriptHandler(lua_State* L)
{
    const char* const name = "cc.ScrollView:registerScriptHandler";
    auto* view = counted_self<ScrollView>(L, "cc.ScrollView", name, bindings::kWrongCountLine,
                                          "cc.ScrollView:registerScriptHandler function of ScrollView", 2);
    static bool logged = false;
    fileHandler(L, view, kScrollKinds, kLastScrollOffset, name, logged);
    return 0;
}

int lua_cc_ScrollView_unregisterScriptHandler(lua_State* L)
{
    const char* const name = "cc.ScrollView:unregisterScriptHandler";
    auto* view = counted_self<ScrollView>(L, "cc.ScrollView", name, bindings::kWrongCountLine,
                                          "cc.ScrollView:unregisterScriptHandler function of ScrollView ", 1);
    dropHandler(L, view, kScrollKinds, kLastScrollOffset);
    return 0;
}

// cc.TableView ------------------------------------------------------------------

// The view's dictionary: its user object when that is one, a new one when it
// has none, null when the script keeps something else there (the view holds
// its bridges itself, so they live on either way).
cc::__Dictionary* tableDictionary(TableView* view)
{
    cc::Ref* object = view->getUserObject();
    if (!object) {
        // The new dictionary is autoreleased, so it lasts because the view retains it as its user
        // object.
        auto* dictionary = cc::__Dictionary::create();
        view->setUserObject(dictionary);
        return dictionary;
    }
    return dynamic_cast<cc::__Dictionary*>(object);
}

int lua_cc_TableView_create(lua_State* L)
{
    const int argc = argCount(L);
    // The container is optional, so a size alone or a size and a container are accepted.
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountNamed, "'create' function of TableView", argc, 1);
    cc::Size size;
    // An unreadable size does not stop the creation: the view starts with a zero size.
    if (!read_lua_size(L, 2, &size, "cc.TableView:create"))
        size = cc::Size::ZERO;
    cc::Node* container = nullptr;
    // An object of another class is ignored and the container stays null, as when it is left out.
    if (argc == 2) {
        tolua_Error error;
        if (tolua_isusertype(L, 3, "cc.Node", 0, &error))
            container = static_cast<cc::Node*>(refid_live_usertype(L, 3));  // a freed one raises
    }
    // The function owns this first reference until the end, so both ways out have to release it.
    auto* source = new LUA_TableViewDataSource();
    TableView* view = TableView::create(source, size, container);
    if (!view) {
        source->release();
        return 0;
    }
    // The new view has no handlers yet, so the source answers with a count of 0. A script that
    // files its handlers afterwards has to reload the view to see its cells.
    view->reloadData();
    // Made with new rather than create, so its creation reference is released once the view holds
    // it. Only the data source is stored, and the delegate's key is filled by setDelegate.
    auto* dictionary = new cc::__Dictionary();
    dictionary->setObject(source, kDataSourceKey);
    view->setUserObject(dictionary);
    dictionary->release();
    source->release();
    bindings::push_object(L, "cc.TableView", view);
    return 1;
}

// Makes a bridge, stores it in the dictionary if the view has one, and hands it to the view. When
// the script keeps its own user object, that object is left alone and only the view gets the
// bridge.
template <class Bridge>
void storeBridge(TableView* view, const char* key)
{
    auto* bridge = new Bridge();
    if (cc::__Dictionary* dictionary = tableDictionary(view))
        dictionary->setObject(bridge, key);
    // The choice is made at compile time because it must be: each bridge converts to just one of
    // the two interfaces, so the other branch would not compile for it.
    if constexpr (std::is_base_of_v<cc::extension::TableViewDataSource, Bridge>)
        view->setDataSource(bridge);
    else
        view->setDelegate(bridge);
    // Drops the creation reference last, once the holders above have the bridge.
    bridge->release();
}

int lua_cc_TableView_setDataSource(lua_State* L)
{
    auto* view = counted_self<TableView>(L, "cc.TableView", "cc.TableView:setDataSource", bindings::kWrongCountNamed,
                                         "'setDataSource' function of TableView", 0);
    storeBridge<LUA_TableViewDataSource>(view, kDataSourceKey);
    return 0;
}

int lua_cc_TableView_setDelegate(lua_State* L)
{
    auto* view = counted_self<TableView>(L, "cc.TableView", "cc.TableView:setDelegate", bindings::kWrongCountNamed,
                                         "'setDelegate' function of TableView", 0);
    storeBridge<LUA_TableViewDelegate>(view, kDelegateKey);
    return 0;
}

int lua_cc_TableView_registerScriptHandler(lua_State* L)
{
    const char* const name = "cc.TableView:registerScriptHandler";
    auto* view = counted_self<TableView>(L, "cc.TableView", name, bindings::kWrongCountLine, name, 2);
    static bool logged = false;
    // The wider range lets the script file the data source's size, cell and count functions here
    // as well as the event handlers.
    fileHandler(L, view, kScrollKinds, kLastTableOffset, name, logged);
    return 0;
}

int lua_cc_TableView_unregisterScriptHandler(lua_State* L)
{
    const char* const name = "cc.TableView:unregisterScriptHandler";
    auto* view = counted_self<TableView>(L, "cc.TableView", name, bindings::kWrongCountLine, name, 1);
    dropHandler(L, view, kScrollKinds, kLastTableOffset);
    return 0;
}

// cc.EventListenerAssetsManagerEx -------------------------------------------------

int lua_cc_EventListenerAssetsManagerEx_create(lua_State* L)
{
    const int argc = argCount(L);
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "create", argc, 2);
    // Stays null when the argument is of another class, and create then receives a null manager.
    AssetsManagerEx* manager = nullptr;
    tolua_Error error;
    if (tolua_isusertype(L, 2, "cc.AssetsManagerEx", 0, &error))
        manager = static_cast<AssetsManagerEx*>(refid_live_usertype(L, 2));
    // The handler id lives as long as the listener's callback.
    auto ref = LuaHandlerRef::make(L, refid_ref_function(L, 3));
    auto* listener = EventListenerAssetsManagerEx::create(manager, [ref](EventAssetsManagerEx* event) {
        // The listener can outlive the Lua state. The reference then yields no stack and the event
        // is dropped instead of calling into a closed state.
        LuaStack* stack = ref->stack_if_alive();
        if (!stack || !event)
            return;
        stack->pushObject(event, "cc.EventAssetsManagerEx");
        stack->callHandler(ref->handler(), 1);
    });
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    bindings::push_object(L, "cc.EventListenerAssetsManagerEx", listener);
    return 1;
}

// cc.ParticleSystem3D ---------------------------------------------------------------

// The particle pool has no Lua class: the answer is nil.
int lua_cc_ParticleSystem3D_getParticlePool(lua_State* L)
{
    const char* const name = "cc.ParticleSystem3D:getParticlePool";
    // Called only for its checks of the object and the count. The returned pointer is not needed.
    counted_self<cc::ParticleSystem3D>(L, "cc.ParticleSystem3D", name, bindings::kWrongCountInstance, name, 0);
    lua_pushnil(L);
    return 1;
}

} // namespace

namespace {

// The scroll and zoom events pass the view; the cell events the view and the cell.
int pushTableViewEvent(LuaStack& stack, int kind, cc::Ref* source, void* data)
{
    // Relies on the order of the kinds: scroll and zoom come before TableCellTouchedHandler and
    // the cell events after it. A kind added between them would change which events carry a cell.
    const bool withCell = kind >= static_cast<int>(Kind::TableCellTouchedHandler);
    auto* payload = static_cast<TableViewEventPayload*>(data);
    // Leaves before anything is pushed, so the Lua stack is unchanged when -1 is returned.
    if (withCell && !payload->cell)
        return -1;
    // The result is the number of values pushed, so it must match the pushes on each path: 1 for
    // the view, 2 with the cell.
    stack.pushObject(source, "cc.TableView");
    if (!withCell)
        return 1;
    stack.pushObject(payload->cell, "cc.TableViewCell");
    return 2;
}

// Success and the recovery's end pass nothing; progress and error their number.
int pushAssetsManagerEvent(LuaStack& stack, int kind, cc::Ref*, void* data)
{
    if (kind == static_cast<int>(Kind::AssetsManagerSuccessHandler) ||
        kind == static_cast<int>(Kind::AssetsManagerRecoveredHandler))
        return 0;
    stack.pushInteger(static_cast<AssetsManagerEventPayload*>(data)->value);
    return 1;
}

} // namespace

void registerExtensionEventKinds()
{
    // Each range includes both ends. The data source's kinds are not filed here, because their
    // questions go through dispatchTableDataSourceEvent with a reader for the results.
    registerHandlerKinds(Kind::ScrollViewScrollHandler, Kind::TableCellWillRecycleHandler, pushTableViewEvent);
    registerHandlerKinds(Kind::AssetsManagerProgressHandler, Kind::AssetsManagerRecoveredHandler,
                         pushAssetsManagerEvent);
}

// Needs the generated classes to be registered already, since it adds functions to them by class
// name. The pushers are filed first, so they are in place before a script can attach a handler.
int bind_extension_extras(lua_State* L)
{
    registerExtensionEventKinds();
    // Every list ends with a null pair, which marks its end because no length is passed along.
    const luaL_Reg control[] = {{"registerControlEventHandler", lua_cc_Control_registerControlEventHandler},
                                {"unregisterControlEventHandler", lua_cc_Control_unregisterControlEventHandler},
                                {nullptr, nullptr}};
    const luaL_Reg updater[] = {{"setDelegate", lua_cc_AssetsManager_setDelegate}, {nullptr, nullptr}};
    const luaL_Reg scroll[] = {{"setDelegate", lua_cc_ScrollView_setDelegate},
                               {"registerScriptHandler", lua_cc_ScrollView_registerScriptHandler},
                               {"unregisterScriptHandler", lua_cc_ScrollView_unregisterScriptHandler},
                               {nullptr, nullptr}};
    const luaL_Reg table[] = {{"setDelegate", lua_cc_TableView_setDelegate},
                              {"setDataSource", lua_cc_TableView_setDataSource},
                              {"create", lua_cc_TableView_create},
                              {"registerScriptHandler", lua_cc_TableView_registerScriptHandler},
                              {"unregisterScriptHandler", lua_cc_TableView_unregisterScriptHandler},
                              {nullptr, nullptr}};
    const luaL_Reg listener[] = {{"create", lua_cc_EventListenerAssetsManagerEx_create}, {nullptr, nullptr}};
    const luaL_Reg particles[] = {{"getParticlePool", lua_cc_ParticleSystem3D_getParticlePool}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.Control", control);
    bind_class_extras(L, "cc.AssetsManager", updater);
    bind_class_extras(L, "cc.ScrollView", scroll);
    bind_class_extras(L, "cc.TableView", table);
    bind_class_extras(L, "cc.EventListenerAssetsManagerEx", listener);
    bind_class_extras(L, "cc.ParticleSystem3D", particles);
    return 0;
}
