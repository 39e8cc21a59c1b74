/*
 * Turns the parsed scene's "node" object into a live node tree, depth first. For every JSON object
 * a Builder makes the node from its type, applies the fields, then builds and attaches the
 * children and after them the skins, each through the same recursive path. A failure writes its
 * reason into the shared string and unwinds as null or false, which ends the whole build. Nodes
 * that name a callback are collected on the way and handed over only once the tree is complete.
 * findByActionTag searches a finished tree by the tag data that the build stored in the user
 * objects.
 */
#include "studio/SceneNodes.h"

#include <functional>
#include <map>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "studio/ActionTimeline.h"
#include "studio/ObjectFactory.h"
#include "studio/SceneFile.h"
#include "studio/SkeletonNode.h"
#include "studio/StudioReaders.h"
#include "ui/UIWidget.h"

namespace ccs {
namespace scenefile {

namespace {

// Built on the first call and shared afterwards. The entries are makers, not nodes, so each lookup
// can create a fresh one. makeNode looks here before asking the factory, so a name in this table
// wins over a registration of the same name.
const std::map<std::string, std::function<cc::Node*()>>& builtInTypes()
{
    static const std::map<std::string, std::function<cc::Node*()>> types = {
        {"Node", [] { return cc::Node::create(); }},
        {"Sprite", [] { return cc::Sprite::create(); }},
        {"BoneNode", [] { return timeline::BoneNode::create(); }},
        {"SkeletonNode", [] { return timeline::SkeletonNode::create(); }},
        {"Widget", [] { return cc::ui::Widget::create(); }},
    };
    return types;
}

// The node of the type: built in, else made by the object factory (and a
// node), its custom properties then read by the type's parse object.
cc::Node* makeNode(const std::string& type, const rapidjson::Value* customProperties, std::string* reason)
{
    // Built-in types return at once: their customProperties must still be an object, as build
    // checks that, but the content is not read.
    auto builtIn = builtInTypes().find(type);
    if (builtIn != builtInTypes().end())
        return builtIn->second();
    cc::ObjectFactory* factory = cc::ObjectFactory::getInstance();
    // Asked first so that an unknown type gets its own reason, apart from a registered type whose
    // product is not a node.
    if (!factory->isRegistered(type)) {
        *reason = "unknown node type '" + type + "'";
        return nullptr;
    }
    auto* node = dynamic_cast<cc::Node*>(factory->createObject(type));
    if (!node) {
        *reason = "the factory made no node of type '" + type + "'";
        return nullptr;
    }
    // Stands in for absent customProperties, so the parse object runs for every factory-made node
    // and receives a valid object.
    static const rapidjson::Value empty(rapidjson::kObjectType);
    GUIReader::getInstance()->parseCustomProperties(type, node, customProperties ? *customProperties : empty);
    return node;
}

// One Builder serves the whole recursion, so all levels add to the same callback list and reason.
// It borrows both pointers, and they must outlive the build.
class Builder {
public:
    Builder(std::vector<NodeCallback>* callbacks, std::string* reason) : _callbacks(callbacks), _reason(reason) {}

    cc::Node* build(const rapidjson::Value& object, const std::string& where)
    {
        if (!object.IsObject()) {
            *_reason = where + " is not an object";
            return nullptr;
        }
        const Fields fields(object, where, _reason);
        // Stays "Node" when the object has no "type", which gives a plain built-in node.
        std::string type = "Node";
        const rapidjson::Value* custom = nullptr;
        if (!fields.text("type", &type) || !fields.object("customProperties", &custom))
            return nullptr;
        cc::Node* node = makeNode(type, custom, _reason);
        if (!node || !apply(fields, node))
            return nullptr;
        return children(fields, node) ? node : nullptr;
    }

private:
    // Reads every field into a local before touching the node, so a malformed field leaves the
    // node unchanged and lists no callback. Absent fields keep the local defaults, and these are
    // set too: a factory-made node whose custom properties changed its scale is back at 1 when the
    // scene gives no "scale".
    bool apply(const Fields& fields, cc::Node* node)
    {
        std::string name, texture, callbackName, callbackType;
        int tag = cc::Node::INVALID_TAG, zOrder = 0, opacity = 255, actionTag = 0;
        bool visible = true;
        float rotation = 0;
        // The anchor starts from the node's own value because the usual anchor differs between
        // node types; a fixed default would shift some of them.
        cc::Vec2 position, scale(1, 1), skew, anchor = node->getAnchorPoint(), size;
        cc::Color3B color = cc::Color3B::WHITE;
        const rapidjson::Value& object = fields.object();
        if (!fields.text("name", &name) || !fields.integer("tag", &tag) || !fields.integer("actionTag", &actionTag) ||
            !fields.pair("position", &position) || !fields.pair("scale", &scale) ||
            !fields.number("rotation", &rotation) || !fields.pair("skew", &skew) ||
            !fields.pair("anchor", &anchor) || !fields.pair("size", &size) || !fields.boolean("visible", &visible) ||
            !fields.integer("zOrder", &zOrder) || !fields.color("color", &color) ||
            !fields.integer("opacity", &opacity) || !fields.text("texture", &texture) ||
            !fields.text("callbackName", &callbackName) || !fields.text("callbackType", &callbackType))
            return false;
        // Checked before the cast to a byte below, where 256 would wrap to 0 and make the node
        // invisible.
        if (opacity < 0 || opacity > 255)
            return fields.fail("opacity", "an opacity of 0 .. 255");
        node->setName(name);
        node->setTag(tag);
        // Tag data is attached only when the key is present. Otherwise every untagged node would
        // carry the default 0 and findByActionTag could match it.
        if (object.HasMember("actionTag"))
            node->setUserObject(timeline::ActionTimelineData::create(actionTag));
        node->setPosition(position);
        node->setScaleX(scale.x);
        node->setScaleY(scale.y);
        node->setRotation(rotation);
        node->setSkewX(skew.x);
        node->setSkewY(skew.y);
        node->setAnchorPoint(anchor);
        // Without the key the node keeps the size its type gave it, instead of taking the zero
        // default.
        if (object.HasMember("size"))
            node->setContentSize(cc::Size(size.x, size.y));
        node->setVisible(visible);
        node->setLocalZOrder(zOrder);
        node->setColor(color);
        node->setOpacity(cc::GLubyte(opacity));
        // "texture" must be a string on any type, but only sprites use it.
        if (auto* sprite = dynamic_cast<cc::Sprite*>(node); sprite && !texture.empty())
            sprite->setTexture(texture);
        if (auto* widget = dynamic_cast<cc::ui::Widget*>(node)) {
            widget->setCallbackName(callbackName);
            widget->setCallbackType(callbackType);
        }
        // Listed before the children are built, which is what puts a node ahead of its descendants
        // in the list.
        if (!callbackName.empty())
            _callbacks->push_back({node, callbackName});
        return true;
    }

    // Needs a node that apply has already named, since describe puts that name into the reasons of
    // the levels below, as in "a child of node 'arm'".
    bool children(const Fields& fields, cc::Node* node)
    {
        const rapidjson::Value* children = nullptr;
        const rapidjson::Value* skins = nullptr;
        if (!fields.array("children", &children) || !fields.array("skins", &skins))
            return false;
        const std::string where = "a child of " + describe(node);
        if (children)
            for (const auto& child : children->GetArray()) {
                // The child comes back with its whole subtree in place and is attached only then,
                // so a failed child never enters the tree.
                cc::Node* made = build(child, where);
                if (!made)
                    return false;
                node->addChild(made);
            }
        if (!skins)
            return true;
        // The presence of "skins" is enough to require a bone, even if the array is empty. A
        // skeleton node passes, being a bone itself.
        auto* bone = dynamic_cast<timeline::BoneNode*>(node);
        if (!bone) {
            *_reason = "skins of " + fields.where() + ", which is no bone";
            return false;
        }
        bool first = true;
        for (const auto& skin : skins->GetArray()) {
            cc::Node* made = build(skin, "a skin of " + describe(node));
            if (!made)
                return false;
            // With skins a, b and c, a is shown while b and c are hidden as they are added, so
            // hiding the others is not needed. This comes after apply and therefore overrides a
            // skin's own "visible" field.
            bone->addSkin(made, first, false);
            first = false;
        }
        return true;
    }

    static std::string describe(cc::Node* node)
    {
        return node->getName().empty() ? "an unnamed node" : "node '" + node->getName() + "'";
    }

    std::vector<NodeCallback>* _callbacks;
    std::string* _reason;
};

} // namespace

// `reason` must not be null; `callbacks` may be. On failure the caller's list stays as it was, on
// success it is replaced, not appended to.
cc::Node* buildNodeTree(const rapidjson::Value& document, std::vector<NodeCallback>* callbacks, std::string* reason)
{
    const rapidjson::Value* root = nullptr;
    if (!document.IsObject() || !Fields(document, "the scene", reason).object("node", &root))
        return nullptr;
    if (!root) {
        *reason = "'node' is missing";
        return nullptr;
    }
    std::vector<NodeCallback> found;
    cc::Node* node = Builder(&found, reason).build(*root, "the root node");
    if (node && callbacks)
        *callbacks = std::move(found);
    return node;
}

// Checks a node before its children, so of several nodes with the same tag the first in tree order
// wins. A node with no user object, or one of another kind, is passed over but its children are
// still searched.
cc::Node* findByActionTag(cc::Node* root, int actionTag)
{
    if (!root)
        return nullptr;
    if (auto* data = dynamic_cast<timeline::ActionTimelineData*>(root->getUserObject()))
        if (data->getActionTag() == actionTag)
            return root;
    for (cc::Node* child : root->getChildren())
        if (cc::Node* found = findByActionTag(child, actionTag))
            return found;
    return nullptr;
}

} // namespace scenefile
} // namespace ccs
