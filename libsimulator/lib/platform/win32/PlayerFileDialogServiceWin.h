// The file dialog service of the Windows player: the common open and save
// dialogs and the folder picker, with UTF-8 texts on the program's side.
// Paths and start folders keep the form they come in: a folder of several
// chosen files is joined to each name with "\", or with "/" when the folder
// is written with "/" only.
#pragma once

#include "platform/PlayerServiceProtocol.h"
#include "windows_stub.h"

namespace player {

class PlayerFileDialogServiceWin : public PlayerFileDialogServiceProtocol {
public:
    explicit PlayerFileDialogServiceWin(HWND hwnd) : _hwnd(hwnd) {}

    std::string openFile(const std::string& title, const std::string& directory,
                         const std::string& extensions) override;
    std::vector<std::string> openMultiple(const std::string& title, const std::string& directory,
                                          const std::string& extensions) override;
    // A path longer than the dialog's 260-character name buffer is not put in
    // it: the dialog then opens with an empty name.
    std::string saveFile(const std::string& title, const std::string& path) override;
    std::string openDirectory(const std::string& title, const std::string& directory) override;

    // The dialog's filter list for an extensions text: pairs of description
    // and pattern, each ended by a zero character, and one more zero at the
    // end. Empty entries are skipped; nothing left gives "All Files (*.*)".
    static std::wstring filterList(const std::string& extensions);
    // The results of a multiple-selection buffer of `size` characters.
    static std::vector<std::string> splitMultipleSelection(const WCHAR* buffer, size_t size);

protected:
    std::vector<std::string> openMultipleInternal(const std::string& title, const std::string& directory,
                                                  const std::string& extensions, bool multiple);
    // The directory, else the current directory; empty when neither fits
    // the 260-character start-folder buffer.
    static std::wstring startFolder(const std::string& directory, const char* operation);

    HWND _hwnd = nullptr;
};

} // namespace player
