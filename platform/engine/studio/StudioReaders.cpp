/*
 * Turns studio files into live node trees through two shared readers, each made on first use. The
 * GUI reader accepts only a tree whose root is a widget, and keeps two parallel tables, object and
 * member function by class name, through which custom properties reach registered code. The scene
 * reader reads a document, builds its tree, attaches the components, keeps the root as the current
 * scene and then hands the nodes to the selector, in that order, so the selector meets a finished
 * scene. Tag lookups walk that kept scene. A load that fails returns null.
 */
#include "studio/StudioReaders.h"

#include <cstdlib>
#include <functional>

#include "2d/Node.h"
#include "base/Component.h"
#include "studio/CSLoader.h"
#include "studio/ObjectFactory.h"
#include "studio/SceneFile.h"
#include "studio/SceneNodes.h"
#include "studio/StudioComponents.h"
#include "ui/UIWidget.h"

namespace ccs {

// GUIReader -----------------------------------------------------------------

namespace {
GUIReader* s_guiReader = nullptr;
SceneReader* s_sceneReader = nullptr;
}

GUIReader* GUIReader::getInstance()
{
    if (!s_guiReader)
        s_guiReader = new GUIReader();
    return s_guiReader;
}

void GUIReader::destroyInstance()
{
    // Gives up the reference held here. The next getInstance builds a new reader with an empty
    // folder and no registered parse objects, so registrations must be made again.
    if (s_guiReader)
        s_guiReader->release();
    s_guiReader = nullptr;
}

cc::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    // "ui/menu/main.json" gives "ui/menu/", and a name without a slash gives an empty folder. The
    // folder is set before the load, so a load that fails changes it too.
    const size_t slash = name.find_last_of('/');
    _filePath = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    cc::Node* node = cc::CSLoader::createNode(name);
    // A failed load leaves both pointers null and skips the log below, which reports only a tree
    // that loaded with the wrong kind of root.
    auto* widget = dynamic_cast<cc::ui::Widget*>(node);
    if (node && !widget)
        scenefile::logRefusal(name, "the root node is not a widget");
    return widget;
}

cc::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName) { return widgetFromJsonFile(fileName); }

int GUIReader::getVersionInteger(const char* version) const
{
    if (!version || !*version)
        return 0;
    static const int weights[] = {1000, 100, 10, 1};
    int value = 0;
    const char* at = version;
    for (int part = 0; part < 4; ++part) {
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        // strtol leaves end at the start when it finds no number, which turns away "1." and
        // "1..2". The limit of 9999 keeps the sum at or below 9999 * 1111, well within a 32-bit
        // int.
        if (end == at || number < 0 || number > 9999)
            return 0;
        value += int(number) * weights[part];
        if (*end == '\0')
            return value;
        if (*end != '.')
            return 0;
        at = end + 1;
    }
    // Reached only when a fourth part is followed by another dot, as in "1.2.3.4.5".
    return 0;
}

void GUIReader::registerParseObject(const std::string& className, cc::Ref* object, ParseFunction function)
{
    if (!object || !function)
        return;
    // The two tables are written together under one name, because parseCustomProperties needs an
    // entry in both.
    _parseObjects.insert(className, object);
    _parseFunctions[className] = function;
}

bool GUIReader::parseCustomProperties(const std::string& className, cc::Ref* widget,
                                      const rapidjson::Value& properties)
{
    cc::Ref* object = _parseObjects.at(className);
    auto function = _parseFunctions.find(className);
    if (!object || function == _parseFunctions.end())
        return false;
    // Holds a reference during the call, so the object survives even if its function registers
    // another one under the same name.
    cc::RefPtr<cc::Ref> keep(object);
    (object->*(function->second))(className, widget, properties);
    return true;
}

// SceneReader ---------------------------------------------------------------

SceneReader* SceneReader::getInstance()
{
    if (!s_sceneReader)
        s_sceneReader = new SceneReader();
    return s_sceneReader;
}

void SceneReader::destroyInstance()
{
    if (!s_sceneReader)
        return;
    s_sceneReader->_node = nullptr;
    s_sceneReader->_selector = nullptr;
    s_sceneReader->_attachType = AttachComponentType::DEFAULT;
}

const char* SceneReader::sceneReaderVersion() { return "1.0.0.0"; }

namespace {

// Attaches the document's components: each made by the object factory by
// its type, named by "name" (the type without one), onto the node with the
// owner's action tag; an attribute component takes its "values". A
// component that does not load is left out.
void attachComponents(const rapidjson::Value& document, cc::Node* root, SceneReader::AttachComponentType type)
{
    auto list = document.FindMember("components");
    if (list == document.MemberEnd() || !list->value.IsArray())
        return;
    for (const auto& entry : list->value.GetArray()) {
        if (!entry.IsObject())
            continue;
        std::string reason, kind, name;
        int owner = 0;
        const scenefile::Fields fields(entry, "a component", &reason);
        if (!fields.text("type", &kind) || !fields.text("name", &name) || !fields.integer("owner", &owner))
            continue;
        cc::Node* node = scenefile::findByActionTag(root, owner);
        auto* component = dynamic_cast<cc::Component*>(cc::ObjectFactory::getInstance()->createObject(kind));
        if (!node || !component)
            continue;
        component->setName(name.empty() ? kind : name);
        auto values = entry.FindMember("values");
        auto* attributes = dynamic_cast<ComAttribute*>(component);
        if (attributes && values != entry.MemberEnd())
            attributes->setValues(values->value);
        // DEFAULT equals EMPTY_NODE, so without an explicit type two components of one owner end
        // up on two separate new children, not on the owner.
        if (type == SceneReader::AttachComponentType::EMPTY_NODE) {
            cc::Node* holder = cc::Node::create();
            node->addChild(holder);
            node = holder;
        }
        node->addComponent(component);
    }
}

// Visits a node before its children and goes down each branch before the next sibling;
// getNodeByTag relies on this order to decide which match comes first.
void visitTree(cc::Node* node, const std::function<void(cc::Node*)>& visit)
{
    visit(node);
    for (cc::Node* child : node->getChildren())
        visitTree(child, visit);
}

} // namespace

cc::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType type)
{
    _attachType = type;
    std::string reason;
    rapidjson::Document document;
    cc::Node* node = nullptr;
    if (scenefile::readFile(fileName, document, &reason))
        node = scenefile::buildNodeTree(document, nullptr, &reason);
    if (!node) {
        scenefile::logRefusal(fileName, reason);
        // A failed load also drops the previous scene, so getNodeByTag finds nothing afterwards.
        _node = nullptr;
        return nullptr;
    }
    attachComponents(document, node, type);
    // Set before the selector runs, so a selector that calls getNodeByTag already searches the new
    // scene.
    _node = node;
    if (_selector) {
        // The copy keeps the callable alive through the whole walk, even if it calls setTarget and
        // replaces the stored one.
        const auto selector = _selector;
        visitTree(node, [&](cc::Node* each) { selector(each, nullptr); });
    }
    return node;
}

cc::Node* SceneReader::getNodeByTag(int tag)
{
    cc::Node* found = nullptr;
    if (_node)
        visitTree(_node, [&](cc::Node* each) {
            // The walk can't stop early, so the test on found keeps the first match when several
            // nodes share the tag.
            if (!found && each->getTag() == tag)
                found = each;
        });
    return found;
}

} // namespace ccs
