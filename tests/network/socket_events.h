// Records a WebSocket's events as one text ("open;text:hi;close;").
#pragma once

#include <string>

#include "network/WebSocket.h"

class SocketEvents : public cc::network::WebSocket::Delegate {
public:
    using WebSocket = cc::network::WebSocket;
    void onOpen(WebSocket*) override { events += "open;"; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        // The length bounds the payload, not a terminator, so zero bytes inside a message are
        // kept; an empty text adds "text:;".
        events += std::string(data.isBinary ? "binary:" : "text:") + std::string(data.bytes, size_t(data.len)) + ";";
    }
    void onClose(WebSocket*) override { events += "close;"; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { events += "error;"; }
    // In order of arrival; no callback here clears it.
    std::string events;
};
