// The engine's one HTTP transport: every transfer of the HTTP client, the
// downloader, the asset managers and the simulator's HTTP request runs on
// its single worker thread, over one curl multi handle (connections are
// shared between them). A front end fills a TransferOptions record and
// either submits it, its result reaching the main thread through the
// scheduler's main-thread queue, or performs it, waiting for the result on
// the calling thread. Transfers of a group (TransferGroup) run a bounded
// number at a time, the worker starting each waiting one as another ends.
// Every transfer follows at most limits::kMaxRedirects
// redirects, to http and https only. The worker starts with the first
// transfer and stops, dropping what still runs, when the process ends.
// A hand-off to the worker is a push under a lock the worker holds only to
// take its queue, and curl's wake-up (a write on a socket pair): it never
// waits for the worker. A performed transfer's end wakes its caller through
// base/Wake.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cc::network {

// What a transfer knows when its body begins.
struct BodyStart {
    int64_t contentLength = -1;  // -1: unknown
    long status = 0;             // the answer's HTTP status
    // The header lines of the answer the body belongs to (not those of the
    // redirects before it), line ends kept.
    std::vector<std::string> headerLines;

    // The value of the first header of that name (any case), without the
    // spaces around it; empty when there is none.
    std::string header(const std::string& name) const;
};

struct TransferResult;

// Transfers that run at most `limit` at a time: the worker keeps the others
// in the order submitted and starts the next as one of the group ends, with
// no hand-off from the main thread. Its cost: a queue entry a waiting
// transfer; it ends with the last transfer that holds it.
struct TransferGroup {
    explicit TransferGroup(unsigned limit) : limit(limit < 1 ? 1 : limit) {}
    const unsigned limit;
};

// One transfer: what to send and how, and the worker-thread callbacks.
struct TransferOptions {
    enum class Method { GET, POST, PUT, DELETE };
    struct FormPart {
        std::string name;
        std::string contents;     // the value of a plain part
        std::string filePath;     // when not empty: a file part read from here
        std::string contentType;  // empty: curl's choice
    };

    std::string url;
    Method method = Method::GET;
    // The body of a POST or PUT (any bytes).
    std::string body;
    // When not empty the request is a multipart/form-data POST of these
    // parts instead of the body.
    std::vector<FormPart> form;
    // Header lines ("Name: value"), sent as given.
    std::vector<std::string> headers;
    std::string userAgent;       // empty: none sent
    std::string cookie;          // the Cookie header's text; empty: none
    std::string acceptEncoding;  // empty: none asked, nothing decoded
    // Cookies received are kept for the transfer and listed in the result.
    bool cookieEngine = false;
    bool followRedirects = true;
    // An HTTP status of 400 or more fails the transfer.
    bool failOnHttpError = false;
    long connectTimeoutSeconds = 0;  // 0: curl's default
    long timeoutMilliseconds = 0;    // bound on the whole transfer; 0: none
    // The least speed, judged as libcurl's low-speed limit judges it: the
    // transfer fails as timed out once it has moved fewer than
    // lowSpeedBytes a second (over the last few seconds) for lowSpeedSeconds
    // in a row, waiting for an answer included. Bytes that came early buy
    // nothing later. Either 0: no minimum.
    int64_t lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    // The least average speed, judged from the answer body's first byte on
    // (the wait for it is not counted; firstByteTimeoutSeconds bounds it):
    // once that byte is averageWindowSeconds old, the transfer fails as timed
    // out whenever the last averageWindowSeconds brought fewer than
    // minimumAverageBytes a second (a sliding window, so a burst buys at
    // most the window). Either 0: no minimum.
    int64_t minimumAverageBytes = 0;
    long averageWindowSeconds = 0;
    // The answer body's first byte must come within this many seconds of the
    // transfer's start (connecting, the request and the answer's headers
    // included), else the transfer fails as timed out. 0: no bound.
    long firstByteTimeoutSeconds = 0;
    // Body bytes the transfer may receive (a declared length past it fails
    // the transfer before the body); past it the transfer fails with
    // CURLE_FILESIZE_EXCEEDED. 0: no bound.
    int64_t maxBodyBytes = 0;
    // Asks for the body from this byte on (a range request).
    int64_t resumeFrom = 0;
    // When set, the transfer waits on the worker for a free place in its
    // group; onBegin runs once it has one.
    std::shared_ptr<const TransferGroup> group;

    // Worker-thread callbacks, all optional; none may call the transport but
    // to post to the main thread. They may run for a moment after a cancel,
    // so they hold what they use.
    // Once, before the request goes out: may set what it asks (the range,
    // headers, the body's bound), e.g. from files it looks at there.
    std::function<void(TransferOptions& options)> onBegin;
    // Once, before the first body bytes: the body's length, the status and
    // headers. False fails the transfer as a write error.
    std::function<bool(const BodyStart& start)> onBodyStart;
    // Body bytes; without it the body is kept in the result. False fails
    // the transfer as a write error.
    std::function<bool(const char* data, size_t size)> onBody;
    // Byte counts so far (totals 0 while unknown); false aborts the transfer
    // (curl's "aborted by callback").
    std::function<bool(int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal, int64_t uploaded)>
        onProgress;
    // Once, when the transfer ends with a result of its own (not when it is
    // cancelled or the transport stops), before the result is handed on:
    // e.g. to put what the body wrote in place off the main thread.
    std::function<void(const TransferResult& result)> onEnd;
};

struct TransferResult {
    int code = 0;             // curl's result code; 0 for success
    std::string error;        // curl's text for the code; empty for success
    std::string errorDetail;  // curl's description of this failure, if any
    long status = 0;          // HTTP status; 0 when no status line arrived
    long osError = 0;         // errno of a failed connect or socket call; 0: none
    std::string body;         // unless the options had onBody
    std::vector<std::string> headerLines;  // as received, line ends kept
    std::vector<std::string> cookies;      // with the cookie engine on
};

class HttpTransport {
public:
    class Transfer;
    using Handle = std::shared_ptr<Transfer>;
    using Done = std::function<void(TransferResult& result)>;

    // The process's transport.
    static HttpTransport& getInstance();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Main thread: starts the transfer; `done` runs later on the main thread
    // with its result, unless the transfer is cancelled first.
    Handle submit(TransferOptions options, Done done);
    // Any thread but the worker: runs the transfer and waits for its result
    // (the main-thread queue is not involved). A stop request of the program
    // (Application::requestExit, as on SIGTERM) cancels the transfer: it
    // then fails as aborted.
    TransferResult perform(TransferOptions options);
    // Main thread: stops the transfer, without waiting for the worker: `done`
    // never runs afterwards, but a worker callback under way may end, so what
    // those callbacks use they hold themselves (the worker lets go of them
    // when it drops the transfer). A finished transfer or a null handle:
    // nothing to stop.
    void cancel(const Handle& handle);
    // Worker thread, from a transfer's callback: runs `work` on the main
    // thread, through the scheduler results go through.
    void postToMainThread(std::function<void()> work);

    // curl's URL encoding: every byte but letters, digits and "-._~"
    // becomes %XX.
    static std::string escape(const std::string& text);

private:
    HttpTransport();
    Handle enqueue(TransferOptions options, Done done, bool waited);
    void run();
    // Starts the transfer, or keeps it for its group's next free place.
    void admit(const Handle& transfer);
    // False when the transfer ended at once (its result already handed on).
    bool start(const Handle& transfer);
    // A transfer of the group left the worker: the next waiting ones start.
    void leave(const TransferGroup* group);
    void complete(const Handle& transfer, int code);
    void drop(Transfer* transfer);
    void release(Transfer* transfer);
    void forgetCallbacks(Transfer* transfer);
    void markFinished(Transfer* transfer);

    struct Shared;
    std::unique_ptr<Shared> _shared;
};

} // namespace cc::network
