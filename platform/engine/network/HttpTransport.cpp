/*
 * Runs HTTP transfers on one worker thread over a single curl multi handle and hands results to
 * the main thread or to a waiting caller. A transfer goes through enqueue into the pending queue,
 * run takes it from there, admit finds it a place in its group and start gives it to curl; it
 * leaves through complete with a result of its own, or through drop without one. Callers touch
 * only the queue, the finished and cancelled flags and the stored scheduler; curl's objects, the
 * running list and the group table belong to the worker. A curl handle is released and the worker
 * callbacks are forgotten before a transfer is marked finished.
 */
#include "network/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "2d/Application.h"
#include "2d/Director.h"
#include "base/Scheduler.h"
#include "base/Wake.h"
#include "network/HttpLimits.h"
#include "network/RateWindow.h"

namespace cc::network {

namespace {

// Finished handles kept for reuse (their settings reset).
constexpr size_t kIdleHandles = 4;
// How often a waiting perform looks for a stop request.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);

// The lines of the last answer: from the last status line on.
std::vector<std::string> lastAnswerLines(const std::vector<std::string>& lines)
{
    // Redirects leave the lines of several answers in one list. With a 302 of three lines followed
    // by a 200, the second status line sits at index 3 and the copy starts there; with no status
    // line at all the whole list is returned.
    size_t first = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, 5, "HTTP/") == 0)
            first = i;
    return {lines.begin() + std::ptrdiff_t(first), lines.end()};
}

} // namespace

// Takes the first line whose name matches, so later duplicates are ignored. The name must be
// followed directly by a colon, which keeps "Content" from matching "Content-Type". The length
// test comes first so that reading the character after the name stays inside the line.
std::string BodyStart::header(const std::string& name) const
{
    for (const std::string& line : headerLines) {
        if (line.size() <= name.size() || line[name.size()] != ':')
            continue;
        bool same = true;
        // The casts matter: tolower is undefined for a negative char, which a byte of 128 or more
        // can be.
        for (size_t i = 0; same && i < name.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (!same)
            continue;
        // For "Content-Type: text/html" with its line end, the search starts at 13, begin is 14
        // and end is 22, so 9 characters are copied. A header without a value has begin on the
        // line end and end on the colon, so end < begin and the result is empty.
        const size_t begin = line.find_first_not_of(" \t", name.size() + 1);
        const size_t end = line.find_last_not_of(" \t\r\n");
        return begin == std::string::npos || end < begin ? std::string() : line.substr(begin, end + 1 - begin);
    }
    return {};
}

// The state of one transfer, shared by its owner, the pending, running or waiting list and the
// main-thread delivery through Handle. Curl holds raw pointers to it (user data, error buffer,
// request body), so it must stay in place until release has taken the curl handle from it.
class HttpTransport::Transfer {
public:
    TransferOptions options;
    Done done;            // main thread; empty for a performed transfer
    bool waited = false;  // performed: the caller waits for `finished`
    // Set once by cancel and never cleared. It is atomic because curl's callbacks and the worker's
    // loop read it without the mutex.
    std::atomic<bool> cancelled{false};
    bool finished = false;        // guarded by the transport's mutex
    // The worker may write it until it sets the flag above under the mutex; after that the waiting
    // caller or the delivered callback may move from it.
    TransferResult result;        // the worker's until `finished`

    // Worker thread only.
    CURL* easy = nullptr;
    // Tells release whether the handle must be taken out of the multi handle first; it stays false
    // when start fails before or at adding it.
    bool added = false;  // to the multi handle
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    bool bodyStarted = false;
    // Counts the bytes handed to onBody, which are the decoded ones when an encoding was accepted,
    // so it can exceed the declared length.
    int64_t received = 0;  // body bytes
    bool tooLarge = false;  // past maxBodyBytes
    RateWindow::Clock::time_point startedAt{};
    std::unique_ptr<RateWindow> rate;  // with a minimum average speed, from the body's first byte
    bool tooSlow = false;  // under it
    bool noFirstByte = false;  // the body did not begin in time
    char errorText[CURL_ERROR_SIZE] = {};

    // curl's callbacks: nothing may escape them.
    static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        const int64_t limit = self->options.maxBodyBytes;
        // Cancelled: nothing more is written.
        if (self->cancelled.load(std::memory_order_relaxed))
            return 0;
        try {
            // The first block of the body starts the speed window, checks the declared length and
            // asks onBodyStart, in that order, so a body declared too large is turned away before
            // the owner hears of it.
            if (!self->bodyStarted) {
                self->bodyStarted = true;
                const TransferOptions& options = self->options;
                if (options.minimumAverageBytes > 0 && options.averageWindowSeconds > 0)
                    self->rate = std::make_unique<RateWindow>(options.minimumAverageBytes,
                                                              std::chrono::seconds(options.averageWindowSeconds),
                                                              RateWindow::Clock::now());
                // The length is -1 when the server declared none, which passes the test below.
                // With a limit of 100, a declared 100 passes and 101 fails.
                curl_off_t length = -1;
                curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                if (limit > 0 && int64_t(length) > limit) {
                    self->tooLarge = true;
                    return 0;
                }
                if (self->options.onBodyStart) {
                    BodyStart start;
                    start.contentLength = int64_t(length);
                    curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &start.status);
                    start.headerLines = lastAnswerLines(self->result.headerLines);
                    if (!self->options.onBodyStart(start))
                        return 0;
                }
            }
            self->received += int64_t(bytes);
            // Needed besides the declared length, which may be unknown or describe compressed
            // data. With a limit of 100 and 90 bytes received, a block of 20 makes 110 and stops
            // the transfer; none of those 20 bytes is kept.
            if (limit > 0 && self->received > limit) {
                self->tooLarge = true;
                return 0;
            }
            if (self->options.onBody)
                return self->options.onBody(data, bytes) ? bytes : 0;
            self->result.body.append(data, bytes);
            return bytes;
        } catch (...) {
            return 0;
        }
    }

    // Appends the lines of redirects as well as those of the final answer; lastAnswerLines
    // separates them when the body begins.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept
    {
        const size_t bytes = size * count;
        try {
            static_cast<Transfer*>(user)->result.headerLines.emplace_back(data, bytes);
            return bytes;
        } catch (...) {
            return 0;
        }
    }

    // Judges the time limits. Curl calls it while data moves and about once a second when nothing
    // does, so a limit can be noticed slightly late. A return of 1 makes curl report an abort,
    // which complete turns into a time-out when one of the flags is set.
    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded) noexcept
    {
        auto* self = static_cast<Transfer*>(user);
        try {
            const auto now = RateWindow::Clock::now();
            const long firstByteTimeout = self->options.firstByteTimeoutSeconds;
            if (!self->bodyStarted && firstByteTimeout > 0 &&
                now - self->startedAt >= std::chrono::seconds(firstByteTimeout)) {
                self->noFirstByte = true;
                return 1;
            }
            // There is no window until the body has begun, so the wait for the answer is never
            // judged as slowness.
            if (self->rate && self->rate->tooSlow(now, int64_t(downloaded))) {
                self->tooSlow = true;
                return 1;
            }
            if (!self->options.onProgress)
                return 0;
            return self->options.onProgress(downloadTotal, downloaded, uploadTotal, uploaded) ? 0 : 1;
        } catch (...) {
            return 1;
        }
    }
};

// What the callers and the worker share. Fields marked as the worker's are used without the mutex,
// so touching them from another thread is allowed only once the worker has been joined.
struct HttpTransport::Shared {
    std::mutex mutex;
    Wake finished;                            // a transfer left the worker
    std::deque<Handle> pending;               // guarded by mutex
    bool stopping = false;                    // guarded by mutex
    std::vector<Handle> running;              // worker thread only
    std::vector<CURL*> idle;                  // worker thread only
    // The groups with a transfer running or waiting, worker thread only.
    struct Places {
        // Copied from the group by admit. The running count includes a transfer from just before
        // start until leave gives its place back.
        unsigned limit = 1;
        unsigned running = 0;
        std::deque<Handle> waiting;
    };
    // Keyed by address: the transfers that run or wait hold the group, so the address stays valid
    // as long as the entry exists.
    std::unordered_map<const TransferGroup*, Places> groups;
    CURLM* multi = nullptr;
    std::thread thread;                       // started under mutex
    // Where results go: the Director's scheduler of the last submit,
    // retained (and swapped) on the main thread, guarded by mutex. A
    // transfer may die on the worker, so it holds no reference itself.
    Scheduler* scheduler = nullptr;
};

HttpTransport& HttpTransport::getInstance()
{
    static HttpTransport transport;
    return transport;
}

HttpTransport::HttpTransport() : _shared(std::make_unique<Shared>())
{
    // Runs in the constructor, before the worker exists and before the transport makes any curl
    // handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _shared->multi = curl_multi_init();
}

HttpTransport::~HttpTransport()
{
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->stopping = true;
    }
    // Ends the worker's poll early; without it the join could wait until the poll's own time-out.
    curl_multi_wakeup(_shared->multi);
    if (_shared->thread.joinable())
        _shared->thread.join();
    // The worker leaves its loop before taking the queue when it sees the stop flag, so transfers
    // can remain here, and there may never have been a worker. The join comes first because drop
    // uses state that is the worker's.
    for (auto& transfer : _shared->pending)
        drop(transfer.get());
    _shared->pending.clear();
    curl_multi_cleanup(_shared->multi);
    // The scheduler keeps its reference: at exit the Director may be gone.
}

std::string HttpTransport::escape(const std::string& text)
{
    // A length of 0 makes curl measure the text itself, which gives 0 again for an empty string
    // because its data ends in a zero byte.
    char* escaped = curl_easy_escape(nullptr, text.data(), int(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

HttpTransport::Handle HttpTransport::submit(TransferOptions options, Done done)
{
    return enqueue(std::move(options), std::move(done), false);
}

// Waits until the worker marks the transfer finished, also after a cancel, so the result is never
// moved out while the worker may still write it.
TransferResult HttpTransport::perform(TransferOptions options)
{
    Handle transfer = enqueue(std::move(options), {}, true);
    std::unique_lock<std::mutex> lock(_shared->mutex);
    while (!transfer->finished) {
        // The cancel only sets a flag and wakes the worker; the loop then goes on waiting for the
        // drop. Testing the flag first keeps this branch from repeating.
        if (Application::isExitRequested() && !transfer->cancelled) {
            lock.unlock();
            cancel(transfer);
            lock.lock();
            continue;
        }
        // The ticket is taken while the mutex is held and the transfer is unfinished. A finish
        // between the unlock and the sleep therefore wakes after the ticket, and is not missed.
        const uint32_t seen = _shared->finished.ticket();
        lock.unlock();
        _shared->finished.sleep(seen, Wake::Clock::now() + kStopCheckInterval);
        lock.lock();
    }
    return std::move(transfer->result);
}

// Shared by submit and perform. Only a submitted transfer touches the Director and the stored
// scheduler, which is what lets perform run on other threads.
HttpTransport::Handle HttpTransport::enqueue(TransferOptions options, Done done, bool waited)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->options = std::move(options);
    transfer->done = std::move(done);
    transfer->waited = waited;
    Scheduler* scheduler = waited ? nullptr : Director::getInstance()->getScheduler();
    if (scheduler)
        scheduler->retain();
    bool stopped = false;
    {
        // The swap leaves the previous scheduler in the local variable. It is released after the
        // unlock, so whatever its release sets off does not run under the mutex.
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (scheduler)
            std::swap(scheduler, _shared->scheduler);
        stopped = _shared->stopping;
        // The transfer is finished on the spot: a waiting perform returns at once with the abort
        // code, and the callback of a submit does not run.
        if (stopped) {
            forgetCallbacks(transfer.get());
            transfer->result.code = CURLE_ABORTED_BY_CALLBACK;
            transfer->finished = true;
        } else {
            _shared->pending.push_back(transfer);
            // The first transfer starts the worker. Its first step is to take this mutex, so it
            // sees the queue with the transfer already in it.
            if (!_shared->thread.joinable())
                _shared->thread = std::thread(&HttpTransport::run, this);
        }
    }
    if (scheduler)
        scheduler->release();  // the one replaced, or the same one again
    // Curl remembers a wake-up sent while no poll is under way and ends the next one at once, so a
    // transfer queued just before the worker's poll does not wait there.
    if (!stopped)
        curl_multi_wakeup(_shared->multi);
    return transfer;
}

// Sets the flag and leaves the clean-up to the worker. If the transfer has already ended but its
// result is still queued for the main thread, the flag stops that delivery too.
void HttpTransport::cancel(const Handle& transfer)
{
    if (!transfer || transfer->cancelled.exchange(true))
        return;
    curl_multi_wakeup(_shared->multi);
}

void HttpTransport::postToMainThread(std::function<void()> work)
{
    // Holding the mutex through the call keeps submit from swapping out and releasing the
    // scheduler meanwhile. Until a submit has stored a scheduler there is none, and the work is
    // discarded.
    std::lock_guard<std::mutex> lock(_shared->mutex);
    if (Scheduler* scheduler = _shared->scheduler)
        scheduler->performFunctionInMainThread(std::move(work));
}

// The worker's loop: take the queue, drop the cancelled, start the new, let curl move data, finish
// what ended, then sleep until a socket, a curl timer or a wake-up needs it.
void HttpTransport::run()
{
    CURLM* multi = _shared->multi;
    for (;;) {
        std::deque<Handle> starting;
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            if (_shared->stopping)
                break;
            starting.swap(_shared->pending);
        }
        // The cancelled go first: a transfer started again into the same
        // file begins after the one it replaces has let go of it.
        auto& running = _shared->running;
        // Places are given back only after the loop, because leave may start a transfer and so
        // append to the running list, which would invalidate the iterator. The shared pointers
        // keep a group alive when the erased handle was its last holder.
        std::vector<std::shared_ptr<const TransferGroup>> freed;
        for (auto it = running.begin(); it != running.end();) {
            if ((*it)->cancelled) {
                drop(it->get());
                if ((*it)->options.group)
                    freed.push_back((*it)->options.group);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& group : freed)
            leave(group.get());
        for (auto& transfer : starting)
            admit(transfer);

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Read before complete, because the message is no longer valid once its handle is
            // removed from the multi handle.
            const CURLcode code = message->data.result;
            // The search finds its entry: start lists a transfer right after adding its handle,
            // and the handle leaves the multi handle whenever the entry goes.
            auto it = std::find_if(running.begin(), running.end(),
                                   [&](const Handle& held) { return held.get() == transfer; });
            // Moved out and erased first, because leave can append to the list. The local handle
            // keeps the transfer and its group alive through both calls.
            Handle held = std::move(*it);
            running.erase(it);
            complete(held, code);
            if (const TransferGroup* group = held->options.group.get())
                leave(group);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stopping: what still runs is dropped.
    for (auto& transfer : _shared->running)
        drop(transfer.get());
    _shared->running.clear();
    for (auto& group : _shared->groups)
        for (auto& transfer : group.second.waiting)
            drop(transfer.get());
    _shared->groups.clear();
    for (CURL* easy : _shared->idle)
        curl_easy_cleanup(easy);
    _shared->idle.clear();
}

// A transfer cancelled while still queued is dropped before it takes a place, so no leave is
// needed for it.
void HttpTransport::admit(const Handle& transfer)
{
    if (transfer->cancelled) {
        drop(transfer.get());
        return;
    }
    const TransferGroup* group = transfer->options.group.get();
    if (!group) {
        start(transfer);
        return;
    }
    auto& places = _shared->groups[group];
    places.limit = group->limit;
    if (places.running >= places.limit) {
        places.waiting.push_back(transfer);
        return;
    }
    // The place is taken before start. If start fails at once, leave gives it back, starts the
    // next waiting transfer or removes the entry.
    ++places.running;
    if (!start(transfer))
        leave(group);
}

// The group is alive while a caller holds one of its transfers; its entry
// goes once nothing of it runs or waits.
void HttpTransport::leave(const TransferGroup* group)
{
    auto found = _shared->groups.find(group);
    if (found == _shared->groups.end())
        return;
    auto& places = found->second;
    --places.running;
    // With a limit of 2 and both places taken, one end brings the count to 1; the first waiting
    // transfer makes it 2 and the loop stops. A cancelled one is dropped without using a place,
    // and a failed start returns its place here rather than calling leave again.
    while (!places.waiting.empty() && places.running < places.limit) {
        Handle next = std::move(places.waiting.front());
        places.waiting.pop_front();
        if (next->cancelled) {
            drop(next.get());
            continue;
        }
        ++places.running;
        if (!start(next))
            --places.running;
    }
    if (places.running == 0 && places.waiting.empty())
        _shared->groups.erase(found);
}

bool HttpTransport::start(const Handle& handle)
{
    Transfer* transfer = handle.get();
    TransferOptions& options = transfer->options;
    // Runs before any option is read below, so its changes to the range, headers or body bound
    // take effect. An exception fails this transfer alone, through complete.
    if (options.onBegin) {
        try {
            options.onBegin(options);
        } catch (...) {
            complete(handle, CURLE_FAILED_INIT);
            return false;
        }
    }
    CURL* easy = nullptr;
    if (!_shared->idle.empty()) {
        easy = _shared->idle.back();
        _shared->idle.pop_back();
    } else {
        easy = curl_easy_init();
    }
    if (!easy) {
        complete(handle, CURLE_FAILED_INIT);
        return false;
    }
    // Stored at once, so that a failure further down returns the handle through complete and
    // release.
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    // Keeps curl from using signals for its time-outs, which would not suit a worker thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    if (options.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits::kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, limits::kRedirectSchemes);
    }
    if (options.failOnHttpError)
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    if (!options.userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    if (!options.cookie.empty())
        curl_easy_setopt(easy, CURLOPT_COOKIE, options.cookie.c_str());
    if (!options.acceptEncoding.empty())
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, options.acceptEncoding.c_str());
    // Switches curl's cookie engine on, so that complete can read the list of cookies back.
    if (options.cookieEngine)
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    if (options.connectTimeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    if (options.timeoutMilliseconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.timeoutMilliseconds);
    if (options.lowSpeedBytes > 0 && options.lowSpeedSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, long(options.lowSpeedBytes));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    }
    if (options.resumeFrom > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(options.resumeFrom));
    for (const auto& line : options.headers)
        transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    // Curl keeps the pointer to the list, not a copy, so release frees it only after the handle is
    // reset or cleaned up.
    if (transfer->headerList)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

    using Method = TransferOptions::Method;
    // The parts win over options.body. Curl reads a file part from its path during the transfer,
    // so the file must stay there until then.
    if (!options.form.empty()) {
        transfer->mime = curl_mime_init(easy);
        for (const auto& part : options.form) {
            curl_mimepart* added = curl_mime_addpart(transfer->mime);
            curl_mime_name(added, part.name.c_str());
            if (!part.filePath.empty())
                curl_mime_filedata(added, part.filePath.c_str());
            else
                curl_mime_data(added, part.contents.data(), part.contents.size());
            if (!part.contentType.empty())
                curl_mime_type(added, part.contentType.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, transfer->mime);
    } else if (options.method == Method::POST || options.method == Method::PUT) {
        // The explicit size lets zero bytes through, since curl would otherwise measure the text.
        // Curl does not copy the data, so options.body must not change while the transfer runs.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(options.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, options.body.data());
    }
    // Only the verb is replaced: the body options above would make curl send POST. A DELETE
    // without form parts sends no body.
    if (options.method == Method::PUT)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    else if (options.method == Method::DELETE)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
    // Taken here, so time spent waiting for a place in the group or in onBegin does not count
    // towards the first-byte limit.
    transfer->startedAt = RateWindow::Clock::now();
    const bool judged = (options.minimumAverageBytes > 0 && options.averageWindowSeconds > 0) ||
                        options.firstByteTimeoutSeconds > 0;
    // Curl calls the progress function only when this option is switched to 0, so the time limits
    // need it even without a callback of the owner.
    if (options.onProgress || judged) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
    }
    if (curl_multi_add_handle(_shared->multi, easy) != CURLM_OK) {
        complete(handle, CURLE_FAILED_INIT);
        return false;
    }
    transfer->added = true;
    _shared->running.push_back(handle);
    return true;
}

// Reads what the result needs from curl, lets go of curl's objects and
// hands the result on.
void HttpTransport::complete(const Handle& handle, int code)
{
    Transfer* transfer = handle.get();
    TransferResult& result = transfer->result;
    // Null when onBegin threw or no handle could be made; the status and the error number then
    // stay 0.
    if (CURL* easy = transfer->easy) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &result.osError);
        curl_slist* cookies = nullptr;
        if (transfer->options.cookieEngine && curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            for (curl_slist* entry = cookies; entry; entry = entry->next)
                result.cookies.emplace_back(entry->data);
            curl_slist_free_all(cookies);
        }
    }
    std::string detail = transfer->errorText;
    // When one of our callbacks stopped the transfer, curl knows only a write error or an abort.
    // The flags give the real cause: stopping at the size limit becomes CURLE_FILESIZE_EXCEEDED,
    // and a missed time limit becomes CURLE_OPERATION_TIMEDOUT.
    if (transfer->tooLarge) {
        code = CURLE_FILESIZE_EXCEEDED;
        detail = "Answer larger than " + std::to_string(transfer->options.maxBodyBytes) + " bytes";
    } else if (transfer->noFirstByte) {
        code = CURLE_OPERATION_TIMEDOUT;
        detail = "The answer's body did not begin within " +
                 std::to_string(transfer->options.firstByteTimeoutSeconds) + " seconds";
    } else if (transfer->tooSlow) {
        code = CURLE_OPERATION_TIMEDOUT;
        detail = "Too slow: less than " + std::to_string(transfer->options.minimumAverageBytes) +
                 " bytes a second on average over the last " +
                 std::to_string(transfer->options.averageWindowSeconds) + " seconds";
    }
    result.code = code;
    if (code != CURLE_OK) {
        result.error = curl_easy_strerror(CURLcode(code));
        result.errorDetail = std::move(detail);
    }
    // Curl's handle goes back before onEnd runs. An exception from onEnd is swallowed, so the
    // result is still handed on.
    release(transfer);
    if (transfer->options.onEnd && !transfer->cancelled) {
        try {
            transfer->options.onEnd(result);
        } catch (...) {
        }
    }
    // Done before the finished mark, so what the callbacks hold is let go on the worker before a
    // waiting caller continues.
    forgetCallbacks(transfer);
    markFinished(transfer);
    if (transfer->waited || transfer->cancelled)
        return;
    // The lock keeps the scheduler in place during the call. The closure holds the handle, so the
    // result lives until delivery even if the owner has let go of it.
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->scheduler->performFunctionInMainThread([handle] {
        // Tested again on the main thread, because the owner may have cancelled while the result
        // was queued.
        if (handle->cancelled)
            return;
        // Moved out, so what the callback holds is released when this function ends, even if the
        // owner keeps the handle.
        Done done = std::move(handle->done);
        done(handle->result);
    });
}

// A transfer that ends without a result of its own.
void HttpTransport::drop(Transfer* transfer)
{
    // Neither onEnd nor the main-thread callback is called here; a waiting perform still wakes and
    // gets the abort code.
    release(transfer);
    forgetCallbacks(transfer);
    transfer->result.code = CURLE_ABORTED_BY_CALLBACK;
    transfer->result.error = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
    markFinished(transfer);
}

void HttpTransport::release(Transfer* transfer)
{
    // The exchanges leave null behind, so a second call does nothing. The order counts: out of the
    // multi handle first, then reset or cleaned up, and only then are the header list and form
    // freed, as the handle still points to them.
    if (CURL* easy = std::exchange(transfer->easy, nullptr)) {
        if (transfer->added)
            curl_multi_remove_handle(_shared->multi, easy);
        transfer->added = false;
        // A handle with the cookie engine on keeps its cookies through a
        // reset: it is not reused.
        if (_shared->idle.size() < kIdleHandles && !transfer->options.cookieEngine) {
            curl_easy_reset(easy);
            _shared->idle.push_back(easy);
        } else {
            curl_easy_cleanup(easy);
        }
    }
    curl_slist_free_all(std::exchange(transfer->headerList, nullptr));
    curl_mime_free(std::exchange(transfer->mime, nullptr));
}

// What the owner's worker callbacks hold goes with them, on the worker, once
// none can run again.
void HttpTransport::forgetCallbacks(Transfer* transfer)
{
    TransferOptions& options = transfer->options;
    options.onBegin = nullptr;
    options.onBodyStart = nullptr;
    options.onBody = nullptr;
    options.onProgress = nullptr;
    options.onEnd = nullptr;
}

// The flag is set under the mutex and the wake follows the unlock, so a woken caller can lock and
// see it. The wake reaches all waiting callers, and each tests its own transfer.
void HttpTransport::markFinished(Transfer* transfer)
{
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        transfer->finished = true;
    }
    _shared->finished.wakeAll();
}

} // namespace cc::network
