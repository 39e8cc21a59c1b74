// Project configuration: command-line options in both directions, the log
// dump and the language data option.
#include "ProjectConfig/ProjectConfig.h"

#include "base/Ref.h"
#include "studio/LocalizationManager.h"
#include "win_process.h"
#include "win_text.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// "a;b;" -> a, b: a trailing ";" adds no piece, an inner empty one stays.
std::vector<std::string> splitSearchPaths(const std::string& value)
{
    std::vector<std::string> paths;
    std::istringstream in(value);
    for (std::string path; std::getline(in, path, ';');)
        paths.push_back(path);
    return paths;
}

// Each path quoted, a trailing "\" doubled before the closing quote.
std::string joinSearchPaths(const std::vector<std::string>& paths)
{
    std::string joined;
    for (const auto& path : paths) {
        if (!joined.empty())
            joined += ';';
        joined += '"' + path;
        if (!path.empty() && path.back() == '\\')
            joined += '\\';
        joined += '"';
    }
    return joined;
}

const char* debuggerName(int type)
{
    switch (type) {
    case kProjectConfigDebuggerCodeIDE: return "codeide";
    case kProjectConfigDebuggerStudio: return "studio";
    default: return nullptr;
    }
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Option {
    const char* name;
    bool takesValue;
    void (*apply)(ProjectConfig& config, const std::string& value);
};

// The options in the order they are documented; names compare exactly.
const Option kOptions[] = {
    {"-workdir", true, [](ProjectConfig& c, const std::string& v) {
         c.setProjectDir(v);
         if (c.getWritablePath().empty())
             c.setWritablePath(v);
     }},
    {"-writable-path", true, [](ProjectConfig& c, const std::string& v) { c.setWritablePath(v); }},
    {"-entry", true, [](ProjectConfig& c, const std::string& v) { c.setScriptFile(v); }},
    {"-landscape", false, [](ProjectConfig& c, const std::string&) { c.setFrameSize(cc::Size(1500, 750)); }},
    {"-portrait", false, [](ProjectConfig& c, const std::string&) { c.setFrameSize(cc::Size(750, 1500)); }},
    {"-resolution", true, [](ProjectConfig& c, const std::string& v) {
         size_t pos = v.find('x');
         if (pos != std::string::npos && pos > 0)
             c.setFrameSize(cc::Size(std::atoi(v.substr(0, pos).c_str()), std::atoi(v.substr(pos + 1).c_str())));
     }},
    {"-scale", true, [](ProjectConfig& c, const std::string& v) { c.setFrameScale(std::atof(v.c_str())); }},
    {"-write-debug-log", true, [](ProjectConfig& c, const std::string& v) {
         c.setDebugLogFilePath(v);
         c.setWriteDebugLog(true);
     }},
    {"-console", true, [](ProjectConfig& c, const std::string& v) { c.setShowConsole(v == "enable"); }},
    {"-position", true, [](ProjectConfig& c, const std::string& v) {
         size_t pos = v.find(',');
         if (pos != std::string::npos && pos > 0)
             c.setWindowOffset(cc::Vec2(std::atoi(v.substr(0, pos).c_str()), std::atoi(v.substr(pos + 1).c_str())));
     }},
    {"-debugger", true, [](ProjectConfig& c, const std::string& v) {
         if (v == "codeide")
             c.setDebuggerType(kProjectConfigDebuggerCodeIDE);
         else if (v == "studio")
             c.setDebuggerType(kProjectConfigDebuggerStudio);
     }},
    {"-app-menu", false, [](ProjectConfig& c, const std::string&) { c.setAppMenu(true); }},
    {"-resize-window", false, [](ProjectConfig& c, const std::string&) { c.setResizeWindow(true); }},
    {"-retina-display", false, [](ProjectConfig& c, const std::string&) { c.setRetinaDisplay(true); }},
    {"-port", false, [](ProjectConfig&, const std::string&) { cc::log("TODO:"); }},
    {"-listen", true, [](ProjectConfig& c, const std::string& v) { c.setListenAddress(v); }},
    {"-search-path", true, [](ProjectConfig& c, const std::string& v) { c.setSearchPaths(splitSearchPaths(v)); }},
    {"-first-search-path", true,
     [](ProjectConfig& c, const std::string& v) { c.setFirstSearchPaths(splitSearchPaths(v)); }},
    {"-language-data-path", true, [](ProjectConfig& c, const std::string& v) { c.loadLanguageData(v); }},
};

} // namespace

void ProjectConfig::parseCommandLine(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        for (const auto& option : kOptions) {
            if (args[i] != option.name)
                continue;
            std::string value;
            if (option.takesValue) {
                if (i + 1 >= args.size())
                    return;
                value = args[++i];
            }
            option.apply(*this, value);
            break;
        }
    }
}

std::vector<ProjectConfig::Entry> ProjectConfig::makeCommandLineEntries(unsigned int mask) const
{
    std::vector<Entry> entries;
    auto add = [&entries](const std::string& option, const std::string& value, bool commandLineForm) {
        entries.push_back({option, true});
        entries.push_back({value, commandLineForm});
    };
    char text[64];
    if ((mask & kProjectConfigProjectDir) && !_projectDir.empty())
        add("-workdir", _projectDir, false);
    if (mask & kProjectConfigScriptFile) {
        std::string path = getScriptFileFullPath();
        if (!path.empty())
            add("-entry", path, false);
    }
    if (mask & kProjectConfigWritablePath) {
        std::string path = getWritableFullPath();
        if (!path.empty())
            add("-writable-path", path, false);
    }
    if (mask & kProjectConfigFrameSize) {
        std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(_frameSize.width),
                      static_cast<int>(_frameSize.height));
        add("-resolution", text, true);
    }
    if ((mask & kProjectConfigFrameScale) && _frameScale < 1.0f) {
        std::snprintf(text, sizeof text, "%.2g", _frameScale);
        add("-scale", text, true);
    }
    if ((mask & kProjectConfigWriteDebugLog) && _writeDebugLog)
        add("-write-debug-log", getDebugLogFilePath(), false);
    if (mask & kProjectConfigShowConsole)
        add("-console", _showConsole ? "enable" : "disable", true);
    if ((mask & kProjectConfigWindowOffset) && _windowOffset.x != 0 && _windowOffset.y != 0) {
        std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(_windowOffset.x),
                      static_cast<int>(_windowOffset.y));
        add("-position", text, true);
    }
    if ((mask & kProjectConfigDebugger) && debuggerName(_debuggerType) != nullptr)
        add("-debugger", debuggerName(_debuggerType), true);
    if ((mask & kProjectConfigListen) && !_listenAddress.empty())
        add("-listen", _listenAddress, false);
    if ((mask & kProjectConfigSearchPath) && !_searchPaths.empty())
        add("-search-path", joinSearchPaths(_searchPaths), true);
    if ((mask & kProjectConfigFirstSearchPath) && !_firstSearchPaths.empty())
        add("-first-search-path", joinSearchPaths(_firstSearchPaths), true);
    return entries;
}

std::vector<std::string> ProjectConfig::makeCommandLineArgs(unsigned int mask) const
{
    std::vector<std::string> args;
    for (const auto& entry : makeCommandLineEntries(mask))
        args.push_back(entry.text);
    return args;
}

std::string ProjectConfig::makeCommandLine(unsigned int mask) const
{
    std::string line;
    for (const auto& entry : makeCommandLineEntries(mask)) {
        if (!line.empty())
            line += ' ';
        line += entry.commandLineForm ? entry.text : win32::toUtf8(win32::quoteArgument(win32::toWide(entry.text)));
    }
    return line;
}

void ProjectConfig::dump()
{
    cc::log("Project Config:");
    cc::log("    project dir: %s", _projectDir.c_str());
    cc::log("    writable path: %s", _writablePath.empty() ? "-" : _writablePath.c_str());
    cc::log("    script file: %s", _scriptFile.c_str());
    cc::log("    frame size: %0.0f x %0.0f", _frameSize.width, _frameSize.height);
    cc::log("    frame scale: %0.2f", _frameScale);
    cc::log("    show console: %s", _showConsole ? "YES" : "NO");
    std::string logFile = getDebugLogFilePath();
    cc::log("    write debug log: %s (%s)", _writeDebugLog ? logFile.c_str() : "NO",
            _writeDebugLog ? logFile.c_str() : "");
    cc::log("    listen: %s", _listenAddress.c_str());
    switch (_debuggerType) {
    case kProjectConfigDebuggerLDT: cc::log("    debugger: Eclipse LDT"); break;
    case kProjectConfigDebuggerCodeIDE: cc::log("    debugger: Code IDE"); break;
    case kProjectConfigDebuggerStudio: cc::log("    debugger: Studio"); break;
    default: cc::log("    debugger: none"); break;
    }
    cc::log("    add searching path:");
    for (const auto& path : _searchPaths)
        cc::log("        %s", path.c_str());
    cc::log("\n\n");
}

void ProjectConfig::loadLanguageData(const std::string& languageDataPath)
{
    bool isBinary = !endsWith(languageDataPath, ".json");
    ccs::ILocalizationManager* manager = isBinary
        ? static_cast<ccs::ILocalizationManager*>(ccs::BinLocalizationManager::getInstance())
        : static_cast<ccs::ILocalizationManager*>(ccs::JsonLocalizationManager::getInstance());
    manager->initLanguageData(languageDataPath);
    ccs::LocalizationHelper::setCurrentManager(manager, isBinary);
}
