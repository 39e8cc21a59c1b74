// cc.XMLHttpRequest for scripts: the object's state machine over the
// engine's HTTP client, its request and response headers, response types and
// the handler filed under kind 30.
#include "LuaMinXmlHttpRequest.h"

#include "LuaEngine.h"
#include "LuaNumberRules.h"
#include "ScriptHandlerMgr.h"
#include "base/ScriptSupport.h"
#include "lua_binding_support.h"
#include "lua_network_manual.h"
#include "network/HttpClient.h"
#include "network/TransferFailure.h"

#include <lua.hpp>
#include <tolua++.h>

#include <sstream>
#include <vector>

namespace {

using cc::network::HttpRequest;
using Kind = ScriptHandlerMgr::HandlerKind;

// Runs HTTP requests for scripts with one engine request per object, reused by each send. open
// sets the address, method and state, send fills the engine request and hands it to HttpClient,
// and handleHttpResponse stores the answer in the fields before it calls the Lua handler. A
// generation number ties each answer to its send, so answers that open, abort or a newer send has
// overtaken are dropped. Lua holds one reference to the object and each send another, which the
// response callback gives back. The functions in the second half check the script's values and
// then call these methods or read the fields.
const char* const kRequestType = "cc.XMLHttpRequest";

// Decides whether send passes its data on. The spelling has to match exactly, so "Post" counts as
// a method without a body, as does "DELETE".
bool hasBodyMethod(const std::string& method)
{
    return method == "post" || method == "POST" || method == "put" || method == "PUT";
}

// Only all-lower and all-upper spellings are known; "Get" gives UNKNOWN.
HttpRequest::Type typeOfMethod(const std::string& method)
{
    if (method == "post" || method == "POST")
        return HttpRequest::Type::POST;
    if (method == "get" || method == "GET")
        return HttpRequest::Type::GET;
    if (method == "put" || method == "PUT")
        return HttpRequest::Type::PUT;
    if (method == "delete" || method == "DELETE")
        return HttpRequest::Type::DELETE;
    return HttpRequest::Type::UNKNOWN;
}

} // namespace

LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() : _request(new HttpRequest()) {}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // Handlers are filed by the object's address and have to go before another object can take
    // that address.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    _responseHeaders.clear();
    _requestHeaders.clear();
    // Gives back the reference the constructor's `new` started with; the request is reference
    // counted, so it is not deleted directly.
    _request->release();
}

void LuaMinXmlHttpRequest::open(const std::string& newMethod, const std::string& newUrl)
{
    url = newUrl;
    method = newMethod;
    const std::string suffix = ".json";
    // Only an address that ends in the suffix counts: "a.json" does, "a.json?x=1" does not, and
    // neither does ".json" alone because of the strict size test. An address without it leaves the
    // response type as it was.
    if (url.size() > suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0)
        responseType = kJson;
    _request->setRequestType(typeOfMethod(method));
    _request->setUrl(url);
    // A new request starts without the previous one's headers.
    _requestHeaders.clear();
    // State 1 also hides the previous answer from the JSON and byte forms of `response`, although
    // `body` keeps its bytes until a new 200 answer.
    readyState = 1;
    status = 0;
    // The answer of a request sent before is no longer this object's.
    ++_generation;
}

void LuaMinXmlHttpRequest::send(const char* data, size_t count)
{
    // Headers are gathered line by line into this map, so those of the last answer have to go
    // first or the two would mix.
    _responseHeaders.clear();
    errorFlag = false;
    // The engine request is reused: data of an earlier send never goes again.
    if (data && count > 0 && hasBodyMethod(method))
        _request->setRequestData(data, count);
    else
        _request->setRequestData(nullptr, 0);
    // Each header becomes one line, such as "Accept: a,b".
    std::vector<std::string> lines;
    for (const auto& [name, value] : _requestHeaders)
        lines.push_back(name + ": " + value);
    _request->setHeaders(lines);
    _request->setTimeoutMilliseconds(timeout);
    // The callback keeps its own copy of the number. If this send takes 5 and abort then raises
    // the member to 6, the answer arrives with 5 and is dropped.
    const uint64_t generation = ++_generation;
    _request->setResponseCallback([this, generation](cc::network::HttpClient*, cc::network::HttpResponse* response) {
        handleHttpResponse(response, generation);
    });
    cc::network::HttpClient::getInstance()->sendImmediate(_request);
    // The callback holds a plain `this`. The reference keeps the object alive until the answer,
    // even when the script has let its userdata go; handleHttpResponse releases it for current and
    // outdated answers alike.
    retain();
}

// The transfer itself is not stopped: raising the number makes its answer outdated, so the handler
// is not called for it. The reference taken by send goes back only when that answer arrives.
void LuaMinXmlHttpRequest::abort()
{
    readyState = 0;
    ++_generation;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& name, const std::string& value)
{
    auto found = _requestHeaders.find(name);
    // A repeated name extends the value instead of replacing it: "a" and then "b" give "a,b".
    if (found != _requestHeaders.end())
        found->second += "," + value;
    else
        _requestHeaders.emplace(name, value);
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const
{
    std::string text;
    for (const auto& [name, value] : _responseHeaders)
        text += name + ": " + value + "\n";
    return text;
}

// The pointer leads into the header map and holds only until the headers change, for example at
// the next send. Null means no such header, which differs from a header with an empty value.
const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const
{
    auto found = _responseHeaders.find(name);
    return found != _responseHeaders.end() ? &found->second : nullptr;
}

void LuaMinXmlHttpRequest::parseResponseHeaderLine(const std::string& raw)
{
    std::string line = raw;
    // The caller splits at '\n', so the '\r' of an HTTP line end is still there.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Only the first colon separates: "Time: 10:20" gives the name "Time" and the value "10:20".
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        const size_t start = value.find_first_not_of(" \t");
        // A value of blanks alone has no start, and substr would throw for npos, so it becomes the
        // empty text. When a name comes twice, the later line wins.
        _responseHeaders[line.substr(0, colon)] = start == std::string::npos ? "" : value.substr(start);
        return;
    }
    // A line without a colon can be the status line: "HTTP/1.1 404 Not Found" gives `next` "404"
    // and `rest` " Not Found", and the text becomes "404 Not Found". The blank line after the
    // headers has no words and changes nothing.
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word.find("HTTP") == std::string::npos)
            continue;
        std::string next, rest;
        words >> next;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
        statusText = next + " " + rest;
        return;
    }
}

void LuaMinXmlHttpRequest::handleHttpResponse(cc::network::HttpResponse* response, uint64_t generation)
{
    // An aborted or replaced request: only the reference its send took goes back.
    if (generation != _generation) {
        release();
        return;
    }
    if (!response->isSucceed()) {
        // Code 0 means that no HTTP answer came at all; the flag keeps `response` from giving JSON
        // or bytes.
        if (response->getResponseCode() == 0) {
            errorFlag = true;
            status = 0;
            statusText.clear();
        }
    } else {
        const std::vector<char>& header = *response->getResponseHeader();
        std::string text(header.begin(), header.end());
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The last line may lack its '\n'; it then ends with the text, and `start` moves past
            // the size, which ends the loop.
            if (end == std::string::npos)
                end = text.size();
            parseResponseHeaderLine(text.substr(start, end - start));
            start = end + 1;
        }
        const long code = response->getResponseCode();
        // Only 200 takes the body and moves the state to 4; any other code leaves both as they
        // were.
        if (code == 200) {
            status = 200;
            readyState = 4;
            // Taken, not copied: the response is not read again.
            body.swap(*response->getResponseData());
            response->getResponseData()->clear();
            // Kept apart from `url`, which a later open changes while this body is still held.
            bodyUrl = url;
            byteTable = ByteTable::kNotMade;
        } else {
            // The server's answer stays visible (404, 500, ...).
            status = static_cast<int>(code);
        }
    }
    // Called after the fields are set, so the script can read the answer inside its handler. It is
    // called for failures too.
    if (const int handler = ScriptHandlerMgr::getInstance()->findHandler(this, Kind::XhrReadyStateHandler)) {
        if (cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine()) {
            cc::HandlerEventData data(handler, "");
            cc::ScriptEvent event(cc::ScriptEventKind::CommonEvent, &data);
            engine->dispatchScriptEvent(&event);
        }
    }
    // Has to stay last: this may be the final reference, and the object is then deleted.
    release();
}

namespace {

// The functions below use the result without a null test, so they depend on checked_self giving an
// object whenever it returns.
LuaMinXmlHttpRequest* self(lua_State* L, const char* function)
{
    return bindings::checked_self<LuaMinXmlHttpRequest>(L, kRequestType, function);
}

// Values after the object.
int countAfterSelf(lua_State* L) { return lua_gettop(L) - 1; }

// For a setter called with the object alone, the report reads "'setTimeout' function of
// XMLHttpRequest" with count 0 and 1 expected.
void checkCount(lua_State* L, const char* function, int expected)
{
    const int argc = countAfterSelf(L);
    if (argc != expected) {
        const std::string message = std::string("'") + function + "' function of XMLHttpRequest";
        bindings::wrong_count(L, bindings::kWrongCountNamed, message.c_str(), argc, expected);
    }
}

// A string or a number as text; any other value (tolua gives no text for it)
// is the empty text.
std::string requestTextAt(lua_State* L, int index)
{
    const char* text = tolua_tostring(L, index, "");
    return text ? text : "";
}

int xhr_new(lua_State* L)
{
    const int argc = countAfterSelf(L);
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "XMLHttpRequest", argc, 0);
    auto* object = new LuaMinXmlHttpRequest();
    tolua_pushusertype(L, static_cast<void*>(object), kRequestType);
    // The userdata takes over the reference the new object starts with; xhr_collect gives it back.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int xhr_collect(lua_State* L)
{
    // Released, not deleted: a send still under way holds its own reference, and the object then
    // outlives its userdata.
    if (auto* object = static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr)))
        object->release();
    return 0;
}

int xhr_open(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "open");
    const int argc = countAfterSelf(L);
    // Two values are the minimum; further ones are accepted and not read.
    if (argc < 2)
        return bindings::wrong_count(L, bindings::kWrongCountNamed, "'open' function of XMLHttpRequest", argc, 2);
    object->open(requestTextAt(L, 2), requestTextAt(L, 3));
    return 0;
}

int xhr_send(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "send");
    size_t count = 0;
    // Exactly one value can be a body. nil or a table has no text, so lua_tolstring gives null and
    // the request goes without data. The size comes from Lua, so zero bytes inside the string are
    // kept.
    const char* data = countAfterSelf(L) == 1 ? lua_tolstring(L, 2, &count) : nullptr;
    object->send(data, data ? count : 0);
    return 0;
}

int xhr_abort(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "abort");
    if (countAfterSelf(L) == 0)
        object->abort();
    return 0;
}

int xhr_setRequestHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "setRequestHeader");
    checkCount(L, "setRequestHeader", 2);
    object->setRequestHeader(requestTextAt(L, 2), requestTextAt(L, 3));
    return 0;
}

int xhr_getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "getAllResponseHeaders");
    checkCount(L, "getAllResponseHeaders", 0);
    tolua_pushstring(L, object->getAllResponseHeaders().c_str());
    return 1;
}

int xhr_getResponseHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "getResponseHeader");
    checkCount(L, "getResponseHeader", 1);
    const std::string* value = object->getResponseHeader(requestTextAt(L, 2));
    // An absent header gives no value, which a script sees as nil, while a present but empty one
    // gives "".
    if (!value)
        return 0;
    tolua_pushstring(L, value->c_str());
    return 1;
}

int xhr_registerScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "registerScriptHandler");
    checkCount(L, "registerScriptHandler", 1);
    const int handler = refid_ref_function(L, 2);
    // The handler belongs to the object, not to one send, so it serves later requests too until it
    // is unregistered or the object goes.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(object, handler, Kind::XhrReadyStateHandler);
    return 0;
}

int xhr_unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "unregisterScriptHandler");
    checkCount(L, "unregisterScriptHandler", 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(object, Kind::XhrReadyStateHandler);
    return 0;
}

// Properties: getters receive (object, key), setters (object, value).

int xhr_get_responseType(lua_State* L)
{
    tolua_pushnumber(L, self(L, "responseType")->responseType);
    return 1;
}

int xhr_set_responseType(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "setResponseType");
    checkCount(L, "setResponseType", 1);
    // Any number is stored; one that is neither the JSON nor the byte type makes `response` give
    // the plain body text.
    object->responseType = lua_number_to_int(tolua_tonumber(L, 2, 0));
    return 0;
}

int xhr_get_withCredentials(lua_State* L)
{
    tolua_pushboolean(L, self(L, "withCredentials")->withCredentials);
    return 1;
}

int xhr_set_withCredentials(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "setWithCredentials");
    checkCount(L, "setWithCredentials", 1);
    // Follows Lua's idea of truth: only nil and false turn it off, so the number 0 turns it on.
    object->withCredentials = lua_toboolean(L, 2) != 0;
    return 0;
}

int xhr_get_timeout(lua_State* L)
{
    tolua_pushnumber(L, self(L, "timeout")->timeout);
    return 1;
}

int xhr_set_timeout(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "setTimeout");
    checkCount(L, "setTimeout", 1);
    // Counted in milliseconds. send copies it into the engine request, so a change affects the
    // next send, not one under way.
    object->timeout = lua_number_wrap32(tolua_tonumber(L, 2, 0));
    return 0;
}

int xhr_get_readyState(lua_State* L)
{
    // The values set here are 0 after abort, 1 after open and 4 after an answer with code 200.
    lua_pushinteger(L, self(L, "readyState")->readyState);
    return 1;
}

int xhr_get_status(lua_State* L)
{
    lua_pushinteger(L, self(L, "status")->status);
    return 1;
}

int xhr_get_statusText(lua_State* L)
{
    lua_pushstring(L, self(L, "statusText")->statusText.c_str());
    return 1;
}

int xhr_get_responseText(lua_State* L)
{
    const std::vector<char>& body = self(L, "responseText")->body;
    // Pushed with its size, so zero bytes survive. Neither state nor error flag is looked at: the
    // body of the last 200 answer stays readable until the next one replaces it.
    lua_pushlstring(L, body.data(), body.size());
    return 1;
}

// The registry's table from a request's userdata to the byte table of its
// answer; its keys are weak, so an entry goes with the userdata.
const char* const kByteTables = "cc.XMLHttpRequest byte tables";

// [-0, +1] The byte table of the request's answer at 1 (its userdata).
int makeByteTable(lua_State* L)
{
    // Called with the userdata at 1, which becomes the key, and the plain object pointer at 2. It
    // runs in a protected call, so no local may need a destructor.
    const auto* object = static_cast<const LuaMinXmlHttpRequest*>(lua_touserdata(L, 2));
    const std::vector<char>& body = object->body;
    lua_createtable(L, static_cast<int>(body.size()), 0);
    for (size_t i = 0; i < body.size(); ++i) {
        // Where char is signed, a byte such as 0xFF would read as -1; the cast gives 255.
        lua_pushinteger(L, static_cast<unsigned char>(body[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kByteTables);
    // The registry's table is made on first use and then shared by all requests of this Lua state.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kByteTables);
    }
    lua_pushvalue(L, 1);
    // With the key pushed, the stack ends in byte table, registry table, userdata, so -3 is the
    // byte table. After this push -3 is the registry table, which lua_rawset fills.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 1;
}

// `response` as bytes: the table is made once per answer and every read of
// that answer gives it; an answer past the bound, or whose table does not fit
// in memory, gives nothing, with a log line.
int pushByteTable(lua_State* L, LuaMinXmlHttpRequest& object)
{
    using ByteTable = LuaMinXmlHttpRequest::ByteTable;
    // Stays refused until the next 200 answer resets the mark, so the log line below comes once
    // per answer.
    if (object.byteTable == ByteTable::kRefused)
        return 0;
    if (object.byteTable == ByteTable::kMade) {
        lua_getfield(L, LUA_REGISTRYINDEX, kByteTables);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 1);
            lua_rawget(L, -2);
            lua_remove(L, -2);
            if (lua_istable(L, -1))
                return 1;
        }
        // Both ways here leave one value to drop: what the registry held instead of a table, or
        // the entry that was not found.
        lua_pop(L, 1);
        // The userdata was collected and made again: the table went with it.
    }
    const size_t count = object.body.size();
    if (count > LuaMinXmlHttpRequest::kMaxByteTableBytes) {
        object.byteTable = ByteTable::kRefused;
        cc::log("XMLHttpRequest: %s: an answer of %zu bytes is not given as bytes (more than %zu); response is nil, "
                "responseText holds it",
                cc::network::addressForLog(object.bodyUrl).c_str(), count,
                LuaMinXmlHttpRequest::kMaxByteTableBytes);
        return 0;
    }
    lua_pushcfunction(L, makeByteTable);
    lua_pushvalue(L, 1);
    lua_pushlightuserdata(L, &object);
    // The mark is left at not made, so a later read tries again, unlike an answer refused for its
    // size.
    if (lua_pcall(L, 2, 1, 0) != 0) {
        cc::log("XMLHttpRequest: an answer of %zu bytes is not given as bytes: %s", count, lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    object.byteTable = ByteTable::kMade;
    return 1;
}

int xhr_get_response(lua_State* L)
{
    LuaMinXmlHttpRequest* object = self(L, "response");
    const bool done = object->readyState == 4 && !object->errorFlag;
    const std::vector<char>& body = object->body;
    switch (object->responseType) {
    case LuaMinXmlHttpRequest::kJson:
        // No value before the answer is complete. Afterwards the script gets the JSON as text and
        // parses it itself.
        if (!done)
            return 0;
        lua_pushlstring(L, body.data(), body.size());
        return 1;
    case LuaMinXmlHttpRequest::kArrayBuffer:
        if (!done || !LuaEngine::getInstance()->getLuaStack())
            return 0;
        return pushByteTable(L, *object);
    // Needs no finished answer: before the first one it gives the empty string, later the last
    // body taken.
    default:
        lua_pushlstring(L, body.data(), body.size());
        return 1;
    }
}

} // namespace

int bind_xml_http_request_class(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kRequestType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // Names cc.Ref as the base, so scripts can also use what that class offers; xhr_collect
    // becomes the collector.
    tolua_cclass(L, "XMLHttpRequest", kRequestType, "cc.Ref", xhr_collect);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", xhr_get_responseType, xhr_set_responseType);
    tolua_variable(L, "withCredentials", xhr_get_withCredentials, xhr_set_withCredentials);
    tolua_variable(L, "timeout", xhr_get_timeout, xhr_set_timeout);
    // A null setter marks the property as having no write function; these five fields are filled
    // by the request's own methods.
    tolua_variable(L, "readyState", xhr_get_readyState, nullptr);
    tolua_variable(L, "status", xhr_get_status, nullptr);
    tolua_variable(L, "statusText", xhr_get_statusText, nullptr);
    tolua_variable(L, "responseText", xhr_get_responseText, nullptr);
    tolua_variable(L, "response", xhr_get_response, nullptr);
    bindings::guarded_function(L, "new", xhr_new);
    bindings::guarded_function(L, "open", xhr_open);
    bindings::guarded_function(L, "send", xhr_send);
    bindings::guarded_function(L, "abort", xhr_abort);
    bindings::guarded_function(L, "setRequestHeader", xhr_setRequestHeader);
    bindings::guarded_function(L, "getAllResponseHeaders", xhr_getAllResponseHeaders);
    bindings::guarded_function(L, "getResponseHeader", xhr_getResponseHeader);
    bindings::guarded_function(L, "registerScriptHandler", xhr_registerScriptHandler);
    bindings::guarded_function(L, "unregisterScriptHandler", xhr_unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
