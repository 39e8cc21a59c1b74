// The built program copied into a temporary folder of its own. The program's
// writable path is its own folder: a run of the copy saves its settings
// (UserDefault.xml) and pictures beside the copy, and build/bin/ stays as the
// build made it. Test programs that run it say RUNS_PROGRAM (dorvane_test).
#pragma once

#include <filesystem>
#include <string>

#include "temp_folder.h"

class ProgramCopy {
public:
    ProgramCopy() : _path(_folder.file("dorvane"))
    {
        std::filesystem::copy_file(DORVANE_BINARY_DIR "/bin/dorvane", _path);
    }

    // The copy, and the folder that holds it (its writable path, without the last "/").
    const std::string& path() const { return _path; }
    const std::string& folder() const { return _folder.path(); }

private:
    TempFolder _folder;
    std::string _path;
};
