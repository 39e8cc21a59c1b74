// A cpp-httplib server on 127.0.0.1 with an ephemeral port, run on its own
// thread for the life of the object, a flag that lets its held handlers end,
// and a frame pump for the engine.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "2d/Director.h"

namespace gamenet_test {

class TestServer {
public:
    // One request per connection: no keep-alive wait when the server stops.
    TestServer() { http.set_keep_alive_max_count(1); }
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server http;

    // Starts serving the routes set on `http` so far. The listening thread
    // makes the request threads; this returns once they exist, so that a
    // test counting the process's threads sees them before it counts.
    void start()
    {
        // The socket listens from here on: early requests wait in its backlog.
        _port = http.bind_to_any_port("127.0.0.1");
        auto made = std::make_shared<std::promise<void>>();
        auto signal = std::make_shared<std::once_flag>();
        auto tell = [made, signal] { std::call_once(*signal, [&] { made->set_value(); }); };
        auto makeQueue = http.new_task_queue;
        http.new_task_queue = [makeQueue, tell] {
            auto* queue = makeQueue();
            tell();
            return queue;
        };
        _thread = std::thread([this, tell] {
            http.listen_after_bind();
            tell();
        });
        made->get_future().wait();
    }
    void stop()
    {
        http.stop();
        if (_thread.joinable())
            _thread.join();
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    int _port = 0;
    std::thread _thread;
};

// Sets `flag` when it goes. Declared after a server, it lets a handler that
// waits for the flag end before the server stops, whatever the test did.
class Release {
public:
    explicit Release(std::atomic<bool>& flag) : _flag(flag) {}
    ~Release() { _flag = true; }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    std::atomic<bool>& _flag;
};

// Runs engine frames until `done` holds; false when the deadline passes. The
// deadline bounds only a wait that fails: a busy machine may be slow to get
// there.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs a few frames, for checks that nothing more arrives.
inline void pumpFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace gamenet_test
