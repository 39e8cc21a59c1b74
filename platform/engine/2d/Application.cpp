/*
 * Runs the program as a headless loop that paces director frames by a steady clock, and answers
 * questions about the locale and resource root. The constructor registers the object as the shared
 * instance. run() launches the subclass, then alternates short sleeps with Director::mainLoop()
 * until the director has ended, and finally stops the worker threads. The exit flag is the link to
 * the outside: requestExit() sets it, and run() turns it into an end request to the director.
 */
#include "2d/Application.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "2d/Director.h"
#include "base/AddressForLog.h"
#include "base/WorkerThreads.h"
#include "2d/GLView.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

Application* s_sharedApplication = nullptr;
// This is the type the language lets a signal handler write, so requestExit() does nothing beyond
// assigning it.
volatile std::sig_atomic_t s_exitRequested = 0;
// The longest the loop waits before it looks at the exit and end requests again.
constexpr float kLongestWait = 1.0f / 60.0f;

struct LanguageEntry {
    const char* code;
    LanguageType type;
};

// Searched from the top with an exact comparison, so codes must stay two lower-case letters to
// match those of a usual locale name.
const LanguageEntry kLanguages[] = {
    {"en", LanguageType::ENGLISH},    {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},     {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
    {"tr", LanguageType::TURKISH},    {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},
    {"bg", LanguageType::BULGARIAN},  {"be", LanguageType::BELARUSIAN},
};

} // namespace

Application* Application::getInstance() { return s_sharedApplication; }

Application::Application() { s_sharedApplication = this; }

Application::~Application()
{
    // An older application destroyed after a newer one was constructed must not unregister the
    // newer one.
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

// The reason is dropped. The call goes through the virtual one-argument form, so overriding that
// one covers both.
void Application::setAnimationInterval(float interval, SetIntervalReason /*reason*/) { setAnimationInterval(interval); }

void Application::setAnimationInterval(float interval) { Director::getInstance()->setAnimationInterval(interval); }

const char* Application::getCurrentLanguageCode()
{
    // LC_ALL takes precedence over LANG, and an empty value counts as unset.
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    _languageCode = "en";
    // "de_DE.UTF-8" gives "de", while "C" keeps "en" because its second character is the
    // terminating nul. "POSIX" gives "PO", which getCurrentLanguage() does not find and reports as
    // English.
    if (locale && std::isalpha(static_cast<unsigned char>(locale[0])) &&
        std::isalpha(static_cast<unsigned char>(locale[1])))
        _languageCode = std::string(locale, 2);
    // The pointer refers to a member string that the next call overwrites, so callers should copy
    // the text to keep it.
    return _languageCode.c_str();
}

LanguageType Application::getCurrentLanguage()
{
    const std::string code = getCurrentLanguageCode();
    for (const auto& entry : kLanguages)
        if (code == entry.code)
            return entry.type;
    return LanguageType::ENGLISH;
}

ApplicationProtocol::Platform Application::getTargetPlatform() { return Platform::OS_WINDOWS; }

std::string Application::getVersion() { return ""; }

bool Application::openURL(const std::string& url)
{
    log("Application::openURL: %s", addressForLog(url).c_str());
    return false;
}

void Application::setResourceRootPath(const std::string& rootResDir)
{
    _resourceRootPath = rootResDir;
    for (char& c : _resourceRootPath)
        if (c == '\\')
            c = '/';
    // With the slash guaranteed, file names can simply be appended: "C:\game" becomes "C:/game/".
    // An empty root stays empty instead of turning into "/".
    if (!_resourceRootPath.empty() && _resourceRootPath.back() != '/')
        _resourceRootPath += '/';
    FileUtils::getInstance()->setDefaultResourceRootPath(_resourceRootPath);
}

void Application::requestExit() { s_exitRequested = 1; }

bool Application::isExitRequested() { return s_exitRequested != 0; }

int Application::run()
{
    using Clock = std::chrono::steady_clock;
    // Cleared before launching, so a request left from an earlier run is forgotten while one made
    // during launch still counts.
    s_exitRequested = 0;
    initGLContextAttrs();
    Director* director = Director::getInstance();
    director->startAnimation();
    if (!applicationDidFinishLaunching())
        return 1;

    auto last = Clock::now();
    while (!director->isEnded()) {
        if (s_exitRequested) {
            // The request is handed over once. From here the director's pending end makes the loop
            // skip its wait and go straight to mainLoop().
            s_exitRequested = 0;
            director->end();
        }
        const auto now = Clock::now();
        const float elapsed = std::chrono::duration<float>(now - last).count();
        const float interval = director->getAnimationInterval();
        // Waits in short steps, so that a stop signal or an end request is
        // seen within a frame whatever the interval.
        if (elapsed < interval && !director->hasPendingEndOrRestart()) {
            // With an interval of 0.5 s and 0.1 s elapsed this sleeps 1/60 s, not 0.4 s. `last` is
            // left alone, so elapsed keeps growing towards the interval.
            std::this_thread::sleep_for(std::chrono::duration<float>(std::min(interval - elapsed, kLongestWait)));
            continue;
        }
        // Taken before the frame runs, so the frame's own duration counts towards the next
        // interval. A late frame is followed by one call with the larger elapsed time, not by
        // several catch-up calls.
        last = now;
        director->mainLoop(elapsed);
    }
    // Every updater worker stops and is joined before the statics go.
    endWorkerThreads();
    return 0;
}

} // namespace cc
