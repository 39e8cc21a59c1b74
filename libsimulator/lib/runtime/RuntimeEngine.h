// The simulator runtime: its own copy of the project configuration, the
// runtimes by entry type and the search paths of a development run. The
// player shell hands it the configuration once at start; the rest serves a
// development start.
#pragma once

#include "ProjectConfig/ProjectConfig.h"
#include "runtime/RuntimeProtocol.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Entry types and the names sent with a start.
enum RuntimeType : uint32_t {
    kRuntimeLua = 1,
    kRuntimeJs = 2,
    kRuntimeCcs = 4,
};

class RuntimeEngine {
public:
    // Created on first use with the Studio runtime as type 4; never destroyed.
    static RuntimeEngine* getInstance();

    // Copies the configuration and puts the upload folder, the first-search
    // paths and the project directory in front of the search paths.
    void setProjectConfig(const ProjectConfig& config);
    const ProjectConfig& getProjectConfig() const { return _project; }

    // Development start: search paths from the configuration, then the debug
    // services with a debugger type, else the entry directly.
    void start();
    // Ends the current runtime, destroys every runtime and stops the console,
    // the upload server and the project-file reader.
    void end();
    // The console command (with the upload server) and the wait screen.
    bool startDebugServices();

    // Stores a runtime (owned) under a type; a taken type keeps its runtime.
    void addRuntime(RuntimeProtocol* runtime, uint32_t type);
    RuntimeProtocol* getRuntime() const { return _runtime; }
    // Picks the runtime by the entry file's extension.
    void selectRuntimeByEntry();
    void runEntryScript(const std::string& path);
    std::string getRuntimeVersion() const { return "2.0"; }
    const std::string& getLaunchEvent() const { return _launchEvent; }

    // Usage report: one form POST per start, only with the flag set and an
    // endpoint and client id configured (runtime/DevSettings.h).
    void setEventTracking(bool enabled) { _eventTracking = enabled; }
    bool isEventTracking() const { return _eventTracking; }
    void trackEvent(const std::string& eventName);
    void trackLaunchEvent() { trackEvent(_launchEvent); }

    // The project directory used by the last setProjectConfig.
    static const std::string& getResolvedProjectDir();

private:
    RuntimeEngine() = default;
    void resetSearchPaths(const std::string& projectDir);
    // Hands the entry (relative to the project) and the listen address to the
    // project-file reader.
    void updateConfigReader();

    RuntimeProtocol* _runtime = nullptr;
    ProjectConfig _project;
    std::string _launchEvent = "empty";
    bool _eventTracking = false;
    std::unordered_map<uint32_t, RuntimeProtocol*> _runtimes;
};

// Runs a new scene with the wait screen; 0.
int showWaitScene();

// Sets the GL view's design resolution (exact fit) from the project file's
// view size and orientation; nothing without a view.
void applyDesignResolution();

// The configured bind address, else the first IPv4 address of this host's
// name; empty when there is none.
std::string getLocalIpAddress();

// Every occurrence of `from` replaced by `to`, scanning on after each insert.
std::string& replaceAll(std::string& text, const std::string& from, const std::string& to);
