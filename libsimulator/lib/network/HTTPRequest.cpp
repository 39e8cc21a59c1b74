// The HTTP request object (see HTTPRequest.h).
#include "network/HTTPRequest.h"

#include "2d/Director.h"
#include "base/Scheduler.h"
#include "platform/SimulatorAssert.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc::extra {

namespace {

const char kReleaseKey[] = "HTTPRequest::release";
const char kNotCompleted[] = "Request not completed";
constexpr long kDefaultTimeout = 10;

CURL* handleOf(void* curl)
{
    return static_cast<CURL*>(curl);
}

struct CurlStart {
    CurlStart() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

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
    static CurlStart curlStarted;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    _curl = curl;
    _url = url;
    curl_easy_setopt(curl, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kDefaultTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kDefaultTimeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (method == kMethodPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "");
    }
    return true;
}

HTTPRequest::~HTTPRequest()
{
    _state = kStateCleared;
    if (_thread.joinable())
        _thread.join();
    if (_mime)
        curl_mime_free(static_cast<curl_mime*>(_mime));
    if (_curl)
        curl_easy_cleanup(handleOf(_curl));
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
    curl_easy_setopt(handleOf(_curl), CURLOPT_URL, _url.c_str());
}

void HTTPRequest::addRequestHeader(const std::string& header)
{
    if (isIdle("HTTPRequest::addRequestHeader() - request not idle"))
        _headers.push_back(header);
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
    curl_easy_setopt(handleOf(_curl), CURLOPT_POST, 1L);
    curl_easy_setopt(handleOf(_curl), CURLOPT_POSTFIELDSIZE, long(data.size()));
    curl_easy_setopt(handleOf(_curl), CURLOPT_COPYPOSTFIELDS, data.c_str());
}

void HTTPRequest::setCookieString(const std::string& cookie)
{
    if (isIdle("HTTPRequest::setCookieString() - request not idle"))
        curl_easy_setopt(handleOf(_curl), CURLOPT_COOKIE, cookie.c_str());
}

void HTTPRequest::setAcceptEncoding(int acceptEncoding)
{
    if (!isIdle("HTTPRequest::setAcceptEncoding() - request not idle"))
        return;
    const char* encoding = acceptEncoding == 1 ? "gzip" : acceptEncoding == 2 ? "deflate" : "identity";
    curl_easy_setopt(handleOf(_curl), CURLOPT_ACCEPT_ENCODING, encoding);
}

void HTTPRequest::setTimeout(int seconds)
{
    if (!isIdle("HTTPRequest::setTimeout() - request not idle"))
        return;
    curl_easy_setopt(handleOf(_curl), CURLOPT_CONNECTTIMEOUT, long(seconds));
    curl_easy_setopt(handleOf(_curl), CURLOPT_TIMEOUT, long(seconds));
}

void* HTTPRequest::addFormPart(const std::string& name, const char* message)
{
    if (!isIdle(message))
        return nullptr;
    if (!_mime)
        _mime = curl_mime_init(handleOf(_curl));
    curl_mimepart* part = curl_mime_addpart(static_cast<curl_mime*>(_mime));
    curl_mime_name(part, name.c_str());
    return part;
}

void HTTPRequest::addFormContents(const std::string& name, const std::string& value)
{
    if (auto* part = static_cast<curl_mimepart*>(addFormPart(name, "HTTPRequest::addFormContents() - request not idle")))
        curl_mime_data(part, value.data(), value.size());
}

void HTTPRequest::addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType)
{
    auto* part = static_cast<curl_mimepart*>(addFormPart(name, "HTTPRequest::addFormFile() - request not idle"));
    if (!part)
        return;
    curl_mime_filedata(part, filePath.c_str());
    if (!contentType.empty())
        curl_mime_type(part, contentType.c_str());
}

bool HTTPRequest::start()
{
    if (!isIdle("HTTPRequest::start() - request not idle"))
        return false;
    _state = kStateInProgress;
    _worker = kWorkerRunning;
    retain();

    CURL* curl = handleOf(_curl);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HTTPRequest::onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HTTPRequest::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HTTPRequest::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");

    _thread = std::thread(&HTTPRequest::work, this);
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

void HTTPRequest::work()
{
    CURL* curl = handleOf(_curl);
    std::string body;
    if (!_postValues.empty()) {
        for (const auto& entry : _postValues) {
            char* key = curl_easy_escape(curl, entry.first.data(), int(entry.first.size()));
            char* value = curl_easy_escape(curl, entry.second.data(), int(entry.second.size()));
            body += std::string(key ? key : "") + "=" + (value ? value : "") + "&";
            curl_free(key);
            curl_free(value);
        }
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : _headers)
        headers = curl_slist_append(headers, header.c_str());
    if (_mime)
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime*>(_mime));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    _statusCode = int(status);
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        for (curl_slist* entry = cookies; entry; entry = entry->next)
            _cookies += std::string(entry->data) + "\n";
        curl_slist_free_all(cookies);
    }
    curl_easy_cleanup(curl);
    _curl = nullptr;
    if (_mime)
        curl_mime_free(static_cast<curl_mime*>(_mime));
    _mime = nullptr;
    curl_slist_free_all(headers);

    _errorCode = int(result);
    _errorMessage = result == CURLE_OK ? "" : curl_easy_strerror(result);
    _worker = kWorkerFinished;
    int state = kStateInProgress;
    _state.compare_exchange_strong(state, result == CURLE_OK ? kStateCompleted : kStateFailed);
    if (state == kStateCancelled)
        _state = kStateFailed;
}

size_t HTTPRequest::onBody(char* data, size_t size, size_t count, void* user)
{
    auto* self = static_cast<HTTPRequest*>(user);
    self->_responseData.append(data, size * count);
    return size * count;
}

size_t HTTPRequest::onHeader(char* data, size_t size, size_t count, void* user)
{
    static_cast<HTTPRequest*>(user)->_responseHeaders.emplace_back(data, size * count);
    return size * count;
}

int HTTPRequest::onProgress(void* user, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                            int64_t uploaded)
{
    auto* self = static_cast<HTTPRequest*>(user);
    self->_progress[0] = double(downloadTotal);
    self->_progress[1] = double(downloaded);
    self->_progress[2] = double(uploadTotal);
    self->_progress[3] = double(uploaded);
    return self->_state == kStateCancelled || self->_state == kStateCleared ? 1 : 0;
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
