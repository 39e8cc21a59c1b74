// The studio's two older readers, single instances: the GUI reader builds a
// widget tree from a user-interface file and keeps, by class name, the
// parse objects that read the custom properties of a script's own widget
// classes; the scene reader builds a node tree from a scene file and
// attaches its components. Both read our JSON scene format
// (docs/studio-scenes.md). Real: the trees, the tables, the version
// numbers, the components made through the object factory.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>

#include "base/Map.h"
#include "base/Ref.h"
#include "base/RefPtr.h"

namespace cc {
class Node;
namespace ui {
class Widget;
}
} // namespace cc

namespace ccs {

class GUIReader : public cc::Ref {
public:
    // Reads the custom properties of a widget of the class: (class name,
    // widget, the widget's "customProperties" value).
    using ParseFunction = void (cc::Ref::*)(const std::string&, cc::Ref*, const rapidjson::Value&);

    static GUIReader* getInstance();
    static void destroyInstance();

    // The folder of the last file read, with its "/".
    void setFilePath(std::string path) { _filePath = std::move(path); }
    const std::string& getFilePath() const { return _filePath; }

    // The widget tree of the file; null (the refusal logged) when the file
    // does not load or its root node is not a widget.
    cc::ui::Widget* widgetFromJsonFile(const char* fileName);
    cc::ui::Widget* widgetFromBinaryFile(const char* fileName);
    // "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d; parts that are missing
    // count 0, a text that is not such a version gives 0.
    int getVersionInteger(const char* version) const;

    // The parse object (retained) and its function for the class name; an
    // entry of the same name is replaced.
    void registerParseObject(const std::string& className, cc::Ref* object, ParseFunction function);
    // Runs the class's parse function; false when the class has none.
    bool parseCustomProperties(const std::string& className, cc::Ref* widget, const rapidjson::Value& properties);

private:
    std::string _filePath;
    cc::Map<std::string, cc::Ref*> _parseObjects;
    std::map<std::string, ParseFunction> _parseFunctions;
};

class SceneReader {
public:
    // Where a component goes: onto a new empty child of its owner node, or
    // onto the owner node itself.
    enum class AttachComponentType { EMPTY_NODE, RENDER_NODE, DEFAULT = EMPTY_NODE };

    static SceneReader* getInstance();
    // Drops the current scene and the target; the instance stays, so a
    // script's reference to it never dangles.
    static void destroyInstance();
    static const char* sceneReaderVersion();

    virtual ~SceneReader() = default;

    // The node tree of the scene file with its components attached; it
    // stays the reader's current scene (retained) until the next one.
    cc::Node* createNodeWithSceneFile(const std::string& fileName,
                                      AttachComponentType type = AttachComponentType::DEFAULT);
    AttachComponentType getAttachComponentType() const { return _attachType; }
    // The node of the current scene with the tag (the root included).
    cc::Node* getNodeByTag(int tag);
    // Called with each node of a scene as it is read, and null.
    void setTarget(const std::function<void(cc::Ref*, void*)>& selector) { _selector = selector; }

private:
    AttachComponentType _attachType = AttachComponentType::DEFAULT;
    cc::RefPtr<cc::Node> _node;
    std::function<void(cc::Ref*, void*)> _selector;
};

} // namespace ccs
