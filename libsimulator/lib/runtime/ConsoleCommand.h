// The runtime's command on the engine console: "sendrequest" followed by a
// JSON request, answered on the asking connection with a JSON reply framed as
// 0x01, the decimal length, ":" and the text. Starting it also starts the
// upload server. Requests run on the main thread.
#pragma once

#include <string>

class FileServer;

class ConsoleCommand {
public:
    static ConsoleCommand* getInstance();
    // Stops the director's console and deletes the instance.
    static void purge();

    // Registers the command, lets the console and the upload server listen on
    // the project file's ports and loads the file information.
    void start();
    // Console thread: hands the request to the main thread.
    void onSendRequest(int fd, const std::string& args);
    // Main thread: runs the request and replies on the connection `fd`.
    void handleRequest(int fd, const std::string& args);

    // The reply frame of a reply text.
    static std::string frameReply(const std::string& text);

private:
    ConsoleCommand() = default;
    FileServer* _fileServer = nullptr;
};
