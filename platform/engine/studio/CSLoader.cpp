/*
 * Turns a scene file, or scene text held in memory, into a node tree. The methods that make nodes
 * all end in load, which parses, builds, logs a refusal and then runs the callbacks; timelines go
 * through their own cache instead. The instance holds just two settings, while the depth of
 * project-node builds is static and shared by all loaders.
 */
#include "studio/CSLoader.h"

#include <optional>
#include <vector>

#include "2d/Director.h"
#include "2d/Node.h"
#include "studio/ActionTimeline.h"
#include "studio/SceneFile.h"
#include "studio/SceneNodes.h"
#include "ui/UIWidget.h"

namespace cc {

// A count and not a flag, because builds nest: an inner build takes it from 1 to 2 and back to 1,
// and the outer one still counts as running.
int CSLoader::s_projectNodeDepth = 0;

CSLoader* CSLoader::getInstance()
{
    static CSLoader* instance = new CSLoader();
    return instance;
}

void CSLoader::destroyInstance() { getInstance()->init(); }

// Resets the settings only; a project-node build in progress keeps its depth.
void CSLoader::init()
{
    _jsonPath.clear();
    _recordJsonPath = true;
}

bool CSLoader::isCreatingProjectNode() { return s_projectNodeDepth > 0; }

CSLoader::ProjectNodeBuild::ProjectNodeBuild() { ++s_projectNodeDepth; }

CSLoader::ProjectNodeBuild::~ProjectNodeBuild() { --s_projectNodeDepth; }

Node* CSLoader::load(const std::string& name, const std::string* content, const NodeLoadCallback& callback,
                     bool projectNode)
{
    std::string reason;
    rapidjson::Document document;
    const bool parsed = content ? ccs::scenefile::parseContent(*content, document, &reason)
                                : ccs::scenefile::readFile(name, document, &reason);
    std::vector<ccs::scenefile::NodeCallback> callbacks;
    Node* node = nullptr;
    if (parsed) {
        // The mark is set only for a project node and is lifted at the end of this block, on
        // success or refusal alike, so the callbacks below run after this build's mark is gone.
        std::optional<ProjectNodeBuild> build;
        if (projectNode)
            build.emplace();
        node = ccs::scenefile::buildNodeTree(document, &callbacks, &reason);
    }
    if (!node) {
        ccs::scenefile::logRefusal(name, reason);
        return nullptr;
    }
    if (callback)
        for (const auto& entry : callbacks)
            callback(entry.node, entry.text);
    return node;
}

Node* CSLoader::createNode(const std::string& fileName, bool projectNode)
{
    return load(fileName, nullptr, nullptr, projectNode);
}

Node* CSLoader::createNode(const std::string& fileName, const NodeLoadCallback& callback, bool projectNode)
{
    return load(fileName, nullptr, callback, projectNode);
}

Node* CSLoader::createNodeWithVisibleSize(const std::string& fileName, bool projectNode)
{
    return createNodeWithVisibleSize(fileName, nullptr, projectNode);
}

Node* CSLoader::createNodeWithVisibleSize(const std::string& fileName, const NodeLoadCallback& callback,
                                          bool projectNode)
{
    Node* node = load(fileName, nullptr, callback, projectNode);
    // The size is set after load has run the callbacks, so a callback still sees the root as the
    // file describes it.
    if (node)
        node->setContentSize(Director::getInstance()->getVisibleSize());
    return node;
}

ccs::timeline::ActionTimeline* CSLoader::createTimeline(const std::string& fileName)
{
    return ccs::timeline::ActionTimelineCache::createAction(fileName);
}

Node* CSLoader::createNodeFromJson(const std::string& fileName) { return createNode(fileName); }

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& fileName, bool projectNode)
{
    return createNode(fileName, projectNode);
}

Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& fileName) { return createNode(fileName); }

Node* CSLoader::loadNodeWithFile(const std::string& fileName) { return createNode(fileName); }

Node* CSLoader::loadNodeWithContent(const std::string& content)
{
    // The name serves only the refusal log, as the content comes from memory.
    return load("(content)", &content, nullptr, false);
}

bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler)
{
    // The handler is only tested for presence; the widget receives the two texts and no pointer to
    // it.
    if (!sender || !handler)
        return false;
    sender->setCallbackName(callbackName);
    sender->setCallbackType(callbackType);
    return true;
}

} // namespace cc
