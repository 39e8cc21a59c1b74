// The downloader's resume against a loopback server whose file changes
// between a first answer cut off halfway and the retry: the retry asks for
// the rest (Range, If-Range) only under a strong validator of the first
// answer, and the finished file is always one whole file. The server honours
// If-Range by comparing its text with the file's current ETag and
// Last-Modified, as servers do, so a validator that is not strong lets the
// rest of a changed file through.
#include "network/Downloader.h"
#include "pump_frames.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cc::network::Downloader;
using cc::network::DownloadTask;

// The validator headers of one answer; an empty value is not sent.
struct Validators {
    std::string etag, lastModified, date;
};

// Serves one file at /f. The first request gets the old file's headers, a
// length of the whole file and its first half only; later ones get the
// current file, whose rest is sent (206) when Range is asked with an
// If-Range equal to its ETag or Last-Modified, else the whole file (200).
class ChangingFile {
public:
    ChangingFile()
    {
        _http.set_keep_alive_max_count(1);
        _http.Get("/f", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        _port = _http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _http.listen_after_bind(); });
    }
    ~ChangingFile()
    {
        _http.stop();
        _thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/f"; }

    // Each later request is recorded as "Range | If-Range" ("" when absent).
    void reset(const std::string& oldFile, const Validators& oldHeaders, const std::string& newFile,
               const Validators& newHeaders)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _old = oldFile;
        _oldHeaders = oldHeaders;
        _new = newFile;
        _newHeaders = newHeaders;
        _requests = 0;
        _later.clear();
    }
    std::vector<std::string> laterRequests()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _later;
    }

private:
    static void setHeaders(httplib::Response& res, const Validators& headers)
    {
        if (!headers.etag.empty())
            res.set_header("ETag", headers.etag);
        if (!headers.lastModified.empty())
            res.set_header("Last-Modified", headers.lastModified);
        if (!headers.date.empty())
            res.set_header("Date", headers.date);
    }

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_requests++ == 0) {
            setHeaders(res, _oldHeaders);
            const std::string half = _old.substr(0, _old.size() / 2);
            res.set_content_provider(_old.size(), "application/octet-stream",
                                     [half](size_t offset, size_t, httplib::DataSink& sink) {
                                         return offset < half.size() &&
                                                sink.write(half.data() + offset, half.size() - offset);
                                     });
            return;
        }
        const std::string range = req.get_header_value("Range");
        const std::string ifRange = req.get_header_value("If-Range");
        _later.push_back(range + " | " + ifRange);
        setHeaders(res, _newHeaders);
        if (!range.empty() && !ifRange.empty() &&
            (ifRange == _newHeaders.etag || ifRange == _newHeaders.lastModified)) {
            res.set_content(_new, "application/octet-stream"); // the server cuts the range: 206
            return;
        }
        // Chunked, so that the server leaves a range alone: 200 and the whole file.
        res.set_chunked_content_provider("application/octet-stream",
                                         [body = _new](size_t offset, httplib::DataSink& sink) {
                                             sink.write(body.data() + offset, body.size() - offset);
                                             sink.done();
                                             return true;
                                         });
    }

    httplib::Server _http;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::string _old, _new;
    Validators _oldHeaders, _newHeaders;
    int _requests = 0;
    std::vector<std::string> _later;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each row: the validators of the first answer (cut off after half the
// file), those of the file the retry finds, and what the retry must ask. A
// strong ETag, or with no ETag a Last-Modified at least a second older than
// the answer's Date, is sent as If-Range; a weak ETag is never sent and
// keeps a date from being sent; otherwise the retry asks for the whole file.
// The finished file is the old or the new file whole, never half of each.
TEST(DownloaderResume, OnlyUnderAStrongValidator)
{
    const std::string date = "Wed, 16 Dec 2026 10:00:00 GMT";
    const std::string secondBefore = "Wed, 16 Dec 2026 09:59:59 GMT";
    const std::string tenBefore = "Wed, 16 Dec 2026 09:59:50 GMT";
    const std::string later = "Wed, 16 Dec 2026 10:00:05 GMT";
    const std::string oldFile(204800, 'A');
    const std::string newFile(204800, 'B');
    const std::string rest = "bytes=102400-";

    struct Row {
        const char* name;
        Validators first, next;
        bool changed;            // the retry finds the new file
        std::string retry;       // the retry's "Range | If-Range"
    } rows[] = {
        {"strong ETag", {"\"s1\"", "", date}, {"\"s2\"", "", later}, true, rest + " | \"s1\""},
        {"weak ETag, Last-Modified equal to Date", {"W/\"w1\"", date, date}, {"W/\"w2\"", date, date}, true, " | "},
        {"no ETag, Last-Modified equal to Date", {"", date, date}, {"", date, date}, true, " | "},
        {"no ETag, Last-Modified 1 s older than Date", {"", secondBefore, date}, {"", date, later}, true,
         rest + " | " + secondBefore},
        {"no ETag, Last-Modified 10 s older than Date", {"", tenBefore, date}, {"", date, later}, true,
         rest + " | " + tenBefore},
        {"weak ETag, Last-Modified 10 s older than Date", {"W/\"w1\"", tenBefore, date},
         {"W/\"w2\"", tenBefore, later}, true, " | "},
        {"no ETag, Last-Modified without a Date", {"", tenBefore, ""}, {"", tenBefore, ""}, true, " | "},
        {"no ETag, Last-Modified later than Date", {"", later, date}, {"", later, date}, true, " | "},
        // The same file: the rest is joined under the date it was asked by.
        {"no ETag, Last-Modified 1 s older than Date, file unchanged", {"", secondBefore, date},
         {"", secondBefore, later}, false, rest + " | " + secondBefore},
        // A range of the part's date that now comes with an ETag is not the
        // part's file: the whole file is asked again.
        {"range under the part's date with a new strong ETag", {"", tenBefore, date}, {"\"s2\"", tenBefore, later},
         true, rest + " | " + tenBefore},
    };

    ChangingFile server;
    const fs::path folder = fs::temp_directory_path() / ("resume-validator-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    cc::network::DownloaderHints hints;
    hints.keepFailedParts = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string expected = row.changed ? newFile : oldFile;
        server.reset(oldFile, row.first, expected, row.next);
        const fs::path rowFolder = folder / std::to_string(&row - rows);
        const std::string path = (rowFolder / "f.bin").string();

        Downloader downloader(hints);
        int successes = 0;
        std::vector<int> errors;
        downloader.onFileTaskSuccess = [&](const DownloadTask&) { ++successes; };
        downloader.onTaskError = [&](const DownloadTask&, int code, int, const std::string&) { errors.push_back(code); };
        downloader.createDownloadFileTask(server.url(), path);
        if (!nettest::pumpUntil([&] { return successes > 0 || !errors.empty(); })) {
            ADD_FAILURE() << "the first try did not end";
            continue;
        }
        EXPECT_EQ(errors, std::vector<int>{DownloadTask::ERROR_IMPL_INTERNAL}) << "the first try is cut off";
        errors.clear();
        downloader.createDownloadFileTask(server.url(), path);
        if (!nettest::pumpUntil([&] { return successes > 0 || !errors.empty(); })) {
            ADD_FAILURE() << "the retry did not end";
            continue;
        }
        EXPECT_EQ(successes, 1);
        const std::vector<std::string> requests = server.laterRequests();
        EXPECT_EQ(requests.empty() ? "(none)" : requests.front(), row.retry) << "what the retry asked";
        const std::string data = readFile(path);
        EXPECT_TRUE(data == expected) << "the file holds " << std::count(data.begin(), data.end(), 'A')
                                      << " bytes of the old file and " << std::count(data.begin(), data.end(), 'B')
                                      << " of the new, expected " << expected.size() << " of the "
                                      << (row.changed ? "new" : "old");
        EXPECT_EQ(namesIn(rowFolder.string()), std::vector<std::string>{"f.bin"}) << "nothing else stays";
    }
    fs::remove_all(folder);
}
