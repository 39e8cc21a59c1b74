#include "network/HttpClient.h"

#include <curl/curl.h>

#include <utility>

#include "network/CurlSupport.h"

namespace cc::network {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request)
{
    if (_request)
        _request->retain();
}

HttpResponse::~HttpResponse()
{
    if (_request)
        _request->release();
}

namespace {

HttpClient* instance = nullptr;

// Finished handles kept for reuse (their settings reset).
constexpr size_t kIdleHandles = 4;

// What a finished transfer hands to the main thread.
struct Outcome {
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string headers;
    std::string error;
};

} // namespace

// One send: a copy of the request's settings made on the main thread, the
// request itself (retained there, released there) and curl's handle.
struct HttpClient::Transfer {
    HttpRequest* request = nullptr;
    HttpRequest::ResponseCallback callback;
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::string url;
    std::string data;
    uint32_t timeoutMilliseconds = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    Outcome outcome;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

HttpClient* HttpClient::getInstance()
{
    if (!instance)
        instance = new HttpClient();
    return instance;
}

void HttpClient::destroyInstance()
{
    delete instance;
    instance = nullptr;
}

HttpClient::HttpClient() : _multi(nullptr), _delivery(this)
{
    startCurl();
    _multi = curl_multi_init();
}

HttpClient::~HttpClient()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    if (_thread.joinable())
        _thread.join();
    _delivery.detach();
    // Requests that never reached a response are given back here.
    for (auto& transfer : _pending)
        transfer->request->release();
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void HttpClient::send(HttpRequest* request) { sendImmediate(request); }

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    auto transfer = std::make_unique<Transfer>();
    request->retain();
    transfer->request = request;
    transfer->callback = request->getResponseCallback();
    transfer->type = request->getRequestType();
    transfer->url = request->getUrl();
    transfer->data = request->getRequestData();
    transfer->timeoutMilliseconds = request->getTimeoutMilliseconds();
    for (const auto& line : request->getHeaders())
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(std::move(transfer));
    }
    if (!_thread.joinable())
        _thread = std::thread(&HttpClient::run, this);
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void HttpClient::setTimeoutForConnect(int seconds)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _timeoutForConnect = seconds;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int seconds)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _timeoutForRead = seconds;
}

int HttpClient::getTimeoutForRead()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _timeoutForRead;
}

void HttpClient::run()
{
    auto* multi = static_cast<CURLM*>(_multi);
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> starting;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                break;
            starting.swap(_pending);
        }
        for (auto& transfer : starting)
            start(std::move(transfer));

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            finish(transfer, result);
            if (_idle.size() < kIdleHandles) {
                curl_easy_reset(transfer->easy);
                _idle.push_back(std::exchange(transfer->easy, nullptr));
            }
            for (auto it = _running.begin(); it != _running.end(); ++it) {
                if (it->get() == transfer) {
                    _running.erase(it);
                    break;
                }
            }
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (CURL* easy : _idle)
        curl_easy_cleanup(easy);
    _idle.clear();
    // Stopping: what is still running is dropped; its requests go back on
    // the main thread (the destructor runs there and owns _pending again).
    for (auto& transfer : _running) {
        curl_multi_remove_handle(multi, transfer->easy);
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(std::move(transfer));
    }
    _running.clear();
}

void HttpClient::start(std::unique_ptr<Transfer> transfer)
{
    CURL* easy = nullptr;
    if (!_idle.empty()) {
        easy = _idle.back();
        _idle.pop_back();
    } else {
        easy = curl_easy_init();
    }
    if (!easy) {
        finish(transfer.get(), CURLE_FAILED_INIT);
        return;
    }
    transfer->easy = easy;
    int connectSeconds, readSeconds;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        connectSeconds = _timeoutForConnect;
        readSeconds = _timeoutForRead;
    }
    setCommonCurlOptions(easy, transfer->url, &transfer->outcome.body, &transfer->outcome.headers);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    if (transfer->timeoutMilliseconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(transfer->timeoutMilliseconds));
    } else {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(connectSeconds));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(readSeconds));
    }
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    const bool withBody = transfer->type == HttpRequest::Type::POST || transfer->type == HttpRequest::Type::PUT;
    if (withBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->data.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->data.data());
    }
    if (transfer->type == HttpRequest::Type::PUT)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    else if (transfer->type == HttpRequest::Type::DELETE)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        finish(transfer.get(), CURLE_FAILED_INIT);
        return;
    }
    _running.push_back(std::move(transfer));
}

void HttpClient::finish(Transfer* transfer, int curlResult)
{
    Outcome outcome = std::move(transfer->outcome);
    if (transfer->easy)
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &outcome.code);
    outcome.succeed = curlResult == CURLE_OK;
    if (!outcome.succeed)
        outcome.error = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(CURLcode(curlResult));
    _delivery.post([request = transfer->request, callback = std::move(transfer->callback),
                    outcome = std::move(outcome)](HttpClient& client) mutable {
        auto* response = new HttpResponse(request);
        request->release();  // the send's reference; the response holds one
        response->setSucceed(outcome.succeed);
        response->setResponseCode(outcome.code);
        response->setErrorBuffer(outcome.error);
        response->getResponseData()->assign(outcome.body.begin(), outcome.body.end());
        response->getResponseHeader()->assign(outcome.headers.begin(), outcome.headers.end());
        if (callback)
            callback(&client, response);
        response->release();
    });
    transfer->request = nullptr;
}

} // namespace cc::network
