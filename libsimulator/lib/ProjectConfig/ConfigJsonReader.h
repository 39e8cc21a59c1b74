// The process-wide reader of the project file "config.json": initial window
// size, title and orientation, entry script, development ports and bind
// address, each with a default that a project file may overwrite.
#pragma once

#include "ProjectConfig/ScreenSizePresets.h"
#include "math/Math.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

class ConfigJsonReader {
public:
    // Created with the defaults on first use, which reads "config.json".
    static ConfigJsonReader* getInstance();
    static void destroyInstance();

    // Reads a project file (empty: "config.json" through the engine's search
    // paths) and overwrites the values it names.
    void readConfig(const std::string& filePath = "");

    cc::Size getInitViewSize() const;
    void setInitViewSize(const cc::Size& size);
    std::string getInitViewName() const;
    std::string getEntryFile() const;
    void setEntryFile(const std::string& entryFile);
    bool isLandscape() const;
    bool isWindowTop() const;
    int getConsolePort() const;
    void setConsolePort(int port);
    int getUploadPort() const;
    void setUploadPort(int port);
    int getDebugPort() const;
    void setDebugPort(int port);
    const std::string& getBindAddress() const;
    void setBindAddress(const std::string& address);

    int getScreenSizeCount() const;
    // index below getScreenSizeCount().
    SimulatorScreenSize getScreenSize(int index) const;
    const rapidjson::Document& getDocument() const;

    static const char* const kDefaultViewName;

private:
    ConfigJsonReader();

    void readInitConfig(const rapidjson::Value& init, const std::string& path);
    void readScreenSizes(const rapidjson::Value& list, const std::string& path);

    std::vector<SimulatorScreenSize> _screenSizes;
    cc::Size _initViewSize;
    std::string _initViewName;
    std::string _entryFile;
    bool _isLandscape;
    bool _isWindowTop;
    int _consolePort;
    int _uploadPort;
    int _debugPort;
    std::string _bindAddress;
    rapidjson::Document _document;
};
