/*
 * Runs queued jobs on a fixed set of worker threads, and supplies the file work given to them:
 * hashing a file and deleting a tree. A submitted job is queued under _mutex and a worker is
 * woken; the worker takes the oldest job and calls it with the lock released. Stopping sets _stop,
 * which idle workers test in their wait and running jobs read through the reference they are
 * passed, so both kinds of worker finish and can be joined.
 */
#include "extension/UpdaterPool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace cc::extension {

UpdaterPool& UpdaterPool::shared()
{
    static UpdaterPool* const pool = [] {
        // OpenSSL registers its own cleanup at its first use: made first, it
        // runs after the handler below, once no checksum runs.
        OPENSSL_init_crypto(0, nullptr);
        auto* made = new UpdaterPool();
        std::atexit([] { UpdaterPool::shared().stop(); });
        return made;
    }();
    return *pool;
}

bool UpdaterPool::submit(Job job)
{
    {
        // _stop is tested under the mutex that stop holds while it sets the flag and empties both
        // containers, so no job or thread can be added after stop has collected them.
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop.load(std::memory_order_relaxed))
            return false;
        _jobs.push_back(std::move(job));
        if (_threads.empty())
            for (int i = 0; i < kWorkers; ++i)
                _threads.emplace_back([this] { run(); });
    }
    _wake.wakeOne();
    return true;
}

void UpdaterPool::stop()
{
    // Both containers are emptied under the lock but handled outside it: a worker needs _mutex to
    // leave its wait, so joining while holding it would deadlock. The dropped jobs are destroyed
    // after the joins, and a second call finds nothing to do.
    std::deque<Job> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop.store(true);
        dropped.swap(_jobs);
        threads.swap(_threads);
    }
    _wake.wakeAll();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

void UpdaterPool::run()
{
    for (;;) {
        // Declared inside the loop so that what a finished job captured is freed before the worker
        // sleeps again.
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.sleepUntil(lock, [this] { return _stop.load(std::memory_order_relaxed) || !_jobs.empty(); });
            if (_stop.load(std::memory_order_relaxed))
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job(_stop);
    }
}

std::string fileMd5(const std::string& path, const std::function<bool()>& stopped)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
    std::unique_ptr<unsigned char[]> piece(new unsigned char[64 * 1024]);
    while (ok) {
        if (stopped()) {
            ok = false;
            break;
        }
        const ssize_t got = ::read(fd, piece.get(), 64 * 1024);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and keeps the result; a negative count discards it. An empty
        // file thus yields the digest of no bytes, not an empty string.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = EVP_DigestUpdate(context.get(), piece.get(), static_cast<size_t>(got)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        // High half first: the byte 0x3f becomes "3", then "f".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

bool removeTreeUnless(const std::string& path, const std::function<bool()>& stopped)
{
    struct stat info;
    // lstat describes a link itself, so a link to a folder reaches unlink below and its target is
    // kept. A path already gone counts as removed.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode)) {
        // Names first: the folder is not changed while it is read.
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(folder);
        }
        for (const std::string& name : names) {
            if (stopped())
                return false;
            // The result can be ignored: an entry left behind keeps the folder non-empty, so rmdir
            // below fails and false is returned.
            removeTreeUnless(path + "/" + name, stopped);
        }
        return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void removeOffTheMainThread(std::string path, std::string folder)
{
    UpdaterPool::shared().submit([path = std::move(path), folder = std::move(folder)](const std::atomic<bool>& stop) {
        const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
        if (removeTreeUnless(path, stopped))
            ::rmdir(folder.c_str()); // when nothing else is left in it
    });
}

} // namespace cc::extension
