// cc.WebSocket: an engine socket that is its own delegate and turns the
// connection's events into calls of the Lua handlers filed for it in
// ScriptHandlerMgr (kinds 16 to 19).
#pragma once

#include "network/WebSocket.h"

class LuaWebSocket : public cc::network::WebSocket, public cc::network::WebSocket::Delegate {
public:
    // Releases every handler filed for the object, then closes and joins the
    // connection (the engine socket's destructor).
    ~LuaWebSocket() override;

    void onOpen(cc::network::WebSocket* ws) override;
    void onMessage(cc::network::WebSocket* ws, const cc::network::WebSocket::Data& data) override;
    void onClose(cc::network::WebSocket* ws) override;
    void onError(cc::network::WebSocket* ws, const cc::network::WebSocket::ErrorCode& error) override;
};
