// The input fixture with the extension module opened, and a test-only Lua
// table "ext":
//   ext.sprite(w, h) -> a cc.Sprite of that content size
//   ext.resize(node, w, h)                   sets a node's content size
//   ext.handler(object, kind) -> the handler id filed under (object, kind), 0 when none
//   ext.user_keys(node) -> the keys of the node's user object when it is a
//                          dictionary (sorted, joined by ","), nil otherwise
//   ext.cells(table) -> cells in use, cells in the recycling queue
//   ext.pump(fn [, seconds]) -> whether fn() turned true while frames ran
//   ext.md5(text) -> lower-case hex MD5
//   ext.zip(path, {{name, content [, link]}, ...}) -> true when written
//   ext.read(path) -> the file's bytes, nil when missing
//   ext.exists(path) -> whether anything (a link too) is there
//   ext.link(target, path) -> makes a symbolic link
// and, with a server: server_url (no trailing slash), ext.serve(path, body
// [, status [, length]]) (length: a Content-Length above the body, so the
// body arrives truncated), ext.hits(path), ext.query(path) (the last query
// string), ext.forget() (every route gone).
#pragma once

#include "input_fixture.h"
#include "test_server.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class ExtensionTest : public InputTest {
public:
    struct Route {
        std::string body;
        int status = 200;
        size_t length = 0;
    };
    struct Routes {
        std::mutex mutex;
        std::map<std::string, Route> routes;
        std::map<std::string, int> hits;
        std::map<std::string, std::string> queries;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the routes of ext.serve on loopback and sets server_url.
    void startServer();

    std::shared_ptr<Routes> routes = std::make_shared<Routes>();
    std::unique_ptr<gamenet_test::TestServer> server;
};
