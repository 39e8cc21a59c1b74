// LuaEngine: the arguments of every script event kind and of the
// handler-kind events, and the calls that forward to the stack.
#include "engine_fixture.h"

#include "2d/Node.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/Touch.h"
#include "cc/lua_cc_listener_events.h"
#include "deprecated/NotificationCenter.h"
#include "extension/lua_cc_extension_events.h"
#include "studio/lua_ccs_armature_events.h"
#include "tolua_refid.h"

#include <lua.hpp>

using Kind = ScriptHandlerMgr::HandlerKind;

namespace {

// A node class without a registered Lua type: pushed under the default name.
class PlainNode : public cc::Node {
public:
    // Public, so that a test can hold the node as a local value and pass its address, with no
    // create() call.
    PlainNode() = default;
};

// Wraps the payload in an event that lives only for this call and hands back the engine's answer.
// The payload travels as void*, so the caller must pair each kind with the data struct that
// belongs to it; the compiler cannot check this.
int dispatch(LuaEngine* engine, cc::ScriptEventKind kind, void* data)
{
    cc::ScriptEvent event(kind, data);
    return engine->dispatchScriptEvent(&event);
}

} // namespace

// The handler returns 3 and the test expects 3 from the dispatch, so a handler's number comes back
// to the native caller unchanged. The payload holds the address of the action code, not the code
// itself.
TEST_F(EngineTest, NodeEventsPassTheirNameAndCode5CallsNothing)
{
    cc::Node* node = cc::Node::create();
    record(node, Kind::NodeHandler, "3");
    const char* names[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    // The code indexes the name list: action 3 must reach the handler as 'exitTransitionStart', as
    // the one argument.
    for (int action = 0; action <= 4; ++action) {
        cc::BasicScriptData data(node, &action);
        EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::NodeEvent, &data), 3);
        EXPECT_TRUE(check(std::string("expect_eq(got.n, 1, 'count'); expect_eq(got[1], '") + names[action] +
                          "', 'name')"));
    }
    // The last round left a table in "got". Without this reset the check for no call would fail on
    // that old table.
    luaL_dostring(L, "got = nil");
    // One past the last name. The filed handler would answer 3, so the expected 0 and the
    // untouched "got" both show that it was not run.
    int action = 5;
    cc::BasicScriptData data(node, &action);
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::NodeEvent, &data), 0);
    EXPECT_TRUE(check("expect_eq(got, nil, 'no call')"));
    // The registry is a singleton keyed by object address and outlives the test, so the entries
    // are dropped while the address still belongs to this object.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(node);
}

// Three ways to find the handler: by menu item, by action object, and, for the schedule event, by
// a handler id carried in the payload itself.
TEST_F(EngineTest, MenuCallFuncAndScheduleEvents)
{
    // The object is no real menu item. Its class has no Lua type of its own, so the 'cc.MenuItem'
    // checked below is the default name that goes with this event kind.
    PlainNode item_;
    cc::Node* item = &item_;
    item->setTag(17);
    record(item, Kind::MenuTapHandler);
    // Only the item is handed over, so the 17 that the handler receives has to come from the tag
    // of the node.
    cc::BasicScriptData menu(item);
    dispatch(engine, cc::ScriptEventKind::MenuItemEvent, &menu);
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(got[1], 17, 'tag');"
                      "expect_eq(tolua.type(got[2]), 'cc.MenuItem', 'item')"));

    Probe action;
    cc::Node* target = cc::Node::create();
    record(&action, Kind::CallFuncHandler);
    cc::BasicScriptData withTarget(&action, target);
    dispatch(engine, cc::ScriptEventKind::CallFuncEvent, &withTarget);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(tolua.type(got[1]), 'cc.Node', 'target')"));
    // Without a target the handler is still called, but with no argument at all. A pushed nil
    // would give got.n = 1, since select('#') counts nils too.
    cc::BasicScriptData withoutTarget(&action);
    dispatch(engine, cc::ScriptEventKind::CallFuncEvent, &withoutTarget);
    EXPECT_TRUE(check("expect_eq(got.n, 0, 'no target')"));

    // This function is not filed for an object, so record() is of no use here. It is referenced
    // directly, and its id goes into the payload.
    luaL_dostring(L, "return function(dt) got = { n = 1, dt } end");
    const int handler = refid_ref_function(L, -1);
    lua_settop(L, 0);
    // 0.25 has an exact binary form, so the value survives the way from float to Lua number and
    // can be compared for equality.
    cc::SchedulerScriptData schedule(handler, 0.25f);
    dispatch(engine, cc::ScriptEventKind::ScheduleEvent, &schedule);
    EXPECT_TRUE(check("expect_eq(got[1], 0.25, 'elapsed')"));

    // The list needs one element type, hence the casts. The item is cast from cc::Node*, the
    // pointer type that record() was given, so the address matches the key it was filed under.
    for (void* object : {static_cast<void*>(item), static_cast<void*>(&action)})
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

// A single touch arrives as name, x and y; several touches arrive as a name and one flat table.
// Action codes select the name: 2 gives 'ended' and 0 gives 'began'.
TEST_F(EngineTest, TouchEventsPassGLCoordinates)
{
    Probe layer;
    cc::Touch first, second;
    first.setTouchInfo(3, 10, 20);
    second.setTouchInfo(4, 30, 40);
    record(&layer, Kind::LayerTouchHandler);

    cc::TouchScriptData one(2, &layer, &first);
    dispatch(engine, cc::ScriptEventKind::TouchEvent, &one);
    // The expected numbers come from getLocation(), not from the 10 and 20 set above, because that
    // call converts view coordinates to GL ones and the result depends on the window size.
    const cc::Vec2 gl = first.getLocation();
    EXPECT_TRUE(check("expect_eq(got.n, 3, 'count'); expect_eq(got[1], 'ended', 'name');"
                      "expect_eq(got[2], " + std::to_string(gl.x) + ", 'x'); expect_eq(got[3], " +
                      std::to_string(gl.y) + ", 'y')"));

    // Two touches make 2 * 3 = 6 entries. The first fills 1 to 3 with its id last, so entry 4 is
    // the second touch's x and entry 6 its id.
    std::vector<cc::Touch*> touches{&first, &second};
    cc::TouchesScriptData many(0, &layer, &touches);
    dispatch(engine, cc::ScriptEventKind::TouchesEvent, &many);
    const cc::Vec2 gl2 = second.getLocation();
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(got[1], 'began', 'name');"
                      "local t = got[2]; expect_eq(#t, 6, 'three entries per touch');"
                      "expect_eq(t[3], 3, 'first id'); expect_eq(t[4], " + std::to_string(gl2.x) +
                      ", 'second x'); expect_eq(t[6], 4, 'second id')"));

    luaL_dostring(L, "got = nil");
    // Two inputs that must end before the call: a touch list with nothing in it, and action 4,
    // which has no event name. Both are dispatched before one shared check that "got" is still
    // nil.
    std::vector<cc::Touch*> none;
    cc::TouchesScriptData empty(0, &layer, &none);
    cc::TouchScriptData badAction(4, &layer, &first);
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::TouchesEvent, &empty), 0);
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::TouchEvent, &badAction), 0);
    EXPECT_TRUE(check("expect_eq(got, nil, 'no call')"));
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&layer);
}

// Here one number decides what is called or passed: a key code is turned into a name, and each set
// bit of a control's mask picks a handler kind.
TEST_F(EngineTest, KeypadAccelerometerAndControlEvents)
{
    Probe layer, control;
    record(&layer, Kind::KeypadHandler);
    // Key code 6 becomes 'backClicked' and 18 becomes 'menuClicked'; the handler sees the name,
    // not the number.
    for (auto [code, name] : {std::pair<int, const char*>{6, "backClicked"}, {18, "menuClicked"}}) {
        cc::KeypadScriptData key(code, &layer);
        dispatch(engine, cc::ScriptEventKind::KeypadEvent, &key);
        EXPECT_TRUE(check(std::string("expect_eq(got.n, 1, 'count'); expect_eq(got[1], '") + name + "', 'key')"));
    }
    luaL_dostring(L, "got = nil");
    // The layer still has its keypad handler, so it is the unknown code 7 alone that prevents the
    // call.
    cc::KeypadScriptData other(7, &layer);
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::KeypadEvent, &other), 0);
    EXPECT_TRUE(check("expect_eq(got, nil, 'another key calls nothing')"));

    record(&layer, Kind::AccelerometerHandler);
    cc::Acceleration acc;
    // 0.1 has no exact binary form, so passing it through float shifts it by about 1.5e-9: no
    // longer equal to Lua's 0.1, yet well within the 1e-6 allowed. 12.75 is exact in both types
    // and can be compared directly.
    acc.x = 0.1, acc.y = -0.2, acc.z = 0.3, acc.timestamp = 12.75;
    cc::AccelerometerScriptData accData(&layer, &acc);
    dispatch(engine, cc::ScriptEventKind::AccelerometerEvent, &accData);
    EXPECT_TRUE(check("expect_eq(got.n, 4, 'count'); expect_true(got[1] ~= 0.1, 'narrowed to float');"
                      "expect_true(math.abs(got[1] - 0.1) < 1e-6, 'x'); expect_eq(got[4], 12.75, 'timestamp')"));

    // Bits 0 and 5: the handlers of kinds 7 and 12, each with the full mask.
    luaL_dostring(L, "calls = {}");
    // Each handler returns its own kind and appends to "calls" instead of replacing "got", so that
    // the order and the arguments of both calls can be read afterwards.
    for (int kind : {7, 12}) {
        const std::string code = "return function(c, m) calls[#calls + 1] = { " + std::to_string(kind) +
                                 ", tolua.type(c), m } return " + std::to_string(kind) + " end";
        luaL_dostring(L, code.c_str());
        ScriptHandlerMgr::getInstance()->registerScriptHandler(&control, refid_ref_function(L, -1),
                                                               static_cast<Kind>(kind));
        lua_settop(L, 0);
    }
    // The shift binds tighter than the or, so the mask is 1 + 32 = 33. Bit n stands for kind 7 +
    // n: bit 0 gives 7 and bit 5 gives 12.
    int mask = 1 | 1 << 5;
    cc::BasicScriptData controlData(&control, &mask);
    // The bits are taken from the lowest up, and the answer is that of the last handler called,
    // here kind 12.
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::ControlEvent, &controlData), 12);
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(#calls, 2, 'two calls')
        expect_eq(calls[1][1], 7, 'bit 0'); expect_eq(calls[2][1], 12, 'bit 5')
        expect_eq(calls[1][2], 'cc.Ref', 'control'); expect_eq(calls[2][3], 33, 'full mask')
        test_done()
    )"));
    for (void* object : {static_cast<void*>(&layer), static_cast<void*>(&control)})
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

// These calls name the handler by its id and not by an object. One recording function serves all
// of them, and its answer 5 tells a real call from the 0 of a refused one.
TEST_F(EngineTest, CommonEventsPassNameAndSource)
{
    luaL_dostring(L, "return function(...) got = { n = select('#', ...), ... } return 5 end");
    const int handler = refid_ref_function(L, -1);
    lua_settop(L, 0);
    // A null name still counts as an argument: the handler gets an empty string, not nil. A
    // missing source, by contrast, adds no argument.
    cc::HandlerEventData empty(handler, nullptr);
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::CommonEvent, &empty), 5);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(got[1], '', 'empty name')"));

    Probe source_;
    cc::Ref* source = &source_;
    cc::HandlerEventData unnamed(handler, "clicked", source);
    dispatch(engine, cc::ScriptEventKind::CommonEvent, &unnamed);
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(tolua.type(got[2]), 'cc.Ref', 'default type')"));
    // Id 0 stands for no handler, so the event is answered with 0 and nothing is called.
    cc::HandlerEventData none(0, "x");
    EXPECT_EQ(dispatch(engine, cc::ScriptEventKind::CommonEvent, &none), 0);

    // The same object was pushed as 'cc.Ref' just before. The type name given here is the more
    // derived one, and the userdata must now report it.
    EXPECT_EQ(engine->callHandlerWithStringAndObject(handler, "named", source, "cc.Node"), 5);
    EXPECT_TRUE(check("expect_eq(got[1], 'named', 'name'); expect_eq(tolua.type(got[2]), 'cc.Node', 'given type')"));
    // A second object is needed: `source` has by now been pushed as 'cc.Node', and its existing
    // userdata could keep that type when pushed again under the base type.
    Probe unnamedSource;
    EXPECT_EQ(engine->callHandlerWithStringAndObject(handler, "plain", &unnamedSource, nullptr), 5);
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(tolua.type(got[2]), 'cc.Ref', 'no type name')"));
    EXPECT_EQ(engine->callHandlerWithFloat(handler, 1.5f, nullptr), 5);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(got[1], 1.5, 'value')"));
    // Covers all calls above at once: arguments and results that one of them left behind would
    // still be on the stack here.
    EXPECT_EQ(lua_gettop(L), 0);
}

// The event number given to dispatchHandlerKindEvent is the handler kind itself: 36 finds the
// function filed as AccelerationListenerHandler. One object can therefore hold all the handlers,
// each under a kind of its own.
TEST_F(EngineTest, ListenerEventsOfTheHandlerKinds)
{
    Probe listener;
    cc::EventCustom custom("custom");
    cc::Touch touch;
    touch.setTouchInfo(1, 5, 5);
    cc::Acceleration acc;
    acc.x = 0.1;
    acc.timestamp = 2;

    record(&listener, Kind::AccelerationListenerHandler);
    // Unlike the accelerometer event of the layer, this one keeps the readings as doubles, so 0.1
    // compares equal. The event object comes first and the readings follow.
    AccelerationEventPayload accPayload{&acc, &custom};
    HandlerKindEventRecord accRecord{&listener, &accPayload};
    engine->dispatchHandlerKindEvent(36, &accRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 5, 'count'); expect_eq(got[2], 0.1, 'full double');"
                      "expect_eq(tolua.type(got[1]), 'cc.EventCustom', 'own class of the event')"));

    record(&listener, Kind::KeyboardReleasedHandler);
    // The key code is the first argument and the event the second.
    KeyboardEventPayload keyPayload{9, &custom};
    HandlerKindEventRecord keyRecord{&listener, &keyPayload};
    engine->dispatchHandlerKindEvent(39, &keyRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(got[1], 9, 'key code')"));

    record(&listener, Kind::TouchBeganHandler, "true");
    TouchEventPayload touchPayload{&touch, &custom};
    HandlerKindEventRecord touchRecord{&listener, &touchPayload};
    // The Lua value true comes back to the native caller as the number 1.
    EXPECT_EQ(engine->dispatchHandlerKindEvent(40, &touchRecord), 1) << "the began answer";
    EXPECT_TRUE(check("expect_eq(tolua.type(got[1]), 'cc.Touch', 'touch')"));

    record(&listener, Kind::TouchesEndedHandler);
    // The same touch is listed twice on purpose: both pushes must give the same userdata, so that
    // scripts can compare touches and use them as table keys.
    TouchesEventPayload touchesPayload{{&touch, &touch}, &custom};
    HandlerKindEventRecord touchesRecord{&listener, &touchesPayload};
    engine->dispatchHandlerKindEvent(46, &touchesRecord);
    EXPECT_TRUE(check("expect_eq(#got[1], 2, 'touches'); expect_true(got[1][1] == got[1][2], 'same userdata')"));

    record(&listener, Kind::CustomListenerHandler);
    // For this kind the payload is the event itself, with no struct around it.
    HandlerKindEventRecord customRecord{&listener, &custom};
    engine->dispatchHandlerKindEvent(37, &customRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(tolua.type(got[1]), 'cc.EventCustom', 'event')"));

    record(&listener, Kind::MouseScrollHandler);
    // A handler is filed, but the payload has no event to push. "got" is cleared after record(),
    // because it still holds the arguments of the custom event.
    MouseEventPayload mousePayload{nullptr};
    HandlerKindEventRecord mouseRecord{&listener, &mousePayload};
    luaL_dostring(L, "got = nil");
    EXPECT_EQ(engine->dispatchHandlerKindEvent(51, &mouseRecord), 0);
    EXPECT_TRUE(check("expect_eq(got, nil, 'no event, no call')"));
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&listener);
}

// The kinds dispatched here get their pushers from the two registration calls below, which
// therefore have to come before the first dispatch.
TEST_F(EngineTest, ViewAssetsAndArmatureEvents)
{
    // Kinds of modules that the script harness does not open, filed as their
    // modules' registrations file them.
    registerExtensionEventKinds();
    registerArmatureEventKind();
    Probe view;
    PlainNode cell_;
    cc::Node* cell = &cell_;
    record(&view, Kind::TableCellTouchedHandler);
    // The payload names the cell only. The handler's first argument before it accounts for the
    // count of 2.
    TableViewEventPayload cellPayload{cell};
    HandlerKindEventRecord cellRecord{&view, &cellPayload};
    engine->dispatchHandlerKindEvent(23, &cellRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 2, 'count'); expect_eq(tolua.type(got[2]), 'cc.TableViewCell', 'cell')"));

    record(&view, Kind::AssetsManagerSuccessHandler);
    record(&view, Kind::AssetsManagerErrorHandler);
    // One payload serves both kinds: 32 leaves the code out and calls with no argument, while 33
    // passes the 404 on.
    AssetsManagerEventPayload code{404};
    HandlerKindEventRecord assetsRecord{&view, &code};
    engine->dispatchHandlerKindEvent(32, &assetsRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 0, 'success has no argument')"));
    engine->dispatchHandlerKindEvent(33, &assetsRecord);
    EXPECT_TRUE(check("expect_eq(got[1], 404, 'error code')"));

    record(&view, Kind::ArmatureEventHandler, "9");
    // There is no real armature here: a node's address takes its place. The checks below therefore
    // look at the count, type and id, and leave the first argument alone.
    ArmatureMovementEventData movement{reinterpret_cast<ccs::Armature*>(cell), 1, "walk"};
    // The leading number says how the pointer after it is read: 0 means a movement struct and 2 a
    // float. Number and pointer type have to be changed together.
    ArmatureEventData movementEvent{0, &movement};
    HandlerKindEventRecord armatureRecord{&view, &movementEvent};
    // The handler returns 9, but for this kind its answer is dropped and the dispatch gives 0.
    EXPECT_EQ(engine->dispatchHandlerKindEvent(35, &armatureRecord), 0) << "always 0";
    EXPECT_TRUE(check("expect_eq(got.n, 3, 'count'); expect_eq(got[2], 1, 'type'); expect_eq(got[3], 'walk', 'id')"));
    float progress = 0.5f;
    ArmatureEventData progressEvent{2, &progress};
    // Only the payload pointer is exchanged; the record keeps its source, so the same handler is
    // found again.
    armatureRecord.payload = &progressEvent;
    engine->dispatchHandlerKindEvent(35, &armatureRecord);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(got[1], 0.5, 'progress')"));
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&view);
}

namespace {

// A bridge of the test's own: pushes the payload's number, or nothing for a
// negative number.
int pushTestNumber(LuaStack& stack, int, cc::Ref*, void* payload)
{
    // The payload comes without type information. Each record dispatched under the test kind has
    // to point to an int while this pusher is filed.
    const int value = *static_cast<int*>(payload);
    // A negative return refuses the payload, and the handler is then not called. Otherwise the
    // return is the number of values pushed.
    if (value < 0)
        return -1;
    stack.pushInteger(value);
    return 1;
}

} // namespace

// A filed handler is not enough to be called: its kind also needs a pusher that turns the payload
// into arguments. The same handler is tried without a pusher first, then with one under different
// answer rules.
TEST_F(EngineTest, HandlerKindsAreDecodedByThePusherTheirBridgeFiled)
{
    // A kind that no bridge files (between the focus and the spine kinds).
    const auto kind = static_cast<Kind>(60);
    Probe source;
    record(&source, kind, "7");
    int value = 4;
    // The record points at `value`, so assigning to that variable in the loop below changes the
    // payload without a new record.
    HandlerKindEventRecord event{&source, &value};
    luaL_dostring(L, "got = nil");
    EXPECT_EQ(engine->dispatchHandlerKindEvent(60, &event), 0) << "no pusher, no call";
    EXPECT_TRUE(check("expect_eq(got, nil, 'not called')"));

    struct Case {
        HandlerKindAnswer answer;
        int value;
        int expected;
        const char* lua;
    };
    // The handler always returns 7. That number comes through under the Handler rule and turns
    // into 0 under the Zero rule, and the last row stays at 0 because -1 is refused before the
    // call.
    const Case cases[] = {
        {HandlerKindAnswer::Handler, 4, 7, "expect_eq(got.n, 1, 'count'); expect_eq(got[1], 4, 'pushed')"},
        {HandlerKindAnswer::Zero, 5, 0, "expect_eq(got[1], 5, 'called, answer dropped')"},
        {HandlerKindAnswer::Handler, -1, 0, "expect_eq(got, nil, 'payload refused, not called')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        // Filing the kind again replaces the former filing: the second row gets 0 from the handler
        // that gave 7 in the first.
        registerHandlerKinds(kind, kind, pushTestNumber, c.answer);
        value = c.value;
        luaL_dostring(L, "got = nil");
        EXPECT_EQ(engine->dispatchHandlerKindEvent(60, &event), c.expected);
        EXPECT_TRUE(check(c.lua));
        // Must hold for the refused payload too, where the dispatch stops before the call.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&source);
}

// A data source has to give back more than one number, so the results are left on the Lua stack
// for a reader, and the dispatch itself only tells whether there were any.
TEST_F(EngineTest, TableDataSourceResultsGoToTheReader)
{
    Probe view;
    // With index 3 the results are 30 and 60: different values, so that swapped results would
    // show.
    luaL_dostring(L, "return function(view, index) return index * 10, index * 20 end");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(&view, refid_ref_function(L, -1), Kind::TableCellSizeHandler);
    lua_settop(L, 0);
    ssize_t index = 3;
    TableDataSourcePayload payload{&index};
    HandlerKindEventRecord data{&view, &payload};
    double width = 0, height = 0;
    // The results lie on top of the stack in the order returned, so the first is at -2 and the
    // second at -1. The reader pops them itself; without that the stack check below would fail.
    const LuaResultReader reader = [&](lua_State* S, int count) {
        width = lua_tonumber(S, -2);
        height = lua_tonumber(S, -1);
        lua_pop(S, count);
    };
    EXPECT_EQ(engine->dispatchTableDataSourceEvent(27, &data, 2, &reader), 1);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 60);
    EXPECT_EQ(lua_gettop(L), 0);
    // Asking for no results gives 0 although a handler is filed for kind 27. The next call asks
    // for two, but no handler is filed for kind 26.
    EXPECT_EQ(engine->dispatchTableDataSourceEvent(27, &data, 0, &reader), 0);
    EXPECT_EQ(engine->dispatchTableDataSourceEvent(26, &data, 2, &reader), 0);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&view);
}

TEST_F(EngineTest, ParseConfigCallsTheScriptHook)
{
    // No hook is defined yet, so the answer is false. This relies on the last line of the test
    // removing the hook from the Lua state, which outlives the test.
    EXPECT_FALSE(engine->parseConfigWithScript(cc::ScriptEngineProtocol::ConfigType::STUDIO, "x"));
    // The hook returns the kind number it was given, so its answer differs between the calls
    // below.
    luaL_dostring(L, "function __onParseConfig(kind, text) seen = { kind, text } return kind end");
    EXPECT_TRUE(engine->parseConfigWithScript(cc::ScriptEngineProtocol::ConfigType::STUDIO, "cfg"));
    EXPECT_FALSE(engine->parseConfigWithScript(cc::ScriptEngineProtocol::ConfigType::NONE, "cfg"));
    EXPECT_TRUE(check("expect_eq(seen[1], 0, 'kind'); expect_eq(seen[2], 'cfg', 'text'); __onParseConfig = nil"));
}

TEST_F(EngineTest, NotificationObserverHandlerGetsTheName)
{
    auto* center = cc::__NotificationCenter::getInstance();
    Probe observer;
    // A name without a script observer gives 0, which the handler's own answer of 4 cannot be
    // mistaken for.
    EXPECT_EQ(engine->notifyObserverHandler(center, "unheard"), 0);

    luaL_dostring(L, "return function(...) got = { n = select('#', ...), ... } return 4 end");
    const int handler = refid_ref_function(L, -1);
    lua_settop(L, 0);
    center->registerScriptObserver(&observer, handler, "level_up");
    EXPECT_EQ(engine->notifyObserverHandler(center, "level_up"), 4);
    EXPECT_TRUE(check("expect_eq(got.n, 1, 'count'); expect_eq(got[1], 'level_up', 'name')"));

    // A post reaches the native observers of its own name only.
    luaL_dostring(L, "got = nil");
    int calls = 0;
    // The callback holds a reference to the local counter, so the observer has to be removed
    // before this function ends.
    center->addObserver(&observer, [&](cc::Ref*) { ++calls; }, "level_up_native");
    center->postNotification("level_up_native");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(check("expect_eq(got, nil, 'no script call for a native observer')"));

    center->unregisterScriptObserver(&observer, "level_up");
    EXPECT_EQ(center->getObserverHandlerByName("level_up"), 0);
    // The script observer was already removed by name, so only the native one is left to be
    // counted.
    EXPECT_EQ(center->removeAllObservers(&observer), 1);
    // The test took this reference itself and gives it back last, when no observer names the id
    // any more.
    refid_remove_function(L, handler);
}
