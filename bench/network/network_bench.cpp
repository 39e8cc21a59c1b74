// Round trips over loopback against servers started here. Every engine path
// hands its result to the main thread through the scheduler's queue, which
// the loop drains as the program's frame would; the bare peers hand theirs
// over through an atomic flag.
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
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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

class Counter : public cc::network::WebSocket::Delegate {
public:
    void onOpen(cc::network::WebSocket*) override { open = true; }
    void onMessage(cc::network::WebSocket*, const cc::network::WebSocket::Data&) override { ++received; }
    void onClose(cc::network::WebSocket*) override {}
    void onError(cc::network::WebSocket*, const cc::network::WebSocket::ErrorCode&) override {}
    bool open = false;
    long received = 0;
};

void BM_EngineWebSocketRoundTrip(benchmark::State& state)
{
    nettest::EchoServer server;
    Counter counter;
    cc::network::WebSocket socket;
    socket.init(counter, server.url());
    drainUntil([&] { return counter.open; });
    long expected = 0;
    for (auto _ : state) {
        socket.send(kMessage);
        ++expected;
        drainUntil([&] { return counter.received == expected; });
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineWebSocketRoundTrip)->UseRealTime();

void BM_BareWebSocketRoundTrip(benchmark::State& state)
{
    using Client = websocketpp::client<websocketpp::config::asio_client>;
    nettest::EchoServer server;
    Client client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    client.init_asio();
    std::atomic<bool> open{false};
    std::atomic<long> received{0};
    std::error_code ec;
    Client::connection_ptr con = client.get_connection(server.url(), ec);
    con->set_open_handler([&](websocketpp::connection_hdl) { open = true; });
    con->set_message_handler([&](websocketpp::connection_hdl, Client::message_ptr) { ++received; });
    client.connect(con);
    std::thread thread([&] { client.run(); });
    while (!open)
        std::this_thread::yield();
    long expected = 0;
    for (auto _ : state) {
        asio::post(client.get_io_service(), [&] { con->send(kMessage, websocketpp::frame::opcode::text); });
        ++expected;
        while (received != expected) {
        }
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    asio::post(client.get_io_service(), [&] { client.stop(); });
    thread.join();
}
BENCHMARK(BM_BareWebSocketRoundTrip)->UseRealTime();

void BM_EngineHttpGet(benchmark::State& state)
{
    nettest::HttpServer server(true);
    auto* request = new cc::network::HttpRequest();
    request->setUrl(server.url("/hello"));
    long delivered = 0;
    request->setResponseCallback([&](cc::network::HttpClient*, cc::network::HttpResponse*) { ++delivered; });
    long expected = 0;
    for (auto _ : state) {
        cc::network::HttpClient::getInstance()->sendImmediate(request);
        ++expected;
        drainUntil([&] { return delivered == expected; });
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    request->release();
}
BENCHMARK(BM_EngineHttpGet)->UseRealTime();

long xhrDone = 0;
int markDone(lua_State*)
{
    ++xhrDone;
    return 0;
}

void BM_LuaXmlHttpRequestGet(benchmark::State& state)
{
    nettest::HttpServer server(true);
    LuaEngine* engine = LuaEngine::getInstance();
    cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    bind_network_module(L);
    lua_register(L, "mark_done", markDone);
    const std::string setUp = "local xhr = cc.XMLHttpRequest:new()\n"
                              "xhr:registerScriptHandler(function() mark_done() end)\n"
                              "function bench_get() xhr:open('GET', '" + server.url("/hello") + "') xhr:send() end\n";
    if (luaL_dostring(L, setUp.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    long expected = xhrDone;
    for (auto _ : state) {
        lua_getglobal(L, "bench_get");
        lua_call(L, 0, 0);
        ++expected;
        drainUntil([&] { return xhrDone == expected; });
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaXmlHttpRequestGet)->UseRealTime();

size_t keepBody(char*, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(size * count, ' ');
    return size * count;
}

void BM_BareCurlGet(benchmark::State& state)
{
    nettest::HttpServer server(true);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    std::string body;
    const std::string url = server.url("/hello");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        curl_easy_perform(easy);
        benchmark::DoNotOptimize(body.size());
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurlGet)->UseRealTime();

// The same transfer as BM_BareCurlGet, handed to a thread of its own and
// back, as the engine client does: what the thread hop alone costs.
void BM_BareCurlGetOnWorkerThread(benchmark::State& state)
{
    nettest::HttpServer server(true);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    std::string body;
    const std::string url = server.url("/hello");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    std::mutex mutex;
    std::condition_variable wake;
    long requested = 0;
    bool stopping = false;
    std::atomic<long> done{0};
    std::thread worker([&] {
        long served = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stopping || requested > served; });
                if (stopping)
                    return;
            }
            body.clear();
            curl_easy_perform(easy);
            done = ++served;
        }
    });
    long expected = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            requested = ++expected;
        }
        wake.notify_one();
        while (done != expected) {
        }
    }
    state.counters["round_trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurlGetOnWorkerThread)->UseRealTime();

} // namespace
