// The engine's scene loader: node trees and their timelines from scene
// files in our JSON format (docs/studio-scenes.md; the content is sniffed,
// so ".csb" names load), a load callback called with each node that names a
// callback, and whether a project node is being built.
// Real: the trees, the callbacks, the timelines, the project-node state.
// Simplified: every "FlatBuffers" and "JSON" method reads the same format.
#pragma once

#include <functional>
#include <string>

namespace ccs {
namespace timeline {
class ActionTimeline;
}
} // namespace ccs

namespace cc {

class Node;
class Ref;
namespace ui {
class Widget;
}

class CSLoader {
public:
    // Called, once the whole tree is built, with each node that names a
    // callback and the callback's name.
    using NodeLoadCallback = std::function<void(Ref*, const std::string&)>;

    static CSLoader* getInstance();
    // Resets the instance's settings; the instance itself stays, so a
    // script's reference to it never dangles.
    static void destroyInstance();
    // True while the loader builds a project node.
    static bool isCreatingProjectNode();

    // The node tree of the file, autoreleased; null, with the refusal
    // logged, when it does not load. With `projectNode` the build counts as
    // a project-node build.
    static Node* createNode(const std::string& fileName, bool projectNode = false);
    static Node* createNode(const std::string& fileName, const NodeLoadCallback& callback, bool projectNode = false);
    // The same, the root sized to the director's visible size.
    static Node* createNodeWithVisibleSize(const std::string& fileName, bool projectNode = false);
    static Node* createNodeWithVisibleSize(const std::string& fileName, const NodeLoadCallback& callback,
                                           bool projectNode = false);
    // A copy of the file's timeline (through the timeline cache); null when
    // the file has none.
    static ccs::timeline::ActionTimeline* createTimeline(const std::string& fileName);

    CSLoader() = default;
    virtual ~CSLoader() = default;
    void init();
    Node* createNodeFromJson(const std::string& fileName);
    Node* createNodeWithFlatBuffersFile(const std::string& fileName, bool projectNode = false);
    Node* createNodeWithFlatBuffersForSimulator(const std::string& fileName);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);
    // Gives the widget the callback's name and type, for the handler node
    // to answer; false without a widget or a handler.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    void setJsonPath(std::string path) { _jsonPath = std::move(path); }
    std::string getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }

    // Marks a project-node build for its lifetime; nests.
    class ProjectNodeBuild {
    public:
        ProjectNodeBuild();
        ~ProjectNodeBuild();
        ProjectNodeBuild(const ProjectNodeBuild&) = delete;
        ProjectNodeBuild& operator=(const ProjectNodeBuild&) = delete;
    };

private:
    // The tree of the file or of the text (`content` non-null), the
    // callback called for its nodes; null with the refusal logged.
    static Node* load(const std::string& name, const std::string* content, const NodeLoadCallback& callback,
                      bool projectNode);

    std::string _jsonPath;
    bool _recordJsonPath = true;
    static int s_projectNodeDepth;
};

} // namespace cc
