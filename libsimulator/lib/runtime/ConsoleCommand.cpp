// The console command (see ConsoleCommand.h).
#include "runtime/ConsoleCommand.h"

#include "2d/Director.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/Console.h"
#include "base/JsonText.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/PlayerProtocol.h"
#include "platform/win32/PlayerWin.h"
#include "runtime/DevSettings.h"
#include "runtime/FileServer.h"
#include "runtime/RuntimeEngine.h"
#include "windows_stub.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <unordered_map>

namespace {

// Answers JSON requests that arrive through the engine's console. ConsoleCommand::start registers
// the command and opens the console and upload ports; each request is queued for the main thread,
// where handleRequest finds its "cmd" in commandTable, lets the handler fill a reply document and
// sends that back framed. Some handlers pass the request to the current runtime, while others use
// the file server, the file utilities, the configuration or the player window. The single instance
// is made on demand and deleted by purge.
const char kCommandName[] = "sendrequest";
const char kCommandHelp[] = "send command to runtime.Args[json format]";

// Returns the pointer by reference, so getInstance can fill the slot and purge can clear it.
ConsoleCommand*& instanceSlot()
{
    static ConsoleCommand* instance = nullptr;
    return instance;
}

using Json = rapidjson::Document;
using Allocator = rapidjson::Document::AllocatorType;

void addBody(Json& reply, rapidjson::Value body)
{
    // AddMember moves the body instead of copying it, so its contents must come from the reply's
    // own allocator or outlive the reply.
    reply.AddMember("body", body, reply.GetAllocator());
}

// 0 is the ordinary answer; handleRequest passes 1 for a refused command.
void addCode(Json& reply, int code = 0)
{
    reply.AddMember("code", code, reply.GetAllocator());
}

rapidjson::Value text(const std::string& value, Allocator& allocator)
{
    // Given an allocator, the constructor copies the characters, so the result doesn't depend on
    // the string passed in.
    return rapidjson::Value(value.data(), rapidjson::SizeType(value.size()), allocator);
}

// {key: value} as a body.
void addTextBody(Json& reply, const char* key, const std::string& value)
{
    rapidjson::Value body(rapidjson::kObjectType);
    // StringRef keeps only the pointer: the key must outlive the reply, as the literals passed by
    // the callers do.
    body.AddMember(rapidjson::StringRef(key), text(value, reply.GetAllocator()), reply.GetAllocator());
    addBody(reply, std::move(body));
}

// Selects a runtime from the project's entry when there is none yet. The result can still be null,
// which callRuntime checks.
RuntimeProtocol* currentRuntime()
{
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    if (!engine->getRuntime())
        engine->selectRuntimeByEntry();
    return engine->getRuntime();
}

using RuntimeCall = void (RuntimeProtocol::*)(const rapidjson::Document&, rapidjson::Document&);

// Without a runtime the reply keeps just what handleRequest put in, with neither body nor code.
void callRuntime(RuntimeCall call, const Json& request, Json& reply)
{
    if (RuntimeProtocol* runtime = currentRuntime())
        (runtime->*call)(request, reply);
}

void removeFiles(const Json& request, Json& reply)
{
    auto files = request.FindMember("files");
    if (files == request.MemberEnd() || !files->value.IsArray()) {
        addCode(reply);
        return;
    }
    FileServer* server = FileServer::getInstance();
    // Asks for the runtime directly, not through currentRuntime, so removing files never selects
    // one.
    RuntimeProtocol* runtime = RuntimeEngine::getInstance()->getRuntime();
    Allocator& allocator = reply.GetAllocator();
    rapidjson::Value body(rapidjson::kObjectType);
    for (const rapidjson::Value& entry : files->value.GetArray()) {
        if (!entry.IsString())
            continue;
        const std::string name(entry.GetString(), entry.GetStringLength());
        // The runtime is told before the removal is tried, so it also hears of files that turn out
        // missing or can't be removed.
        if (runtime)
            runtime->onRemoveFile(name);
        const FileServer::Removal removal = server->removeFile(name);
        // Only exceptions are listed, 2 for failed and 1 for missing. Removing a.lua and b.lua
        // when b.lua doesn't exist gives the body {"b.lua":1}.
        if (removal == FileServer::Removal::Failed)
            body.AddMember(text(name, allocator), rapidjson::Value(2), allocator);
        else if (removal == FileServer::Removal::Missing)
            body.AddMember(text(name, allocator), rapidjson::Value(1), allocator);
        // A missing file loses its record as well; after a failed removal the record stays.
        if (removal != FileServer::Removal::Failed)
            server->removeFileInfo(name);
    }
    addBody(reply, std::move(body));
    addCode(reply);
}

// "workdir" and "writablePath": with a string "path", hand it on.
void setFolder(const Json& request, Json& reply, void (cc::FileUtils::*setter)(const std::string&))
{
    auto path = request.FindMember("path");
    if (path != request.MemberEnd() && path->value.IsString()) {
        const std::string folder(path->value.GetString(), path->value.GetStringLength());
        (cc::FileUtils::getInstance()->*setter)(folder);
        addTextBody(reply, "path", folder);
    }
    // The code is 0 with or without a path; the body is what shows that a folder was handed on.
    addCode(reply);
}

void closeWindow()
{
    // The cast gives null when there is no player or it is of another class, and then nothing is
    // closed.
    auto* player = dynamic_cast<player::PlayerWin*>(player::PlayerProtocol::getInstance());
    // SendMessageW returns after the window has handled WM_CLOSE, so the reply to "shutdownapp" is
    // written only after that.
    if (player && player->getWindowHandle())
        SendMessageW(player->getWindowHandle(), WM_CLOSE, 0, 0);
}

// Holds references to documents local to handleRequest, so a handler must not keep it beyond its
// call.
struct Request {
    const Json& args;
    Json& reply;
};

// Commands that change the program's folders or end it: only a loopback
// console connection may run them, unless configured otherwise.
bool isGuarded(const std::string& command)
{
    // The names must match the keys of commandTable exactly, case included; a new command of this
    // kind has to be added in both places.
    return command == "workdir" || command == "writablePath" || command == "shutdownapp";
}

// Built on the first call and shared by later ones; the handlers capture nothing and work only on
// the Request they are given.
const std::unordered_map<std::string, std::function<void(Request)>>& commandTable()
{
    static const std::unordered_map<std::string, std::function<void(Request)>> table = {
        {"start-logic", [](Request r) { callRuntime(&RuntimeProtocol::onStartDebuger, r.args, r.reply); }},
        {"clearcompile", [](Request r) { callRuntime(&RuntimeProtocol::onClearCompile, r.args, r.reply); }},
        {"precompile", [](Request r) { callRuntime(&RuntimeProtocol::onPrecompile, r.args, r.reply); }},
        {"reload", [](Request r) { callRuntime(&RuntimeProtocol::onReload, r.args, r.reply); }},
        {"getversion",
         [](Request r) {
             addTextBody(r.reply, "version", RuntimeEngine::getInstance()->getRuntimeVersion());
             addCode(r.reply);
         }},
        {"getfileinfo",
         [](Request r) {
             Allocator& allocator = r.reply.GetAllocator();
             rapidjson::Value body(rapidjson::kObjectType);
             // Names and values are copied into the reply's allocator, so the body doesn't depend
             // on the info once the callback returns.
             FileServer::getInstance()->readFileInfo([&](const rapidjson::Value& info) {
                 for (const auto& member : info.GetObject())
                     body.AddMember(rapidjson::Value(member.name, allocator), rapidjson::Value(member.value, allocator),
                                    allocator);
             });
             addBody(r.reply, std::move(body));
             addCode(r.reply);
         }},
        {"getEntryfile",
         [](Request r) {
             addTextBody(r.reply, "entryfile", ConfigJsonReader::getInstance()->getEntryFile());
             addCode(r.reply);
         }},
        {"getIP",
         [](Request r) {
             addTextBody(r.reply, "IP", getLocalIpAddress());
             addCode(r.reply);
         }},
        {"remove", [](Request r) { removeFiles(r.args, r.reply); }},
        {"shutdownapp", [](Request) { closeWindow(); }},
        {"getplatform",
         [](Request r) {
             addTextBody(r.reply, "platform", "WIN32");
             addCode(r.reply);
         }},
        {"usewritablepath", [](Request r) { addCode(r.reply); }},
        {"workdir", [](Request r) { setFolder(r.args, r.reply, &cc::FileUtils::setDefaultResourceRootPath); }},
        {"writablePath", [](Request r) { setFolder(r.args, r.reply, &cc::FileUtils::setWritablePath); }},
    };
    return table;
}

} // namespace

ConsoleCommand* ConsoleCommand::getInstance()
{
    if (!instanceSlot())
        instanceSlot() = new ConsoleCommand();
    return instanceSlot();
}

void ConsoleCommand::purge()
{
    // The console is stopped before the instance is deleted. A later getInstance makes a new one.
    if (cc::Console* console = cc::Director::getInstance()->getConsole())
        console->stop();
    delete instanceSlot();
    instanceSlot() = nullptr;
}

void ConsoleCommand::start()
{
    cc::Console* console = cc::Director::getInstance()->getConsole();
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    // The record outlives a purged instance: it reaches the one of the moment.
    console->addCommand({kCommandName, kCommandHelp, [](int fd, const std::string& args) {
                             // The descriptor and text are captured by copy, because the args
                             // reference need not last until the queued function runs.
                             cc::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                                 [fd, args] { ConsoleCommand::getInstance()->handleRequest(fd, args); });
                         }});
    // Set before listening, since a socket's address is fixed when it is bound.
    console->setBindAddress(reader->getBindAddress());
    console->listenOnTCP(reader->getConsolePort());
    _fileServer = FileServer::getInstance();
    _fileServer->listenOnTCP(reader->getUploadPort());
    _fileServer->loadFileInfo();
}

void ConsoleCommand::onSendRequest(int fd, const std::string& args)
{
    // The same hand-over as the console's record.
    cc::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [fd, args] { ConsoleCommand::getInstance()->handleRequest(fd, args); });
}

std::string ConsoleCommand::frameReply(const std::string& text)
{
    // The size counts bytes, not characters, and leaves out the prefix: the 11 bytes of
    // {"cmd":"x"} are sent as byte 1, then "11:", then the text.
    return "\x01" + std::to_string(text.size()) + ":" + text;
}

void ConsoleCommand::handleRequest(int fd, const std::string& args)
{
    Json request;
    // Text that doesn't parse, or isn't an object, gets no reply at all; nor does a request
    // without a string "cmd".
    if (cc::parseJsonText(request, args).IsError() || !request.IsObject())
        return;
    auto cmd = request.FindMember("cmd");
    if (cmd == request.MemberEnd() || !cmd->value.IsString())
        return;
    const std::string command(cmd->value.GetString(), cmd->value.GetStringLength());

    Json reply(rapidjson::kObjectType);
    Allocator& allocator = reply.GetAllocator();
    reply.AddMember("cmd", text(command, allocator), allocator);
    // Echoed with whatever JSON type it has, so a client can match replies to its requests.
    auto seq = request.FindMember("seq");
    if (seq != request.MemberEnd())
        reply.AddMember("seq", rapidjson::Value(seq->value, allocator), allocator);

    cc::Console* console = cc::Director::getInstance()->getConsole();
    auto entry = commandTable().find(command);
    // An unknown command still gets a reply, holding "cmd" and any "seq" but no code.
    if (entry != commandTable().end()) {
        // Refusal takes all three conditions: with remote control off, "workdir" from another
        // machine gets code 1, while "getversion" from there is answered.
        if (isGuarded(command) && !console->isLoopbackClient(fd) && !devsettings::consoleRemoteControl())
            addCode(reply, 1); // refused
        else
            entry->second(Request{request, reply});
    }

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    reply.Accept(writer);
    console->send(fd, frameReply(std::string(buffer.GetString(), buffer.GetSize())));
}
