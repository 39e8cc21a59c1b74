// The base of the player's native services and the protocol of each service.
// Each service's operations are declared with the service itself; the Windows
// services implement them for the game window.
#pragma once

namespace player {

class PlayerServiceProtocol {
public:
    virtual ~PlayerServiceProtocol() = default;
};

class PlayerMenuServiceProtocol : public PlayerServiceProtocol {};
class PlayerMessageBoxServiceProtocol : public PlayerServiceProtocol {};
class PlayerFileDialogServiceProtocol : public PlayerServiceProtocol {};
class PlayerEditBoxServiceProtocol : public PlayerServiceProtocol {};
class PlayerTaskServiceProtocol : public PlayerServiceProtocol {};

} // namespace player
