// The simulator runtime (see RuntimeEngine.h).
#include "runtime/RuntimeEngine.h"

#include "2d/Director.h"
#include "2d/GLView.h"
#include "2d/Scene.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/EngineVersion.h"
#include "base/Ref.h"
#include "network/HTTPRequest.h"
#include "platform/FileUtils.h"
#include "runtime/ConnectWaitLayer.h"
#include "runtime/ConsoleCommand.h"
#include "runtime/DevSettings.h"
#include "runtime/FileServer.h"
#include "windows_stub.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netdb.h>
#include <unistd.h>
#include <vector>

namespace {

const char kRuntimeTaken[] = "RuntimeEngine already has Runtime type %d.";

std::string& resolvedProjectDir()
{
    static std::string directory;
    return directory;
}

// The folder of the running program, "/" separators, no trailing one; empty
// when the module path cannot be read.
std::string executableFolder()
{
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string folder = win32::fromWide(std::wstring(path, length), CP_ACP);
    const size_t cut = folder.find_last_of("\\/");
    if (length == 0 || cut == std::string::npos)
        return {};
    folder.erase(cut);
    if (folder.empty())
        return "/";
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (!error)
        folder = absolute.string();
    return replaceAll(folder, "\\", "/");
}

// The extension of the path's file name, with its dot; empty when none.
std::string extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

struct EntryKind {
    const char* extension;
    uint32_t type;
    const char* name;
};

const EntryKind kEntryKinds[] = {
    {".lua", kRuntimeLua, "lua"}, {".luac", kRuntimeLua, "lua"}, {".js", kRuntimeJs, "js"},
    {".jsc", kRuntimeJs, "js"},   {".csb", kRuntimeCcs, "ccs"},  {".csd", kRuntimeCcs, "ccs"},
};

} // namespace

RuntimeEngine* RuntimeEngine::getInstance()
{
    static RuntimeEngine* instance = [] {
        auto* engine = new RuntimeEngine();
        engine->addRuntime(RuntimeCCSImpl::create(), kRuntimeCcs);
        return engine;
    }();
    return instance;
}

const std::string& RuntimeEngine::getResolvedProjectDir()
{
    return resolvedProjectDir();
}

void RuntimeEngine::setProjectConfig(const ProjectConfig& config)
{
    _project = config;
    FileServer::getInstance(); // its folder: the writable path of this moment
    resetSearchPaths(_project.getProjectDir());
}

void RuntimeEngine::resetSearchPaths(const std::string& projectDir)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    const std::string directory = projectDir.empty() ? executableFolder() : projectDir;
    resolvedProjectDir() = directory;

    paths.insert(paths.begin(), directory);
    const std::vector<std::string>& first = _project.getFirstSearchPaths();
    paths.insert(paths.begin(), first.begin(), first.end());
    // The upload server's folder below the writable path of this moment.
    paths.insert(paths.begin(), files->getWritablePath() + kUploadFolder);
    files->setSearchPaths(paths);
}

void RuntimeEngine::addRuntime(RuntimeProtocol* runtime, uint32_t type)
{
    if (_runtimes.count(type)) {
        cc::log(kRuntimeTaken, static_cast<int>(type));
        delete runtime;
        return;
    }
    _runtimes[type] = runtime;
}

void RuntimeEngine::updateConfigReader()
{
    std::string entry = _project.getScriptFileFullPath();
    const std::string projectDir = _project.getProjectDir();
    if (!projectDir.empty() && entry.find(projectDir) != std::string::npos)
        entry.erase(0, projectDir.size());
    replaceAll(entry, "\\", "/");
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->setEntryFile(entry);
    reader->setBindAddress(_project.getListenAddress());
}

void RuntimeEngine::selectRuntimeByEntry()
{
    updateConfigReader();
    const std::string extension = extensionOf(ConfigJsonReader::getInstance()->getEntryFile());
    for (const EntryKind& kind : kEntryKinds) {
        if (extension != kind.extension)
            continue;
        _launchEvent = kind.name;
        auto it = _runtimes.find(kind.type);
        _runtime = it == _runtimes.end() ? nullptr : it->second;
        return;
    }
}

void RuntimeEngine::runEntryScript(const std::string& path)
{
    applyDesignResolution();
    if (_runtime)
        _runtime->startScript(path);
    trackLaunchEvent();
}

void RuntimeEngine::start()
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string script = files->fullPathForFilename(_project.getScriptFileFullPath());
    replaceAll(script, "\\", "/");
    const size_t slash = script.rfind('/');
    if (slash != std::string::npos)
        files->addSearchPath(script.substr(0, slash));
    files->addSearchPath(_project.getProjectDir());
    for (const std::string& path : _project.getSearchPaths())
        files->addSearchPath(path);

    if (_project.getDebuggerType() != kProjectConfigDebuggerNone) {
        startDebugServices();
        return;
    }
    selectRuntimeByEntry();
    runEntryScript("");
}

void RuntimeEngine::end()
{
    if (_runtime)
        _runtime->end();
    for (auto& entry : _runtimes) {
        delete entry.second;
        entry.second = nullptr;
    }
    _runtimes.clear();
    _runtime = nullptr;
    ConsoleCommand::purge();
    FileServer::getInstance()->stop();
    ConfigJsonReader::destroyInstance();
}

bool RuntimeEngine::startDebugServices()
{
    ConsoleCommand::getInstance()->start();
    showWaitScene();
    return true;
}

void RuntimeEngine::trackEvent(const std::string& eventName)
{
    const std::string endpoint = devsettings::usageEndpoint();
    const std::string clientId = devsettings::usageClientId();
    if (!_eventTracking || endpoint.empty() || clientId.empty())
        return;
    auto* request = cc::extra::HTTPRequest::createWithUrl(nullptr, endpoint, cc::extra::HTTPRequest::kMethodPost);
    if (!request)
        return;
    request->addPOSTValue("v", "1");
    request->addPOSTValue("tid", devsettings::usageProperty());
    request->addPOSTValue("cid", clientId);
    request->addPOSTValue("t", "event");
    request->addPOSTValue("an", "simulator");
    request->addPOSTValue("av", cc::engineVersion());
    request->addPOSTValue("ec", "win");
    request->addPOSTValue("ea", eventName);
    request->start();
}

int showWaitScene()
{
    cc::Scene* scene = cc::Scene::create();
    auto* layer = new ConnectWaitLayer();
    layer->autorelease();
    scene->addChild(layer);
    cc::Director* director = cc::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    return 0;
}

void applyDesignResolution()
{
    cc::GLView* view = cc::Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    cc::Size size = reader->getInitViewSize();
    const bool swap = reader->isLandscape() ? size.height > size.width : size.width > size.height;
    if (swap)
        std::swap(size.width, size.height);
    view->setDesignResolutionSize(size.width, size.height, cc::ResolutionPolicy::EXACT_FIT);
}

std::string getLocalIpAddress()
{
    const std::string& bound = ConfigJsonReader::getInstance()->getBindAddress();
    if (!bound.empty())
        return bound;
    // The host's own name stands for the empty name that Windows resolves to
    // this machine.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return {};
    char text[16] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(result);
    return text;
}

std::string& replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
