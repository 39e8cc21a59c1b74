// The engine's HTTP client on libcurl. Real: GET, POST, PUT and DELETE with
// headers and bodies over one worker thread (curl multi, transfers run side
// by side), connect and read time-outs, a per-request bound on the whole
// transfer; every response reaches its request's callback on the main thread
// through the scheduler's main-thread queue, once per send. Simplified: no
// cookies, no TLS settings of its own (curl's defaults), no send queue limit.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/HttpRequest.h"
#include "network/MainThreadDelivery.h"

namespace cc::network {

class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the worker (transfers in flight are dropped, their requests
    // released on the main thread) and frees the client.
    static void destroyInstance();

    // Both queue the request for the worker, which starts it at once; the
    // request is retained until its response has been delivered.
    void send(HttpRequest* request);
    void sendImmediate(HttpRequest* request);

    // Seconds; used by requests without a time-out of their own.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead();

private:
    struct Transfer;
    HttpClient();
    ~HttpClient();
    void run();
    void start(std::unique_ptr<Transfer> transfer);
    void finish(Transfer* transfer, int curlResult);

    std::mutex _mutex;
    std::deque<std::unique_ptr<Transfer>> _pending;  // guarded by _mutex
    bool _stopping = false;                          // guarded by _mutex
    int _timeoutForConnect = 30;                     // guarded by _mutex
    int _timeoutForRead = 60;                        // guarded by _mutex
    std::deque<std::unique_ptr<Transfer>> _running;  // worker thread only
    std::vector<void*> _idle;                        // CURL*, worker thread only
    void* _multi;                                    // CURLM*
    std::thread _thread;
    MainThreadDelivery<HttpClient> _delivery;
};

} // namespace cc::network
