// The player's single-instance rule (see PlayerProtocol.h).
#include "platform/PlayerProtocol.h"

#include "platform/SimulatorAssert.h"

namespace player {

PlayerProtocol* PlayerProtocol::_instance = nullptr;

PlayerProtocol* PlayerProtocol::getInstance()
{
    return _instance;
}

void PlayerProtocol::purgeInstance()
{
    delete _instance;
}

PlayerProtocol::PlayerProtocol()
{
    SIMULATOR_ASSERT(_instance == nullptr, "CAN NOT CREATE MORE PLAYER INSTANCE");
    _instance = this;
}

PlayerProtocol::~PlayerProtocol()
{
    if (_instance == this)
        _instance = nullptr;
}

} // namespace player
