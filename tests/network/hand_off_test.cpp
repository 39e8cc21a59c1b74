// No frame of an HTTP exchange or a WebSocket's life wakes the network
// thread by a condition variable's signal, which can wait until an earlier
// woken thread has run (a frame then waits for a worker with no processor).
// The wakes are taken over by the test program (WakeWatch), so the verdict
// does not depend on how busy the machine is.
#include "2d/Director.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "network_servers.h"
#include "pump_frames.h"
#include "socket_events.h"
#include "wake_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using cc::network::HttpClient;
using cc::network::HttpRequest;
using cc::network::HttpResponse;
using cc::network::WebSocket;

// The work of a case, run on the watched thread with frames between its
// steps; what it saw, for a check that it did what it should.
std::string httpRequests(nettest::HttpServer& server)
{
    std::string answers;
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(server.url("/hello"));
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            ++answered;
            if (response->getResponseCode() != 200)
                answers += std::to_string(response->getResponseCode()) + ";";
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }
    if (!nettest::pumpUntil([&] { return answered == 20; }))
        return std::to_string(answered) + " of 20 answered";
    return answers.empty() ? "20 answered" : answers;
}

std::string webSocketLife(nettest::EchoServer& server)
{
    SocketEvents recorder;
    WebSocket socket;
    if (!socket.init(recorder, server.url()))
        return "init refused";
    nettest::pumpUntil([&] { return socket.getReadyState() == WebSocket::State::OPEN; });
    for (int i = 0; i < 20; ++i)
        socket.send("m" + std::to_string(i % 10));
    nettest::pumpUntil([&] { return server.messagesReceived() >= 20 && recorder.events.size() >= 5 + 20 * 8; });
    socket.closeAsync();
    nettest::pumpUntil([&] { return socket.getReadyState() == WebSocket::State::CLOSED; });
    const bool whole = recorder.events.rfind("open;text:m0;", 0) == 0 &&
                       recorder.events.size() >= 6 && recorder.events.compare(recorder.events.size() - 6, 6, "close;") == 0;
    return whole ? "open, 20 echoes, close" : recorder.events;
}

TEST(HandOffTest, NetworkFramesWakeTheNetworkThreadWithoutACondition)
{
    // The servers are made before the watch: their own wakes are not a frame's.
    nettest::HttpServer http;
    nettest::EchoServer echo;
    struct Case {
        const char* work;
        std::function<std::string()> run;
        std::string expected;
    } cases[] = {
        {"20 HTTP requests", [&] { return httpRequests(http); }, "20 answered"},
        {"a WebSocket's life", [&] { return webSocketLife(echo); }, "open, 20 echoes, close"},
    };
    for (const Case& c : cases) {
        std::string outcome, wakes;
        {
            WakeWatch watch;
            outcome = c.run();
            wakes = watch.wakes();
        }
        EXPECT_EQ(outcome, c.expected) << c.work;
        EXPECT_TRUE(wakes.empty()) << c.work << ": a frame woke a worker by a condition variable or joined one, which can wait "
                                   << "for a worker that has no processor: " << wakes;
    }
}

} // namespace
