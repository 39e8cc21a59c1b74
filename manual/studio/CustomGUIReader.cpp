/*
 * Lets Lua functions make and fill widgets of a custom class. init enters the class name in two
 * places: the object factory, whose function calls createInstance, and the GUI reader, which is
 * given setCustomProps. Both methods reach Lua through handler ids that the reader holds until its
 * destructor releases them.
 */
#include "CustomGUIReader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <tolua++.h>

#include "LuaEngine.h"
#include "base/RefPtr.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioReaders.h"

namespace ccs {

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc)
{
    auto* reader = new CustomGUIReader();
    reader->init(className, createFunc, setPropsFunc);
    return reader;
}

CustomGUIReader::~CustomGUIReader()
{
    // An id of 0 means there is no function, so there is nothing to release.
    if (_createFunc)
        LuaEngine::getInstance()->releaseHandler(_createFunc);
    _createFunc = 0;
    if (_setPropsFunc)
        LuaEngine::getInstance()->releaseHandler(_setPropsFunc);
    _setPropsFunc = 0;
}

void CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc)
{
    // Skips the copy when the caller passes the reader's own name, as getClassName returns it by
    // reference.
    if (&className != &_className)
        _className = className;
    _createFunc = createFunc;
    _setPropsFunc = setPropsFunc;
    // The factory's function holds the reader, so a script's release never
    // leaves it calling a freed reader.
    cc::RefPtr<CustomGUIReader> self(this);
    cc::ObjectFactory::getInstance()->registerType(
        cc::ObjectFactory::TInfo(_className, [self]() { return self.get()->createInstance(); }));
    GUIReader::getInstance()->registerParseObject(
        _className, this, static_cast<GUIReader::ParseFunction>(&CustomGUIReader::setCustomProps));
}

cc::Ref* CustomGUIReader::createInstance()
{
    cc::Ref* result = nullptr;
    // Calls with no arguments and asks for one result, which the lambda reads while it is still on
    // the Lua stack.
    LuaEngine::getInstance()->getLuaStack()->callHandlerWithResults(
        _createFunc, 0, 1, [&result](lua_State* L, int count) {
            tolua_Error error;
            // The type is checked before the pointer is taken, so a result of another type leaves
            // null.
            if (tolua_isusertype(L, -1, "cc.Node", 0, &error))
                result = static_cast<cc::Ref*>(tolua_tousertype(L, -1, nullptr));
            lua_pop(L, count);
        });
    return result;
}

void CustomGUIReader::setCustomProps(const std::string& className, cc::Ref* widget,
                                     const rapidjson::Value& customOptions)
{
    // Without a set-properties function the options are not even turned into text.
    if (!_setPropsFunc)
        return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    customOptions.Accept(writer);
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    // The push order is the Lua argument order: class name, widget, JSON text. The count given to
    // callHandler must match it.
    stack->pushStringWithLength(className.c_str(), int(className.size()));
    stack->pushObject(widget, "cc.Ref");
    stack->pushStringWithLength(buffer.GetString(), int(buffer.GetSize()));
    stack->callHandler(_setPropsFunc, 3);
}

} // namespace ccs
