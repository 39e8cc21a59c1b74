// The HTTP request object (see HTTPRequest.h).
#include "network/HTTPRequest.h"

#include "2d/Director.h"
#include "base/Scheduler.h"
#include "platform/SimulatorAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc::extra {

namespace {

const char kReleaseKey[] = "HTTPRequest::release";
const char kNotCompleted[] = "Request not completed";
constexpr long kDefaultTimeout = 10;

} // namespace

HTTPRequest* HTTPRequest::createWithUrl(HTTPRequestListener* listener, const std::string& url, int method)
{
    auto* request = new HTTPRequest(listener);
    if (!request->initWithUrl(url, method)) {
        delete request;
        return nullptr;
    }
    request->autorelease();
    return request;
}

bool HTTPRequest::initWithUrl(const std::string& url, int method)
{
    if (url.empty()) {
        cc::log("HTTPRequest::initWithUrl() - invalid url");
        return false;
    }
    _url = url;
    _options.url = url;
    _options.userAgent = "libcurl";
    _options.connectTimeoutSeconds = kDefaultTimeout;
    _options.timeoutMilliseconds = kDefaultTimeout * 1000;
    _options.followRedirects = false;
    _options.cookieEngine = true;
    if (method == kMethodPost)
        _options.method = network::TransferOptions::Method::POST;
    return true;
}

// Released only once its transfer has ended; the cancel covers a request
// released too often.
HTTPRequest::~HTTPRequest()
{
    _state = kStateCleared;
    if (_transfer)
        network::HttpTransport::getInstance().cancel(_transfer);
}

bool HTTPRequest::isIdle(const char* message) const
{
    return SIMULATOR_ASSERT(_state == 0, message);
}

bool HTTPRequest::isCompleted(const char* message) const
{
    return SIMULATOR_ASSERT(_state == 3, message);
}

void HTTPRequest::setRequestUrl(const std::string& url)
{
    if (!SIMULATOR_ASSERT(!url.empty(), "HTTPRequest::setRequestUrl() - invalid url") ||
        !isIdle("HTTPRequest::setRequestUrl() - request not idle"))
        return;
    _url = url;
    _options.url = url;
}

void HTTPRequest::addRequestHeader(const std::string& header)
{
    if (isIdle("HTTPRequest::addRequestHeader() - request not idle"))
        _options.headers.push_back(header);
}

void HTTPRequest::addPOSTValue(const std::string& key, const std::string& value)
{
    if (isIdle("HTTPRequest::addPOSTValue() - request not idle") &&
        SIMULATOR_ASSERT(!key.empty(), "HTTPRequest::addPOSTValue() - invalid key"))
        _postValues[key] = value;
}

void HTTPRequest::setPOSTData(const std::string& data)
{
    if (!isIdle("HTTPRequest::setPOSTData() - request not idle"))
        return;
    _postValues.clear();
    _options.method = network::TransferOptions::Method::POST;
    _options.body = data;
}

void HTTPRequest::setCookieString(const std::string& cookie)
{
    if (isIdle("HTTPRequest::setCookieString() - request not idle"))
        _options.cookie = cookie;
}

void HTTPRequest::setAcceptEncoding(int acceptEncoding)
{
    if (isIdle("HTTPRequest::setAcceptEncoding() - request not idle"))
        _options.acceptEncoding = acceptEncoding == 1 ? "gzip" : acceptEncoding == 2 ? "deflate" : "identity";
}

void HTTPRequest::setTimeout(int seconds)
{
    if (!isIdle("HTTPRequest::setTimeout() - request not idle"))
        return;
    _options.connectTimeoutSeconds = seconds;
    _options.timeoutMilliseconds = long(seconds) * 1000;
}

void HTTPRequest::addFormContents(const std::string& name, const std::string& value)
{
    if (isIdle("HTTPRequest::addFormContents() - request not idle"))
        _options.form.push_back({name, value, {}, {}});
}

void HTTPRequest::addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType)
{
    if (isIdle("HTTPRequest::addFormFile() - request not idle"))
        _options.form.push_back({name, {}, filePath, contentType});
}

bool HTTPRequest::start()
{
    if (!isIdle("HTTPRequest::start() - request not idle"))
        return false;
    _state = kStateInProgress;
    _worker = kWorkerRunning;
    retain();

    network::TransferOptions options = std::move(_options);
    if (!_postValues.empty()) {
        // Keys in order, values escaped, each pair followed by "&".
        using network::HttpTransport;
        std::string body;
        for (const auto& entry : _postValues)
            body += HttpTransport::escape(entry.first) + "=" + HttpTransport::escape(entry.second) + "&";
        options.method = network::TransferOptions::Method::POST;
        options.body = std::move(body);
    }
    // The worker reads the state: a cancelled or destroyed request aborts.
    options.onProgress = [this](int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal, int64_t uploaded) {
        _progress[0] = double(downloadTotal);
        _progress[1] = double(downloaded);
        _progress[2] = double(uploadTotal);
        _progress[3] = double(uploaded);
        return _state != kStateCancelled && _state != kStateCleared;
    };
    auto done = [this](network::TransferResult& result) { finish(result); };
    _transfer = network::HttpTransport::getInstance().submit(std::move(options), std::move(done));
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
    return true;
}

void HTTPRequest::cancel()
{
    _listener = nullptr;
    int state = _state;
    while ((state == kStateIdle || state == kStateInProgress) && !_state.compare_exchange_weak(state, kStateCancelled)) {
    }
}

// On the main thread, once the transport is done with the transfer.
void HTTPRequest::finish(network::TransferResult& result)
{
    _statusCode = int(result.status);
    _responseHeaders = std::move(result.headerLines);
    _responseData = std::move(result.body);
    for (const std::string& cookie : result.cookies)
        _cookies += cookie + "\n";
    _errorCode = result.code;
    _errorMessage = result.error;
    _worker = kWorkerFinished;
    int state = kStateInProgress;
    _state.compare_exchange_strong(state, result.code == 0 ? kStateCompleted : kStateFailed);
    if (state == kStateCancelled)
        _state = kStateFailed;
}

void HTTPRequest::update(float /*dt*/)
{
    const int state = _state;
    if (state == kStateInProgress)
        return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->unscheduleAllForTarget(this);
    if (_worker != kWorkerNotStarted)
        scheduler->schedule([this](float dt) { releaseWhenDone(dt); }, this, 0, false, kReleaseKey);
    if (HTTPRequestListener* listener = _listener) {
        if (state == kStateCompleted)
            listener->onFinished(this);
        else
            listener->onFailed(this);
    }
}

void HTTPRequest::releaseWhenDone(float /*dt*/)
{
    if (_worker == kWorkerRunning)
        return;
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    release();
}

int HTTPRequest::getResponseStatusCode() const
{
    return isCompleted(kNotCompleted) ? _statusCode : 0;
}

const std::vector<std::string>& HTTPRequest::getResponseHeaders() const
{
    static const std::vector<std::string> none;
    return isCompleted("HTTPRequest::getResponseHeaders() - request not completed") ? _responseHeaders : none;
}

std::string HTTPRequest::getResponseHeadersString() const
{
    std::string text;
    for (const std::string& line : getResponseHeaders())
        text += line;
    return text;
}

size_t HTTPRequest::getResponseDataLength() const
{
    return isCompleted(kNotCompleted) ? _responseData.size() : 0;
}

std::string HTTPRequest::getResponseString() const
{
    return isCompleted("HTTPRequest::getResponseString() - request not completed") ? _responseData : std::string();
}

unsigned char* HTTPRequest::getResponseData() const
{
    if (!isCompleted("HTTPRequest::getResponseData() - request not completed"))
        return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::malloc(_responseData.size() + 1));
    if (buffer) {
        std::memcpy(buffer, _responseData.data(), _responseData.size());
        buffer[_responseData.size()] = 0;
    }
    return buffer;
}

size_t HTTPRequest::saveResponseData(const std::string& filename) const
{
    if (!isCompleted("HTTPRequest::saveResponseData() - request not completed"))
        return 0;
    FILE* file = std::fopen(filename.c_str(), "wb");
    if (!file) {
        cc::log("HTTPRequest::saveResponseData() - open file failure");
        return 0;
    }
    const size_t written = std::fwrite(_responseData.data(), 1, _responseData.size(), file);
    return std::fclose(file) == 0 ? written : 0;
}

std::string HTTPRequest::getCookieString() const
{
    return isCompleted("HTTPRequest::getCookieString() - request not completed") ? _cookies : std::string();
}

} // namespace cc::extra
