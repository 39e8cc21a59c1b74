// The engine's HTTP client, a front end of the HTTP transport. Real: GET,
// POST, PUT and DELETE with headers and bodies, transfers side by side on
// the transport's worker, connect and read time-outs, a per-request bound
// on the whole transfer; every response reaches its request's callback on
// the main thread through the scheduler's main-thread queue, once per send.
// An answer body past limits::kMaxResponseBytes stops its transfer: the
// request fails ("Maximum file size exceeded") with response code 0.
// Simplified: no cookies, no TLS settings of its own (curl's defaults), no
// send queue limit. Used from the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "network/HttpRequest.h"
#include "network/HttpTransport.h"

namespace cc::network {

class HttpClient {
public:
    static HttpClient* getInstance();
    // Cancels the client's transfers (their requests are released, their
    // callbacks never run) and frees the client.
    static void destroyInstance();

    // Both start the transfer at once; the request is retained until its
    // response has been delivered.
    void send(HttpRequest* request);
    void sendImmediate(HttpRequest* request);

    // Seconds; used by requests without a time-out of their own.
    void setTimeoutForConnect(int seconds) { _timeoutForConnect = seconds; }
    int getTimeoutForConnect() const { return _timeoutForConnect; }
    void setTimeoutForRead(int seconds) { _timeoutForRead = seconds; }
    int getTimeoutForRead() const { return _timeoutForRead; }

private:
    HttpClient() = default;
    ~HttpClient();
    void deliver(uint64_t id, TransferResult& result);

    int _timeoutForConnect = 30;
    int _timeoutForRead = 60;
    // Transfers in flight, with the request and callback of each send.
    struct Send {
        HttpTransport::Handle transfer;
        HttpRequest* request;  // retained
        HttpRequest::ResponseCallback callback;
        // Filled by the worker until the transfer ends; handed to the
        // response whole.
        std::shared_ptr<std::vector<char>> body;
        // As sent, for the log line of a failure.
        const char* method;
        std::string url;
    };
    std::map<uint64_t, Send> _sends;
    uint64_t _lastSend = 0;
};

} // namespace cc::network
