// Building the node tree of a scene document (docs/studio-scenes.md): each
// node object made by its type (built-in types, else the object factory),
// its fields applied, its children and skins built below it.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "base/RefPtr.h"

namespace cc {
class Node;
}

namespace ccs {
namespace scenefile {

// A node that names a callback, with the callback's text.
struct NodeCallback {
    cc::RefPtr<cc::Node> node;
    std::string text;
};

// The tree of the document's "node" object, autoreleased; null with the
// reason when a node is malformed. The nodes with a callback name are
// listed in tree order (a node before its children).
cc::Node* buildNodeTree(const rapidjson::Value& document, std::vector<NodeCallback>* callbacks, std::string* reason);

// The node among the root and its descendants whose action tag (its
// action-timeline data) is `actionTag`; null when none.
cc::Node* findByActionTag(cc::Node* root, int actionTag);

} // namespace scenefile
} // namespace ccs
