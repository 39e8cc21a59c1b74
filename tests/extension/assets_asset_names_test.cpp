// Assets whose names hold a space, '#', '?', '%' or letters outside ASCII
// are fetched from their percent-encoded addresses and land under their own
// names; the package address is taken as the manifest writes it.
#include "extension/AssetsManagerEx.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "base/RefPtr.h"
#include "platform/FileUtils.h"
#include "temp_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using cc::extension::AssetsManagerEx;
using Code = cc::extension::EventAssetsManagerEx::EventCode;

// A file that cannot be opened yields an empty string rather than an error. The comparison at the
// end still fails then, because each expected body starts with "bytes of ".
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(AssetsManagerExAssetNames, AreFetchedPercentEncodedAndLandUnderTheirNames)
{
    // Name in the manifest -> the request target the server must see. The
    // package address holds "%20" of its own, which stays as written.
    const std::map<std::string, std::string> assets = {
        {"ui/Button Pressed.txt", "/pkg%20v2/ui/Button%20Pressed.txt"},
        {"ui/#1.txt", "/pkg%20v2/ui/%231.txt"},
        {"ui/why?.txt", "/pkg%20v2/ui/why%3F.txt"},
        {"ui/100%.txt", "/pkg%20v2/ui/100%25.txt"},
        {"m\xc3\xbasica/caf\xc3\xa9.txt", "/pkg%20v2/m%C3%BAsica/caf%C3%A9.txt"},
    };
    // Locals are destroyed in reverse order, so the folder, the mutex and the containers that the
    // request handler captures by reference outlive the server declared after them.
    TempFolder folder;
    std::mutex mutex;
    std::map<std::string, std::string> bodies; // request target -> bytes
    std::vector<std::string> seen;             // asset request targets, as received
    std::string remote;
    gamenet_test::TestServer server;
    // httplib answers requests on its own threads, several at a time, hence the lock. The handler
    // compares req.target for assets, because that is the address as sent, while req.path is
    // already decoded and would hide a missing escape.
    server.http.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        if (req.path == "/project.manifest") {
            res.set_content(remote, "application/json");
            return;
        }
        // Recorded before the lookup, so a wrongly encoded address appears in the final comparison
        // as well as getting a 404. A raw "/pkg%20v2/ui/why?.txt", for instance, matches no key of
        // bodies.
        seen.push_back(req.target);
        const auto it = bodies.find(req.target);
        if (it == bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/octet-stream");
    });
    server.start();

    const std::string packageUrl = server.url("/pkg%20v2/");
    std::string list;
    for (const auto& asset : assets) {
        const std::string body = "bytes of " + asset.first;
        bodies[asset.second] = body;
        // The hash function reads a file, so each body first goes to a scratch file. The
        // manifest's checksum therefore belongs to exactly the bytes the server will send.
        const std::string md5 = cc::utils::getFileMD5Hash(folder.write("md5", body));
        // Names enter the JSON text unescaped, so a name added to the map must hold no quote or
        // backslash.
        list += std::string(list.empty() ? "" : ", ") + "\"" + asset.first + "\": {\"md5\": \"" + md5 + "\"}";
    }
    remote = R"({"version": "2.0", "packageUrl": ")" + packageUrl + R"(", "assets": {)" + list + "}}";
    // The bundled manifest has the lower version, 1.0 against 2.0, and lists no assets, so all
    // five count as new and have to be downloaded.
    const std::string bundled =
        folder.write("bundled.manifest", R"({"version": "1.0", "packageUrl": ")" + packageUrl +
                                             R"(", "manifestUrl": ")" + server.url("/project.manifest") +
                                             R"(", "assets": {}})");
    const std::string storage = folder.path() + "/storage/";

    // The search paths belong to the process-wide FileUtils. They are saved before the manager
    // exists and put back once it is released, so that later tests start from the same paths.
    const auto searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
    cc::RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundled, storage);
    std::vector<std::string> errors;
    bool ended = false, finished = false;
    auto* listener = cc::extension::EventListenerAssetsManagerEx::create(
        manager.get(), [&](cc::extension::EventAssetsManagerEx* event) {
            const auto code = Code(event->getEventCode());
            // An UPDATE_ERROR is noted with its asset but does not stop the wait, so the errors of
            // several assets can be gathered. The two manifest errors are noted here and also end
            // the wait below.
            if (code == Code::UPDATE_ERROR || code == Code::MANIFEST_DOWNLOAD_ERROR ||
                code == Code::MANIFEST_PARSE_ERROR)
                errors.push_back(event->getAssetId() + ": " + event->getMessage());
            finished = finished || code == Code::UPDATE_FINISHED;
            ended = ended || finished || code == Code::UPDATE_FAILED || code == Code::MANIFEST_DOWNLOAD_ERROR ||
                    code == Code::MANIFEST_PARSE_ERROR;
        });
    // Added before update() so that no event of the run is missed.
    cc::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->update();
    const bool done = gamenet_test::pumpUntil([&] { return ended; }, std::chrono::seconds(30));
    // The callback writes to locals of this test by reference, so the listener must be gone before
    // they are.
    cc::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager = nullptr;
    cc::FileUtils::getInstance()->setSearchPaths(searchPaths);

    EXPECT_TRUE(done) << "the update did not end";
    EXPECT_TRUE(finished) << "the update did not finish";
    EXPECT_EQ(errors, std::vector<std::string>{});
    std::vector<std::string> expected;
    for (const auto& asset : assets)
        expected.push_back(asset.second);
    // Downloads may arrive in any order, so both lists are sorted. Comparing whole vectors also
    // catches an asset asked for twice, which would make six entries against five.
    std::sort(expected.begin(), expected.end());
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, expected) << "the addresses the server was asked for";
    }
    for (const auto& asset : assets) {
        SCOPED_TRACE(asset.first);
        EXPECT_EQ(readFile(storage + asset.first), "bytes of " + asset.first);
    }
}
