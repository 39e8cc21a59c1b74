// An HTTP request over the engine's HTTP transport: GET or POST, form
// values, MIME form parts and files, request headers, cookies, time-outs and
// progress. The main thread polls it every frame and tells its listener once
// the transfer has ended; the request keeps itself alive meanwhile. TLS
// peers are always verified.
#pragma once

#include "base/Ref.h"
#include "network/HttpTransport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cc::extra {

class HTTPRequest;

class HTTPRequestListener {
public:
    virtual ~HTTPRequestListener() = default;
    virtual void onFinished(HTTPRequest* request) = 0;
    virtual void onFailed(HTTPRequest* request) = 0;
};

class HTTPRequest : public Ref {
public:
    enum Method { kMethodGet = 0, kMethodPost = 1 };
    enum State {
        kStateIdle = 0,
        kStateCleared = 1,
        kStateInProgress = 2,
        kStateCompleted = 3,
        kStateCancelled = 4,
        kStateFailed = 5,
    };
    enum Worker { kWorkerNotStarted = 0, kWorkerRunning = 1, kWorkerFinished = 2 };

    // Null when the URL is empty.
    static HTTPRequest* createWithUrl(HTTPRequestListener* listener, const std::string& url, int method = kMethodGet);

    ~HTTPRequest() override;

    // False for an empty URL.
    bool initWithUrl(const std::string& url, int method);

    void setRequestUrl(const std::string& url);
    const std::string& getRequestUrl() const { return _url; }

    // Idle only.
    void addRequestHeader(const std::string& header);
    void addPOSTValue(const std::string& key, const std::string& value);
    void setPOSTData(const std::string& data);
    void setCookieString(const std::string& cookie);
    // 1 gzip, 2 deflate, anything else identity.
    void setAcceptEncoding(int acceptEncoding);
    // Connect and whole-transfer time-out.
    void setTimeout(int seconds);

    // MIME form parts (the body becomes multipart/form-data).
    void addFormContents(const std::string& name, const std::string& value);
    void addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType);

    // Starts the transfer on the transport; false when not idle.
    bool start();
    // Forgets the listener; an idle or running request becomes cancelled.
    void cancel();

    int getState() const { return _state; }
    HTTPRequestListener* getListener() const { return _listener; }
    int getErrorCode() const { return _errorCode; }
    const std::string& getErrorMessage() const { return _errorMessage; }

    // Completed only.
    int getResponseStatusCode() const;
    const std::vector<std::string>& getResponseHeaders() const;
    std::string getResponseHeadersString() const;
    size_t getResponseDataLength() const;
    std::string getResponseString() const;
    // A copy of the body in a buffer the caller frees with free().
    unsigned char* getResponseData() const;
    // Bytes written; 0 when the file cannot be opened.
    size_t saveResponseData(const std::string& filename) const;
    std::string getCookieString() const;

    // Progress of the transfer (written by the transport's worker).
    double getDownloadTotal() const { return _progress[0]; }
    double getDownloaded() const { return _progress[1]; }
    double getUploadTotal() const { return _progress[2]; }
    double getUploaded() const { return _progress[3]; }

    // Per frame on the main thread while the request runs.
    virtual void update(float dt);

private:
    explicit HTTPRequest(HTTPRequestListener* listener) : _listener(listener) {}
    bool isIdle(const char* message) const;
    bool isCompleted(const char* message) const;
    void finish(network::TransferResult& result);
    void releaseWhenDone(float dt);

    std::string _url;
    HTTPRequestListener* _listener = nullptr;
    std::atomic<int> _worker{kWorkerNotStarted};
    // What start() hands to the transport.
    network::TransferOptions _options;
    network::HttpTransport::Handle _transfer;
    std::atomic<int> _state{kStateIdle};
    int _errorCode = 0;
    std::string _errorMessage;
    std::map<std::string, std::string> _postValues;
    int _statusCode = 0;
    std::vector<std::string> _responseHeaders;
    std::string _responseData;
    std::string _cookies;
    std::atomic<double> _progress[4] = {{0}, {0}, {0}, {0}};
};

} // namespace cc::extra
