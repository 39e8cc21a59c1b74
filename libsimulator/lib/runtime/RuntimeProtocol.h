// A runtime: knows how to start one kind of entry file and answers the
// development console's requests. The base answers every request with
// "%s: NOT SUPPRT" in the log.
#pragma once

#include <rapidjson/document.h>

#include <string>

class RuntimeProtocol {
public:
    virtual ~RuntimeProtocol() = default;

    virtual void end() {}
    virtual void startScript(const std::string& path);
    virtual void onStartDebuger(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse);
    virtual void onClearCompile(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse);
    virtual void onPrecompile(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse);
    virtual void onReload(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse);
    virtual void onRemoveFile(const std::string& filename) {}

    void setProjectPath(const std::string& path) { _projectPath = path; }
    std::string getProjectPath() const { return _projectPath; }

protected:
    std::string _projectPath;
};

// The Studio runtime (".csb" and ".csd" entries): no debugger start and no
// reload. Loading its scenes needs the engine's Studio loaders; until they
// exist its startScript is the base's.
class RuntimeCCSImpl : public RuntimeProtocol {
public:
    static RuntimeCCSImpl* create();

    void onStartDebuger(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse) override {}
    void onReload(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse) override {}
};
