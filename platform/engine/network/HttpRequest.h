// The engine's HTTP request and response records. Real: what the HTTP client
// sends and what it received (status, body and raw header bytes, the error
// text of a failed transfer). The client copies a request when it is sent,
// so a request may be changed and sent again while an earlier send is in
// flight.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Field.h"
#include "base/Ref.h"

namespace cc::network {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST, PUT, DELETE, UNKNOWN };
    using ResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

    HttpRequest() = default;

    CC_FIELD(Type, _requestType, RequestType, Type::GET)
    CC_FIELD_REF(std::string, _url, Url, {})
    CC_FIELD_REF(std::string, _tag, Tag, {})
    // Header lines ("Name: value"), sent as given.
    CC_FIELD_REF(std::vector<std::string>, _headers, Headers, {})
    // Bound on the whole transfer in milliseconds; 0 leaves the client's
    // connect and read time-outs in force.
    CC_FIELD(uint32_t, _timeoutMilliseconds, TimeoutMilliseconds, 0)
    CC_FIELD_REF(ResponseCallback, _callback, ResponseCallback, {})

    // The body of a POST or PUT (any bytes, zero bytes included).
    void setRequestData(const char* data, size_t count) { _data.assign(data ? data : "", data ? count : 0); }
    const std::string& getRequestData() const { return _data; }

private:
    std::string _data;
};

class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }
    // The transfer completed and an HTTP answer arrived (of any status code).
    CC_FLAG(_succeed, Succeed, false)
    CC_FIELD(long, _responseCode, ResponseCode, 0)
    // The body and the raw header lines (status line included), as received.
    std::vector<char>* getResponseData() { return &_data; }
    std::vector<char>* getResponseHeader() { return &_header; }
    CC_FIELD_REF(std::string, _errorBuffer, ErrorBuffer, {})

private:
    HttpRequest* _request;  // retained
    std::vector<char> _data;
    std::vector<char> _header;
};

} // namespace cc::network
