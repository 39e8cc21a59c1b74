/*
 * Turns HttpRequests into transfers of HttpTransport, and their results into HttpResponses.
 * sendImmediate() copies the request into options, retains it and records the send in _sends under
 * a fresh id; deliver() takes that record out, builds the response and calls the request's
 * callback. Each record owns one reference to its request, given back by deliver() or by the
 * destructor, which cancels what is still open.
 */
#include "network/HttpClient.h"

#include <curl/curl.h>

#include <utility>

#include "base/Ref.h"
#include "network/HttpLimits.h"
#include "network/TransferFailure.h"

namespace cc::network {

// The response holds its own reference, so the request outlives the release in deliver(); a null
// request is allowed.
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

TransferOptions::Method methodOf(HttpRequest::Type type)
{
    switch (type) {
    case HttpRequest::Type::POST:
        return TransferOptions::Method::POST;
    case HttpRequest::Type::PUT:
        return TransferOptions::Method::PUT;
    case HttpRequest::Type::DELETE:
        return TransferOptions::Method::DELETE;
    default:
        return TransferOptions::Method::GET;
    }
}

const char* methodName(TransferOptions::Method method)
{
    switch (method) {
    case TransferOptions::Method::POST: return "POST";
    case TransferOptions::Method::PUT: return "PUT";
    case TransferOptions::Method::DELETE: return "DELETE";
    default: return "GET";
    }
}

} // namespace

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

HttpClient::~HttpClient()
{
    // The delivery callbacks capture this, so their transfers are cancelled before the client
    // goes; the response callbacks are not called here.
    for (auto& [id, send] : _sends) {
        HttpTransport::getInstance().cancel(send.transfer);
        send.request->release();
    }
}

void HttpClient::send(HttpRequest* request) { sendImmediate(request); }

// The request is copied here: it may change before the transfer starts.
void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    TransferOptions options;
    options.url = request->getUrl();
    options.method = methodOf(request->getRequestType());
    if (options.method == TransferOptions::Method::POST || options.method == TransferOptions::Method::PUT)
        options.body = request->getRequestData();
    options.headers = request->getHeaders();
    // A time-out set on the request replaces both client settings. Otherwise the read time-out is
    // turned from seconds into milliseconds, 60 becoming 60000.
    if (request->getTimeoutMilliseconds() > 0) {
        options.timeoutMilliseconds = long(request->getTimeoutMilliseconds());
    } else {
        options.connectTimeoutSeconds = _timeoutForConnect;
        options.timeoutMilliseconds = long(_timeoutForRead) * 1000;
    }
    // The body goes straight into the buffer the response will hold.
    auto body = std::make_shared<std::vector<char>>();
    options.maxBodyBytes = limits::kMaxResponseBytes;
    options.onBodyStart = [body](const BodyStart& start) {
        if (start.contentLength > 0)
            body->reserve(size_t(start.contentLength)); // not past the bound: larger lengths fail first
        return true;
    };
    options.onBody = [body](const char* data, size_t size) {
        body->insert(body->end(), data, data + size);
        return true;
    };
    request->retain();
    // The key is a fresh id and not the request's address, so the same request can be under way
    // twice.
    const uint64_t id = ++_lastSend;
    auto transfer = HttpTransport::getInstance().submit(std::move(options),
                                                        [this, id](TransferResult& result) { deliver(id, result); });
    _sends[id] = Send{std::move(transfer), request, request->getResponseCallback(), std::move(body),
                      methodName(methodOf(request->getRequestType())), request->getUrl()};
}

void HttpClient::deliver(uint64_t id, TransferResult& result)
{
    auto it = _sends.find(id);
    if (it == _sends.end())
        return;
    // Taken out before the callback runs, because that may send again or destroy the client, whose
    // destructor would release the request a second time.
    Send send = std::move(it->second);
    _sends.erase(it);
    if (result.code != 0 || result.status >= 400)
        log("HttpClient: %s %s failed: %s", send.method, addressForLog(send.url).c_str(),
            (result.code != 0 ? failureCause(result) : "HTTP status " + std::to_string(result.status)).c_str());
    // The response retains the request first, so the release below cannot drop the last reference.
    auto* response = new HttpResponse(send.request);
    send.request->release();  // the send's reference; the response holds one
    // Tells whether the transfer ended without an error, not whether the status was good: a 404
    // with code 0 is logged above as failed, yet succeeds here with 404 as its response code.
    response->setSucceed(result.code == 0);
    // An answer refused for its size counts as none.
    response->setResponseCode(result.code == CURLE_FILESIZE_EXCEEDED ? 0 : result.status);
    if (result.code != 0)
        response->setErrorBuffer(result.errorDetail.empty() ? result.error : result.errorDetail);
    // Swapping hands over the received buffer without a copy.
    if (result.code != CURLE_FILESIZE_EXCEEDED)
        response->getResponseData()->swap(*send.body);
    for (const auto& line : result.headerLines)
        response->getResponseHeader()->insert(response->getResponseHeader()->end(), line.begin(), line.end());
    // The callback may destroy the client: nothing of it is used afterwards.
    if (send.callback)
        send.callback(this, response);
    // A callback that keeps the response must retain it before returning.
    response->release();
}

} // namespace cc::network
