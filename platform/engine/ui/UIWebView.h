// The embedded browser widget, headless: it draws nothing and fetches
// nothing. It records what it is asked to load and keeps a back and forward
// history; the page events come from its host (in tests, the event entry
// points below), which is what a browser behind it would report.
#pragma once

#include "ui/UIWidget.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {
namespace experimental {
namespace ui {

class WebView : public cc::ui::Widget {
public:
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;
    using LoginDataCallback = std::function<void(const std::string& data)>;

    // What a load asked for.
    enum class LoadKind { NONE, URL, HTML, FILE };
    struct Load {
        LoadKind kind = LoadKind::NONE;
        std::string content; // the address, the HTML text or the file name
        std::string baseURL;
        bool cleanCachedData = false;
    };

    static WebView* create();

    // Each load first asks the should-start callback (when set) with the
    // address (the base URL for HTML text); a false answer refuses it.
    void loadURL(const std::string& url);
    void loadURL(const std::string& url, bool cleanCachedData);
    void loadHTMLString(const std::string& string, const std::string& baseURL = "");
    void loadFile(const std::string& fileName);
    void stopLoading() { _loading = false; }
    // Loads the current entry again.
    void reload();

    bool canGoBack() const { return _current > 0; }
    bool canGoForward() const { return _current + 1 < static_cast<int>(_history.size()); }
    void goBack();
    void goForward();

    // Recorded in order; nothing runs them.
    void evaluateJS(const std::string& js) { _evaluated.push_back(js); }
    void setJavascriptInterfaceScheme(const std::string& scheme) { _javascriptInterfaceScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _javascriptInterfaceScheme; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }
    bool getScalesPageToFit() const { return _scalesPageToFit; }
    void setBounces(bool bounces) { _bounces = bounces; }
    bool getBounces() const { return _bounces; }
    void setBackgroundTransparent() { _backgroundTransparent = true; }
    bool isBackgroundTransparent() const { return _backgroundTransparent; }
    void setOpacityWebView(float opacity) { _opacityWebView = opacity; }
    float getOpacityWebView() const { return _opacityWebView; }

    void setOnShouldStartLoading(const ShouldStartLoading& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFailLoading = callback; }
    void setOnJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
    ShouldStartLoading getOnShouldStartLoading() const { return _onShouldStartLoading; }
    ccWebViewCallback getOnDidFinishLoading() const { return _onDidFinishLoading; }
    ccWebViewCallback getOnDidFailLoading() const { return _onDidFailLoading; }
    ccWebViewCallback getOnJSCallback() const { return _onJSCallback; }
    // The host hands the login data to this callback.
    void setAppLoginData(const LoginDataCallback& callback) { _loginDataCallback = callback; }

    // What was loaded, newest last, and what is shown now.
    const std::vector<Load>& getLoads() const { return _loads; }
    const Load& getCurrentLoad() const;
    bool isLoading() const { return _loading; }
    const std::vector<std::string>& getEvaluatedScripts() const { return _evaluated; }

    // Events from the host: the current load finished or failed (the
    // loading ends), a page script called out, login data arrived. Each
    // calls its callback when one is set.
    void didFinishLoading();
    void didFailLoading();
    void didCallJS(const std::string& message);
    void didReceiveLoginData(const std::string& data);

protected:
    cc::ui::Widget* createCloneInstance() override;

private:
    // Asks the should-start callback, then records and shows the load.
    void start(const Load& load);
    std::string addressOf(const Load& load) const;

    std::vector<Load> _loads;
    std::vector<Load> _history;
    int _current = -1;
    bool _loading = false;
    std::vector<std::string> _evaluated;
    std::string _javascriptInterfaceScheme;
    bool _scalesPageToFit = false;
    bool _bounces = true;
    bool _backgroundTransparent = false;
    float _opacityWebView = 1.0f;
    ShouldStartLoading _onShouldStartLoading;
    ccWebViewCallback _onDidFinishLoading;
    ccWebViewCallback _onDidFailLoading;
    ccWebViewCallback _onJSCallback;
    LoginDataCallback _loginDataCallback;
};

} // namespace ui
} // namespace experimental
} // namespace cc
