// Round trips over loopback against servers started here. Every engine path
// hands its result to the main thread through the scheduler's queue, which
// the loop drains as the program's frame would; the bare peers hand theirs
// over the same way in plain C++ (MainThreadQueue). BM_*VsBare run ours and
// the bare peer in alternating round trips and report "vs_bare", our time
// per round trip over the peer's.
#include "2d/Director.h"
#include "LuaEngine.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "lua_module_openers.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "network_servers.h"

#define ASIO_STANDALONE
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kMessage(32, 'm');

// Drains the main-thread queue until `done` holds (an empty queue is
// looked at without its lock, so spinning here does not slow the posting).
void drainUntil(const std::function<bool()>& done)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    while (!done())
        scheduler->runFunctionsInMainThread();
}

// The bare peers' hand-off of each result to the main thread: a locked list
// of functions that the main thread swaps out and runs, an empty list seen
// without the lock (what the engine's scheduler queue does).
class MainThreadQueue {
public:
    void post(std::function<void()> function)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _functions.push_back(std::move(function));
        _queued.store(true, std::memory_order_release);
    }
    void drainUntil(const std::function<bool()>& done)
    {
        while (!done())
            run();
    }

private:
    void run()
    {
        if (!_queued.load(std::memory_order_acquire))
            return;
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            functions.swap(_functions);
            _queued.store(false, std::memory_order_relaxed);
        }
        for (auto& function : functions)
            function();
    }
    std::mutex _mutex;
    std::vector<std::function<void()>> _functions;
    std::atomic<bool> _queued{false};
};

using Clock = std::chrono::steady_clock;

// Runs `ours` and `bare` round trips alternately; the iteration time is ours.
void compareRoundTrips(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& bare)
{
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        bare();
        const auto t2 = Clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += mine;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
    }
    state.counters["round_trips/s"] = double(state.iterations()) / oursSeconds;
    state.counters["bare_round_trips/s"] = double(state.iterations()) / bareSeconds;
    state.counters["vs_bare"] = oursSeconds / bareSeconds;
}

class Counter : public cc::network::WebSocket::Delegate {
public:
    void onOpen(cc::network::WebSocket*) override { open = true; }
    void onMessage(cc::network::WebSocket*, const cc::network::WebSocket::Data&) override { ++received; }
    void onClose(cc::network::WebSocket*) override {}
    void onError(cc::network::WebSocket*, const cc::network::WebSocket::ErrorCode&) override {}
    bool open = false;
    long received = 0;
};

// An engine socket open to an echo server of its own.
class EngineSocket {
public:
    EngineSocket()
    {
        _socket.init(_counter, _server.url());
        drainUntil([&] { return _counter.open; });
    }
    void roundTrip()
    {
        _socket.send(kMessage);
        ++_expected;
        drainUntil([&] { return _counter.received == _expected; });
    }

private:
    nettest::EchoServer _server;
    Counter _counter;
    cc::network::WebSocket _socket;
    long _expected = 0;
};

// A bare websocketpp client open to an echo server of its own, its events
// handed to the main thread.
class BareSocket {
    using Client = websocketpp::client<websocketpp::config::asio_client>;

public:
    BareSocket()
    {
        _client.clear_access_channels(websocketpp::log::alevel::all);
        _client.clear_error_channels(websocketpp::log::elevel::all);
        _client.init_asio();
        std::error_code ec;
        _connection = _client.get_connection(_server.url(), ec);
        _connection->set_open_handler([this](websocketpp::connection_hdl) { _queue.post([this] { _open = true; }); });
        _connection->set_message_handler(
            [this](websocketpp::connection_hdl, Client::message_ptr) { _queue.post([this] { ++_received; }); });
        _client.connect(_connection);
        _thread = std::thread([this] { _client.run(); });
        _queue.drainUntil([this] { return _open; });
    }
    ~BareSocket()
    {
        asio::post(_client.get_io_service(), [this] { _client.stop(); });
        _thread.join();
    }
    void roundTrip()
    {
        asio::post(_client.get_io_service(), [this] { _connection->send(kMessage, websocketpp::frame::opcode::text); });
        ++_expected;
        _queue.drainUntil([this] { return _received == _expected; });
    }

private:
    nettest::EchoServer _server;
    Client _client;
    Client::connection_ptr _connection;
    MainThreadQueue _queue;
    std::thread _thread;
    bool _open = false;
    long _received = 0;
    long _expected = 0;
};

void BM_EngineWebSocketRoundTrip(benchmark::State& state)
{
    EngineSocket socket;
    for (auto _ : state)
        socket.roundTrip();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineWebSocketRoundTrip)->UseRealTime();

void BM_BareWebSocketRoundTrip(benchmark::State& state)
{
    BareSocket socket;
    for (auto _ : state)
        socket.roundTrip();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareWebSocketRoundTrip)->UseRealTime();

void BM_WebSocketVsBare(benchmark::State& state)
{
    EngineSocket ours;
    BareSocket bare;
    compareRoundTrips(state, [&] { ours.roundTrip(); }, [&] { bare.roundTrip(); });
}
BENCHMARK(BM_WebSocketVsBare)->UseManualTime();

// The engine HTTP client's GET of a server of its own.
class EngineHttp {
public:
    EngineHttp() : _request(new cc::network::HttpRequest())
    {
        _request->setUrl(_server.url("/hello"));
        _request->setResponseCallback([this](cc::network::HttpClient*, cc::network::HttpResponse*) { ++_delivered; });
    }
    ~EngineHttp() { _request->release(); }
    void roundTrip()
    {
        cc::network::HttpClient::getInstance()->sendImmediate(_request);
        ++_expected;
        drainUntil([this] { return _delivered == _expected; });
    }

private:
    nettest::HttpServer _server{true};
    cc::network::HttpRequest* _request;
    long _delivered = 0;
    long _expected = 0;
};

long xhrDone = 0;
int markDone(lua_State*)
{
    ++xhrDone;
    return 0;
}

// cc.XMLHttpRequest's GET of a server of its own, from a Lua function.
class LuaXmlHttpRequest {
public:
    LuaXmlHttpRequest()
    {
        LuaEngine* engine = LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        _L = engine->getLuaStack()->getLuaState();
        bind_network_module(_L);
        lua_register(_L, "mark_done", markDone);
        const std::string setUp = "local xhr = cc.XMLHttpRequest:new()\n"
                                  "xhr:registerScriptHandler(function() mark_done() end)\n"
                                  "function bench_get() xhr:open('GET', '" +
                                  _server.url("/hello") + "') xhr:send() end\n";
        if (luaL_dostring(_L, setUp.c_str()) != 0)
            error = lua_tostring(_L, -1);
    }
    void roundTrip()
    {
        const long expected = xhrDone + 1;
        lua_getglobal(_L, "bench_get");
        lua_call(_L, 0, 0);
        drainUntil([&] { return xhrDone == expected; });
    }
    std::string error;

private:
    nettest::HttpServer _server{true};
    lua_State* _L;
};

size_t keepBody(char*, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(size * count, ' ');
    return size * count;
}

// A libcurl handle for GETs of a server of its own.
class BareCurl {
public:
    BareCurl()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        _easy = curl_easy_init();
        curl_easy_setopt(_easy, CURLOPT_URL, _url.c_str());
        curl_easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_easy, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(_easy, CURLOPT_WRITEDATA, &_body);
    }
    ~BareCurl() { curl_easy_cleanup(_easy); }
    void get()
    {
        _body.clear();
        curl_easy_perform(_easy);
        benchmark::DoNotOptimize(_body.size());
    }

private:
    nettest::HttpServer _server{true};
    const std::string _url = _server.url("/hello");
    std::string _body;
    CURL* _easy;
};

// The bare GET made as the engine client makes it: on a thread of its own,
// the result handed back to the main thread.
class BareCurlOnWorker {
public:
    BareCurlOnWorker()
        : _worker([this] {
              long served = 0;
              for (;;) {
                  {
                      std::unique_lock<std::mutex> lock(_mutex);
                      _wake.wait(lock, [&] { return _stopping || _requested > served; });
                      if (_stopping)
                          return;
                  }
                  _curl.get();
                  ++served;
                  _queue.post([this] { ++_delivered; });
              }
          })
    {
    }
    ~BareCurlOnWorker()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _worker.join();
    }
    void roundTrip()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_requested;
        }
        _wake.notify_one();
        const long expected = _delivered + 1;
        _queue.drainUntil([&] { return _delivered == expected; });
    }

private:
    BareCurl _curl;
    MainThreadQueue _queue;
    std::mutex _mutex;
    std::condition_variable _wake;
    long _requested = 0;
    bool _stopping = false;
    long _delivered = 0;
    std::thread _worker;                      // last: starts once the rest is made
};

void BM_EngineHttpGet(benchmark::State& state)
{
    EngineHttp http;
    for (auto _ : state)
        http.roundTrip();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineHttpGet)->UseRealTime();

void BM_LuaXmlHttpRequestGet(benchmark::State& state)
{
    LuaXmlHttpRequest xhr;
    if (!xhr.error.empty()) {
        state.SkipWithError(xhr.error.c_str());
        return;
    }
    for (auto _ : state)
        xhr.roundTrip();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaXmlHttpRequestGet)->UseRealTime();

// The transfer alone, on the main thread: no thread hop, no hand-off.
void BM_BareCurlGet(benchmark::State& state)
{
    BareCurl curl;
    for (auto _ : state)
        curl.get();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCurlGet)->UseRealTime();

void BM_BareCurlGetOnWorkerThread(benchmark::State& state)
{
    BareCurlOnWorker curl;
    for (auto _ : state)
        curl.roundTrip();
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCurlGetOnWorkerThread)->UseRealTime();

void BM_HttpGetVsBare(benchmark::State& state)
{
    EngineHttp ours;
    BareCurlOnWorker bare;
    compareRoundTrips(state, [&] { ours.roundTrip(); }, [&] { bare.roundTrip(); });
}
BENCHMARK(BM_HttpGetVsBare)->UseManualTime();

void BM_LuaXmlHttpRequestVsBare(benchmark::State& state)
{
    LuaXmlHttpRequest ours;
    if (!ours.error.empty()) {
        state.SkipWithError(ours.error.c_str());
        return;
    }
    BareCurlOnWorker bare;
    compareRoundTrips(state, [&] { ours.roundTrip(); }, [&] { bare.roundTrip(); });
}
BENCHMARK(BM_LuaXmlHttpRequestVsBare)->UseManualTime();

} // namespace
