// The player: the one process-wide object through which the program reaches
// the native services of the game window (menus, message boxes, file dialogs,
// edit boxes, external tasks). A second player is a programming error.
#pragma once

#include "platform/PlayerServiceProtocol.h"

#include <cstdint>

namespace player {

// Copied in and out whole; nothing interprets it.
struct PlayerSettings {
    int32_t values[3] = {0, 0, 0};
};

class PlayerProtocol {
public:
    // The player, or null before one is created.
    static PlayerProtocol* getInstance();
    // Destroys the player when there is one.
    static void purgeInstance();

    virtual ~PlayerProtocol();

    void setPlayerSettings(const PlayerSettings& settings) { _settings = settings; }
    PlayerSettings getPlayerSettings() const { return _settings; }

    virtual PlayerFileDialogServiceProtocol* getFileDialogService() = 0;
    virtual PlayerMessageBoxServiceProtocol* getMessageBoxService() = 0;
    virtual PlayerMenuServiceProtocol* getMenuService() = 0;
    virtual PlayerEditBoxServiceProtocol* getEditBoxService() = 0;
    virtual PlayerTaskServiceProtocol* getTaskService() = 0;

protected:
    PlayerProtocol();

    static PlayerProtocol* _instance;
    PlayerSettings _settings;
};

} // namespace player
