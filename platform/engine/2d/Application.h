// The application object that the start-up subclasses. run() is a headless
// loop: it calls applicationDidFinishLaunching, then runs director frames at
// the director's animation interval in real time until the director ends or
// an exit is requested (requestExit is safe to call from a signal handler).
#pragma once

#include <string>

namespace cc {

enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    BELARUSIAN,
};

class ApplicationProtocol {
public:
    enum class Platform {
        OS_WINDOWS,
        OS_LINUX,
        OS_MAC,
        OS_ANDROID,
        OS_IPHONE,
        OS_IPAD,
        OS_BLACKBERRY,
        OS_NACL,
        OS_EMSCRIPTEN,
        OS_TIZEN,
        OS_WINRT,
        OS_WP8,
    };

    virtual ~ApplicationProtocol() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

// Why the frame interval changes.
enum class SetIntervalReason {
    BY_GAME = 0,
    BY_ENGINE,
    BY_SYSTEM,
    BY_SCENE_CHANGE,
    BY_DIRECTOR_PAUSE,
};

class Application : public ApplicationProtocol {
public:
    // The one instance is the object most recently constructed.
    static Application* getInstance();

    Application();
    ~Application() override;

    virtual void setAnimationInterval(float interval, SetIntervalReason reason);
    virtual void setAnimationInterval(float interval);
    virtual void initGLContextAttrs() {}
    // From the environment's locale (LANG / LC_ALL); English when unknown.
    virtual LanguageType getCurrentLanguage();
    virtual const char* getCurrentLanguageCode();
    // The host program's platform: the scripts were written for Windows.
    virtual Platform getTargetPlatform();
    virtual std::string getVersion();
    // No browser here: the address is logged and false returned.
    virtual bool openURL(const std::string& url);

    // The headless loop; returns the exit code (1 when launching failed).
    int run();
    // Async-signal-safe: ends run() at its next frame.
    static void requestExit();
    // A requested exit that run() has not acted on yet (work that blocks the
    // main thread gives up when it sees one).
    static bool isExitRequested();

    void setResourceRootPath(const std::string& rootResDir);
    const std::string& getResourceRootPath() const { return _resourceRootPath; }
    void setStartupScriptFilename(const std::string& startupScriptFile) { _startupScriptFilename = startupScriptFile; }
    const std::string& getStartupScriptFilename() const { return _startupScriptFilename; }

private:
    std::string _resourceRootPath;
    std::string _startupScriptFilename;
    std::string _languageCode;
};

} // namespace cc
