/*
 * Turns load requests into records and history entries, and host events into callbacks. New loads
 * go through start, where the should-start callback can refuse them, while reload, goBack and
 * goForward replay a history entry without asking. _loads grows with each accepted load and each
 * replay; _history holds the back and forward path, with _current as its index, -1 before the
 * first load.
 */
#include "ui/UIWebView.h"

namespace cc {
namespace experimental {
namespace ui {

WebView* WebView::create() { return make<WebView>(); }

cc::ui::Widget* WebView::createCloneInstance() { return create(); }

std::string WebView::addressOf(const Load& load) const
{
    return load.kind == LoadKind::HTML ? load.baseURL : load.content;
}

void WebView::start(const Load& load)
{
    RefPtr<WebView> keep(this); // the callback may drop the view
    if (_onShouldStartLoading && !_onShouldStartLoading(this, addressOf(load)))
        return;
    _loads.push_back(load);
    // Drops the entries ahead of the current one: with A, B, C and B current, loading D leaves A,
    // B, D.
    _history.resize(static_cast<size_t>(_current + 1));
    _history.push_back(load);
    _current = static_cast<int>(_history.size()) - 1;
    _loading = true;
}

void WebView::loadURL(const std::string& url) { loadURL(url, false); }

void WebView::loadURL(const std::string& url, bool cleanCachedData)
{
    start(Load{LoadKind::URL, url, "", cleanCachedData});
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    start(Load{LoadKind::HTML, string, baseURL, false});
}

void WebView::loadFile(const std::string& fileName) { start(Load{LoadKind::FILE, fileName, "", false}); }

const WebView::Load& WebView::getCurrentLoad() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const Load none;
    return _current >= 0 ? _history[static_cast<size_t>(_current)] : none;
}

void WebView::reload()
{
    if (_current < 0)
        return;
    _loads.push_back(_history[static_cast<size_t>(_current)]);
    _loading = true;
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    --_current;
    _loads.push_back(_history[static_cast<size_t>(_current)]);
    _loading = true;
}

void WebView::goForward()
{
    if (!canGoForward())
        return;
    ++_current;
    _loads.push_back(_history[static_cast<size_t>(_current)]);
    _loading = true;
}

void WebView::didFinishLoading()
{
    RefPtr<WebView> keep(this);
    // Cleared before the callback, so a load started from inside it stays marked as loading.
    _loading = false;
    if (_onDidFinishLoading)
        _onDidFinishLoading(this, addressOf(getCurrentLoad()));
}

void WebView::didFailLoading()
{
    RefPtr<WebView> keep(this);
    _loading = false;
    if (_onDidFailLoading)
        _onDidFailLoading(this, addressOf(getCurrentLoad()));
}

void WebView::didCallJS(const std::string& message)
{
    RefPtr<WebView> keep(this);
    if (_onJSCallback)
        _onJSCallback(this, message);
}

void WebView::didReceiveLoginData(const std::string& data)
{
    if (_loginDataCallback)
        _loginDataCallback(data);
}

} // namespace ui
} // namespace experimental
} // namespace cc
