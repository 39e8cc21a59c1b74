// What an author reads when a manifest is refused or an asset's checksum
// differs: one log line naming the file (or address), the line and column
// or the member, and why; the event codes stay the documented ones.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

// The lines of the log that start with the prefix.
std::vector<std::string> linesStarting(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    // getline drops the newline, so a found line compares equal to plain expected text, and a last
    // line without a newline is still looked at.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

// What one run left behind. codes and messages grow together, so the same index in both is the
// same event; progress and finished-asset events are in neither.
struct Outcome {
    std::vector<int> codes;
    std::vector<std::string> messages;
    std::string log;
};

// A manager on the bundled manifest and storage: checkUpdate or update run
// until an event ends it.
Outcome runManager(const std::string& bundled, const std::string& storage, bool update)
{
    Outcome run;
    // Search paths belong to the whole process, so they are put back at the end and one case's
    // manager cannot change what the next one finds.
    const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
    // The capture starts before create because create already reads the bundled and cached
    // manifests, and a refusal there is logged before any event is heard.
    testing::internal::CaptureStdout();
    {
        cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
        bool ended = false;
        auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
            manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
                const auto code = Code(event->getEventCode());
                // How many progress events come depends on the transfer, so they are left out and
                // callers can compare the whole list of codes exactly.
                if (code == Code::UPDATE_PROGRESSION || code == Code::ASSET_UPDATED)
                    return;
                run.codes.push_back(event->getEventCode());
                run.messages.push_back(event->getMessage());
                // A found version and a failed asset are steps on the way; any other code recorded
                // here ends the run. For the checksum test that is NEW_VERSION_FOUND (go on),
                // UPDATE_ERROR (go on), UPDATE_FAILED (end). A checkUpdate that finds a newer
                // version would therefore pump until the time limit.
                ended = ended || (code != Code::NEW_VERSION_FOUND && code != Code::UPDATE_ERROR);
            });
        // Listening starts before the update does, so an event sent from within update or
        // checkUpdate is heard too.
        cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        if (update)
            manager->update();
        else
            manager->checkUpdate();
        // A run that reaches the 30 seconds fails nothing here; the callers see it as a list of
        // codes without its last one.
        gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(30));
        // The callback holds references to ended and run, and ended goes with this block, so the
        // listener has to go first.
        cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    }
    // Read after the block has released its reference to the manager, so lines logged on its way
    // out count as well.
    run.log = testing::internal::GetCapturedStdout();
    cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
    return run;
}

TEST(ManifestErrorsTest, ARefusedManifestSaysWhereAndWhyInOneLine)
{
    gamenet_test::TestServer server;
    // The handler reads this at each request, so every case below changes what the one server
    // answers by assigning it before its run.
    std::string remote;
    server.http.Get("/project.manifest", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(remote, "application/json");
    });
    server.start();
    const std::string good = R"({"version": "1.0", "manifestUrl": ")" + server.url("/project.manifest") +
                             R"(", "assets": {}})";
    const std::string slip = "{\"version\": \"1.0\",\n  \"assets\": {}\n  \"searchPaths\": []}";

    const struct {
        const char* what;
        const char* where;  // "bundled", "cached" or "downloaded"
        std::string text;
        const char* reason;  // what follows "is refused: "
    } cases[] = {
        {"a stray comma", "bundled", "{\"version\": \"1.0\",\n  \"assets\": {},\n}",
         "line 3, column 1: Missing a name for object member."},
        {"a missing comma", "bundled", slip, "line 3, column 3: Missing a comma or '}' after an object member."},
        {"a number for the version", "bundled", R"({"version": 1.0, "assets": {}})",
         "member \"version\" is a number, text expected"},
        {"no version", "bundled", R"({"assets": {}})", "member \"version\" is missing"},
        {"assets as an array", "cached", R"({"version": "2.0", "assets": []})",
         "member \"assets\" is an array, an object expected"},
        {"a short checksum", "downloaded", R"({"version": "2.0", "assets": {"a.png": {"md5": "5d41"}}})",
         "member \"assets\".\"a.png\".\"md5\" is not 32 hexadecimal digits"},
        {"compressed as text", "downloaded",
         R"({"version": "2.0", "assets": {"a.zip": {"md5": "5d41402abc4b2a76b9719d911017c592", "compressed": "yes"}}})",
         "member \"assets\".\"a.zip\".\"compressed\" is text, a boolean expected"},
        {"a list", "downloaded", "[1, 2]", "the text is an array, an object expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case: a cached manifest left by one would be read by the next.
        TempFolder folder;
        const std::string storage = folder.path() + "/storage/";
        const std::string where = c.where;
        // Only the manifest the case names is broken; the other two stay valid, so a logged
        // refusal can come from nowhere else.
        const std::string bundled = folder.write("project.manifest", where == "bundled" ? c.text : good);
        if (where == "cached")
            folder.write("storage/cached.manifest", c.text);
        // The same version as the good bundled manifest: once a broken cache is refused, 1.0 meets
        // 1.0 and the check ends as up to date.
        remote = where == "downloaded" ? c.text : R"({"version": "1.0"})";
        const Outcome run = runManager(bundled, storage, false);
        const std::string named = where == "bundled"  ? "the manifest " + bundled
                                  : where == "cached" ? "the manifest " + storage + "cached.manifest"
                                                      : "the manifest from " + server.url("/project.manifest");
        // The whole list is compared, so a second line about the same refusal fails as surely as a
        // missing one.
        EXPECT_EQ(linesStarting(run.log, "AssetsManagerEx:"),
                  std::vector<std::string>{"AssetsManagerEx: " + named + " is refused: " + c.reason});
        // The documented events: no local manifest for a refused bundled
        // one; a refused cache falls back on the bundled manifest (here up
        // to date); a refused download is a parse error.
        const int expected = where == "bundled"  ? int(Code::NO_LOCAL_MANIFEST)
                             : where == "cached" ? int(Code::ALREADY_UP_TO_DATE)
                                                 : int(Code::MANIFEST_PARSE_ERROR);
        EXPECT_EQ(run.codes, std::vector<int>{expected});
    }
}

TEST(ManifestErrorsTest, AChecksumMismatchNamesTheAssetAndBothHashes)
{
    gamenet_test::TestServer server;
    std::string remote;
    server.http.Get("/project.manifest", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(remote, "application/json");
    });
    server.http.Get("/pkg/a.png", [](const httplib::Request&, httplib::Response& res) {
        // The length is unchanged and the manifest gives no size, so only the checksum can tell
        // the two apart.
        res.set_content("hellp", "image/png");  // one byte off "hello"
    });
    server.start();
    const std::string hello = "5d41402abc4b2a76b9719d911017c592";
    const std::string hellp = "c983190483df167d2a3841463c2a9341";
    remote = R"({"version": "2.0", "packageUrl": ")" + server.url("/pkg/") + R"(", "assets": {"a.png": {"md5": ")" +
             hello + R"("}}})";
    TempFolder folder;
    // The bundled manifest lists no assets and is older (1.0 against 2.0), so a.png has to be
    // downloaded.
    const std::string bundled = folder.write(
        "project.manifest", R"({"version": "1.0", "manifestUrl": ")" + server.url("/project.manifest") + R"("})");
    const Outcome run = runManager(bundled, folder.path() + "/storage/", true);
    const std::string why = "verification failed: expected MD5 " + hello + ", received " + hellp;
    EXPECT_EQ(linesStarting(run.log, "AssetsManagerEx:"),
              std::vector<std::string>{"AssetsManagerEx: a.png from " + server.url("/pkg/a.png") + ": " + why});
    EXPECT_EQ(run.codes, (std::vector<int>{int(Code::NEW_VERSION_FOUND), int(Code::UPDATE_ERROR),
                                           int(Code::UPDATE_FAILED)}));
    // Index 1 is the UPDATE_ERROR: the event carries the same reason as the log line, without the
    // asset's name and address.
    EXPECT_EQ(run.messages[1], why);
}

} // namespace
