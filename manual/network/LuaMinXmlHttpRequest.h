// cc.XMLHttpRequest: the browser request object's names over the engine's
// HTTP client, one engine request per object; responses reach the Lua
// handler filed for the object under kind 30.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "network/HttpRequest.h"

class LuaMinXmlHttpRequest : public cc::Ref {
public:
    enum ResponseType { kText = 0, kArrayBuffer = 1, kJson = 4 };
    // The longest body that `response` gives as a table of bytes (16 bytes
    // of memory a byte: at most 512 MiB); a longer one gives nil.
    static constexpr size_t kMaxByteTableBytes = size_t(32) << 20;
    // Where the byte table of the current body stands: made once per answer.
    enum class ByteTable { kNotMade, kMade, kRefused };

    LuaMinXmlHttpRequest();
    // Empties both header maps, releases the engine request and the handler
    // filed for the object.
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url);
    // Sends the stored request; `data` is used for POST and PUT only.
    void send(const char* data, size_t count);
    void abort();
    void setRequestHeader(const std::string& name, const std::string& value);
    std::string getAllResponseHeaders() const;
    // Null when no response header has the name.
    const std::string* getResponseHeader(const std::string& name) const;

    // Called on the main thread once per send, with the number of that send:
    // an answer of an earlier one (aborted, or replaced by open or send)
    // changes nothing and calls no handler.
    void handleHttpResponse(cc::network::HttpResponse* response, uint64_t generation);

    int readyState = 0;
    int status = 0;
    std::string statusText;
    int responseType = kText;
    uint32_t timeout = 0;  // milliseconds; 0: the client's own time-outs
    bool withCredentials = true;
    bool errorFlag = false;
    std::string url;
    std::string method;
    std::vector<char> body;  // of the last response with status 200, taken from it
    std::string bodyUrl;     // the URL that gave `body`
    ByteTable byteTable = ByteTable::kNotMade;

private:
    void parseResponseHeaderLine(const std::string& line);

    cc::network::HttpRequest* _request;
    // Counts sends, opens and aborts: only the latest send's answer counts.
    uint64_t _generation = 0;
    std::map<std::string, std::string> _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
};
