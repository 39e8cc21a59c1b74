// What an update of 10,000 assets costs the process. BM_UpdateOf10000Assets
// runs the manifest updater against a loopback server, frames paced as a
// game's at 60 a second (paced) and run back to back (unpaced): the update
// takes about as long either way; BM_CreateWithLocalManifests makes a manager
// on a folder whose bundled and cached manifests list 10,000 or 40,000
// assets (the frame of create, which reads them); BM_ChecksumsOf10000Assets checks 10,000 downloaded files, each
// outcome handed to the main thread, through the updaters' pool (pool) and
// the way each checksum once started a thread of its own from the main
// thread, joined when its outcome arrived, each file read whole
// (thread_each); the same for 8 files of 32 MiB. Each reports the
// main thread's CPU and wall time, the process's threads before and at most
// during the run (/proc/self/task, sampled every millisecond; the loopback
// server's 41 are among them) and its peak resident memory over the run
// (VmHWM, reset first), after a warm-up run.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "extension/AssetsManagerEx.h"
#include "extension/UpdaterPool.h"
#include "platform/FileUtils.h"
#include "support/ProcessCost.h"
#include "support/ShortRun.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

// The server's manifest and the small downloads both take their size from here: 10,000 assets, or
// 500 in the short mode.
int assetCount() { return bench::sized(10000, 500); }

// The bytes depend on the index alone, so contents, sizes and digests can be made again anywhere.
// Asset 0 has 6 + 1 + 200 = 207 bytes, asset 299 has 6 + 3 + 499 = 508; the index at the front
// makes each one different.
std::string assetBytes(int i) { return "asset " + std::to_string(i) + std::string(200 + i % 300, 'x'); }

std::string md5Of(const std::string& bytes)
{
    cc::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return cc::utils::getDataMD5Hash(data);
}

// Counts the entries of /proc/self/task, one for each live thread. The error_code overloads keep a
// failed read from throwing: the walk then ends with the count so far, 0 if the folder did not
// open.
int threadsNow()
{
    int count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

// The process's peak resident memory from here on.
void resetPeakMemory()
{
    // Writing 5 to clear_refs sets VmHWM back to the present resident size. Without it the mark
    // would still hold the peak of the warm-up or of an earlier benchmark.
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// Watches the thread count from a thread of its own for as long as the object lives, keeping the
// highest value seen. The samples include the sampler itself, which measured() takes off again.
class ThreadSampler {
public:
    ThreadSampler()
        : _thread([this] {
              while (!_done) {
                  // Only this thread writes _peak, so the separate load and store lose no update;
                  // it is atomic because peak() reads it from another thread.
                  _peak = std::max(_peak.load(), threadsNow());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ThreadSampler()
    {
        // The flag has to be set before the join, or the loop would never end. The wait is about
        // one sleep of a millisecond at most.
        _done = true;
        _thread.join();
    }
    int peak() const { return _peak; }

private:
    // Both atomics stand before _thread because members are initialised in the order of
    // declaration, and the new thread reads them at once.
    std::atomic<bool> _done{false};
    std::atomic<int> _peak{0};
    std::thread _thread;
};

struct Figures {
    bench::Cost cost;
    int threadsBefore = 0;
    int threads = 0;
    double peakMegabytes = 0;
};

// The sampler's own thread is not counted.
template <class Run>
Figures measured(Run&& run)
{
    resetPeakMemory();
    Figures figures;
    // Counted before the sampler starts, so this figure needs no correction while the peak does: a
    // sampled peak of 58 is reported as 57.
    figures.threadsBefore = threadsNow();
    ThreadSampler sampler;
    // The CPU time is that of the calling thread alone. Work done by pool, download or server
    // threads shows in the wall time and the thread count, not here.
    figures.cost = bench::measure(run);
    figures.threads = sampler.peak() - 1;
    figures.peakMegabytes = bench::statusMegabytes("VmHWM");
    return figures;
}

void report(benchmark::State& state, const Figures& figures)
{
    // The benchmarks that call this are registered with UseManualTime, so the time they show is
    // the one set here, without the setup around the run.
    state.SetIterationTime(figures.cost.wall);
    state.counters["main_cpu_s"] = figures.cost.cpu;
    state.counters["wall_s"] = figures.cost.wall;
    state.counters["threads_before"] = figures.threadsBefore;
    state.counters["peak_threads"] = figures.threads;
    state.counters["peak_rss_MB"] = figures.peakMegabytes;
}

// A loopback server of the assets and their manifest.
class Server {
public:
    Server()
    {
        // These 40 workers and the listening thread started below are the server's 41 threads in
        // the reported counts.
        _http.new_task_queue = [] { return new httplib::ThreadPool(40); };
        // One request for each connection: a worker is free again after its answer instead of
        // waiting on an idle client.
        _http.set_keep_alive_max_count(1);
        _http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            auto it = _pages.find(req.path);
            if (it == _pages.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // Binding comes before the manifest is written, since the system picks the port and the
        // manifest's URLs must contain it.
        _port = _http.bind_to_any_port("127.0.0.1");
        const std::string base = "http://127.0.0.1:" + std::to_string(_port);
        std::string list;
        for (int i = 0; i < assetCount(); ++i) {
            const std::string key = "data/f" + std::to_string(i % 100) + "/asset" + std::to_string(i) + ".txt";
            const std::string bytes = assetBytes(i);
            _pages["/pkg/" + key] = bytes;
            // Asset 101 becomes "data/f1/asset101.txt": {"md5": "...", "size": 310}, the size
            // being 6 + 3 + 200 + 101. A comma goes before every entry but the first.
            list += (i ? ", \"" : "\"") + key + R"(": {"md5": ")" + md5Of(bytes) + R"(", "size": )" +
                    std::to_string(bytes.size()) + "}";
        }
        // Begins with the quote that closes the version number, so that both manifests can share
        // it. The served one is version 2 with the full list; the bundled one is version 1 with no
        // assets, so every served asset is new to it.
        const std::string head = R"(", "packageUrl": ")" + base + R"(/pkg/", "manifestUrl": ")" + base +
                                 R"(/project.manifest", "assets": {)";
        _pages["/project.manifest"] = R"({"version": "2)" + head + list + "}}";
        _bundled = R"({"version": "1)" + head + "}}";
        // Started last: the workers read _pages without a lock, which holds only because the map
        // is complete by now and not changed afterwards.
        _thread = std::thread([this] { _http.listen_after_bind(); });
    }
    ~Server()
    {
        // Stopping makes listen_after_bind return; the join would otherwise wait for ever.
        _http.stop();
        _thread.join();
    }
    const std::string& bundled() const { return _bundled; }

private:
    httplib::Server _http;
    int _port = 0;
    std::map<std::string, std::string> _pages;
    std::string _bundled;
    std::thread _thread;
};

std::string scratchFolder()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal. Callers append file names directly and rely on the slash at the end.
    char pattern[] = "/tmp/dorvane-bench-XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
}

void BM_UpdateOf10000Assets(benchmark::State& state)
{
    const bool paced = state.range(0) == 1;
    state.SetLabel(paced ? "60 frames a second" : "unpaced frames");
    Server server;
    const std::string folder = scratchFolder();
    const std::string bundled = folder + "bundled.manifest";
    std::ofstream(bundled) << server.bundled();
    // One whole update into `storage`, from creating the manager to its final event; true only
    // when it finished. Each call gets a folder of its own, so no run finds files that an earlier
    // one downloaded.
    auto updateOnce = [&](const std::string& storage) {
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        bool ended = false;
        bool finished = false;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                // Both flags stay set once set, so an event that comes later in the same frame
                // cannot undo the outcome.
                finished = finished || code == Code::UPDATE_FINISHED;
                ended = ended || finished || code == Code::UPDATE_FAILED ||
                        code == Code::MANIFEST_DOWNLOAD_ERROR || code == Code::MANIFEST_PARSE_ERROR;
            });
        auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        while (!ended) {
            const auto start = std::chrono::steady_clock::now();
            cc::Director::getInstance()->mainLoop(1.0f / 60.0f);
            // The pause counts from the start of the frame: after 5 ms of work it sleeps about
            // 11.7 ms, and a frame over 16.667 ms does not sleep at all.
            if (paced)
                std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        // The listener's callback holds references to `ended` and `finished`, so it must be gone
        // before they go out of scope.
        dispatcher->removeEventListener(listener);
        return finished;
    };
    int run = 0;
    if (!updateOnce(folder + "warm-up/")) {
        state.SkipWithError("the warm-up update did not finish");
        return;
    }
    for (auto _ : state) {
        bool finished = false;
        const Figures figures = measured([&] { finished = updateOnce(folder + "run" + std::to_string(run++) + "/"); });
        if (!finished)
            state.SkipWithError("the update did not finish");
        report(state, figures);
    }
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_UpdateOf10000Assets)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A manifest of `count` assets in 100 folders.
std::string manifestOf(const std::string& version, int count)
{
    std::string text = R"({"version": ")" + version +
                       R"(", "packageUrl": "http://127.0.0.1:1/pkg/", "manifestUrl": "http://127.0.0.1:1/m", )"
                       R"("assets": {)";
    // Asset 101 is "data/f1/asset101.png" with size 201 and the digest of the text "101", so the
    // digests differ without any file being made.
    for (int i = 0; i < count; ++i)
        text += (i ? ", \"" : "\"") + ("data/f" + std::to_string(i % 100) + "/asset" + std::to_string(i)) +
                R"(.png": {"md5": ")" + md5Of(std::to_string(i)) + R"(", "size": )" + std::to_string(100 + i) + "}";
    return text + "}}";
}

void BM_CreateWithLocalManifests(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = scratchFolder();
    const std::string bundled = folder + "bundled.manifest";
    const std::string storage = folder + "storage/";
    fs::create_directories(storage);
    std::ofstream(bundled) << manifestOf("1", count);
    std::ofstream(storage + AssetsManagerEx::kCachedManifestName) << manifestOf("2", count);
    auto* files = cc::FileUtils::getInstance();
    const auto searchPaths = files->getSearchPaths();
    for (auto _ : state) {
        size_t assets = 0;
        const auto cost = bench::measure([&] {
            cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
            assets = manager->getLocalManifest()->getAssets().size();
        });
        // Put back after every iteration, outside the measured part, so that each create starts
        // from the same search paths whatever the one before did to them.
        files->setSearchPaths(searchPaths);
        if (assets != static_cast<size_t>(count))
            state.SkipWithError("the cached manifest was not read");
        state.SetIterationTime(cost.wall);
        state.counters["main_cpu_ms"] = cost.cpu * 1e3;
    }
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_CreateWithLocalManifests)->Arg(10000)->Arg(40000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Downloaded files and their digests: 10,000 small ones, or 8 of 32 MiB.
struct Downloads {
    std::string folder = scratchFolder();
    std::vector<std::string> paths;
    std::vector<std::string> digests;
    explicit Downloads(bool large)
    {
        const int count = large ? 8 : assetCount();
        for (int i = 0; i < count; ++i) {
            std::string bytes = assetBytes(i);
            // The short text stays at the front and the rest is filled with one letter, 'a' for
            // file 0 to 'h' for file 7. The size is 33,554,432 bytes, or 1 MiB in the short mode.
            if (large)
                bytes.resize(bench::sized(size_t(32) << 20, size_t(1) << 20), char('a' + i));
            paths.push_back(folder + "asset" + std::to_string(i) + ".txt");
            std::ofstream(paths.back(), std::ios::binary) << bytes;
            digests.push_back(md5Of(bytes));
        }
    }
    ~Downloads()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

// Each outcome handed to the main thread through the scheduler's queue,
// drained every 32 files and then every millisecond, as frames would; the
// number of good files.
int checksThroughPool(const Downloads& downloads)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // `arrived` and the number behind `good` change only in functions that the scheduler runs on
    // the main thread, so neither needs a lock. The workers merely pass them on, and the function
    // returns only after every outcome has arrived, which keeps the reference to `arrived` valid.
    auto good = std::make_shared<int>(0);
    int arrived = 0;
    for (size_t i = 0; i < downloads.paths.size(); ++i) {
        cc::extension::UpdaterPool::shared().submit(
            [scheduler, &arrived, good, path = downloads.paths[i], digest = downloads.digests[i]](
                const std::atomic<bool>& stop) {
                const bool ok = cc::extension::fileMd5(path, [&stop] { return stop.load(); }) == digest;
                scheduler->performFunctionInMainThread([&arrived, good, ok] {
                    ++arrived;
                    *good += ok;
                });
            });
        // Drains after files 32, 64 and so on, 312 times for 10,000. With the 8 large files it is
        // never reached, and the loop below takes every outcome.
        if (i % 32 == 31)
            scheduler->runFunctionsInMainThread();
    }
    while (arrived < static_cast<int>(downloads.paths.size())) {
        scheduler->runFunctionsInMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *good;
}

// The same with a thread per checksum, read whole, as it once was.
int checksThreadEach(const Downloads& downloads)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // Only the main thread touches this map: it inserts here and erases in the queued functions.
    // It has to be empty on return, since destroying a std::thread that was not joined ends the
    // program; waiting for every outcome sees to that.
    std::map<size_t, std::thread> running;
    int good = 0;
    int arrived = 0;
    for (size_t i = 0; i < downloads.paths.size(); ++i) {
        running[i] = std::thread([scheduler, &running, &good, &arrived, i, &downloads] {
            const bool ok = cc::utils::getFileMD5Hash(downloads.paths[i]) == downloads.digests[i];
            scheduler->performFunctionInMainThread([&running, &good, &arrived, i, ok] {
                // The entry is there even if the thread was done at once, because the queue is
                // drained on the main thread, after the assignment above. The join waits just for
                // the thread to return from queueing this.
                running[i].join();
                running.erase(i);
                ++arrived;
                good += ok;
            });
        });
        if (i % 32 == 31)
            scheduler->runFunctionsInMainThread();
    }
    while (arrived < static_cast<int>(downloads.paths.size())) {
        scheduler->runFunctionsInMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return good;
}

void BM_ChecksumsOf10000Assets(benchmark::State& state)
{
    const bool pool = state.range(0) == 0;
    const bool large = state.range(1) == 1;
    state.SetLabel(std::string(pool ? "pool" : "thread_each") + (large ? ", 8 x 32 MiB" : ", 10,000 small"));
    Downloads downloads(large);
    auto checkAll = [&] { return pool ? checksThroughPool(downloads) : checksThreadEach(downloads); };
    // The warm-up run, its result dropped: the measured run then finds the pool started and the
    // files read once already.
    checkAll();
    for (auto _ : state) {
        int good = 0;
        const Figures figures = measured([&] { good = checkAll(); });
        if (good != static_cast<int>(downloads.paths.size()))
            state.SkipWithError("a checksum did not match");
        report(state, figures);
    }
}
// The first argument picks the way (0 pool, 1 a thread each), the second the files (0 small, 1
// large).
BENCHMARK(BM_ChecksumsOf10000Assets)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
