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

// The Studio runtime (".csb" and ".csd" entries): starts the entry's scene;
// no debugger start and no reload.
class RuntimeCCSImpl : public RuntimeProtocol {
public:
    static RuntimeCCSImpl* create();

    // An empty path starts the project file's entry.
    void startScript(const std::string& path) override;
    void runCsbScene(const std::string& file);
    void runCsdScene(const std::string& file);
    // Whether a design file's text places its node at the centre of the
    // visible area: its root's first child is "PropertyGroup" and the
    // group's first "Type" is "Node" or "Skeleton".
    static bool isCentredDesign(const std::string& text);
    void onStartDebuger(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse) override {}
    void onReload(const rapidjson::Document& dArgParse, rapidjson::Document& dReplyParse) override {}
};
