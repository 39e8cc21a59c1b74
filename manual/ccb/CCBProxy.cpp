/*
 * Builds the native half of script-driven loading of builder files. A script first gets a reader
 * from the proxy, then hands it back with a file name, and the proxy may pass itself as the owner
 * of the loaded graph. Type naming and callback filing both rest on runtime casts, so a subclass
 * counts as its base. The proxy keeps no state of its own here: handlers go into the shared
 * ScriptHandlerMgr, keyed by node and kind.
 */
#include "CCBProxy.h"

#include <typeinfo>

#include "2d/Label.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "ScriptHandlerMgr.h"
#include "base/Autoreleased.h"
#include "ccb/CCBReader.h"
#include "extension/Control.h"
#include "extension/ControlButton.h"
#include "ui/UIScale9Sprite.h"

CCBProxy* CCBProxy::create()
{
    auto* proxy = new CCBProxy();
    return cc::autoreleasedIf(proxy, proxy->init());
}

CCBProxy::~CCBProxy() = default;

ccb::CCBReader* CCBProxy::createCCBReader()
{
    auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance(), nullptr, nullptr, nullptr);
    reader->autorelease();
    return reader;
}

cc::Node* CCBProxy::readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner)
{
    if (!reader || !fileName || !*fileName)
        return nullptr;
    return setOwner ? reader->readNodeGraphFromFile(fileName, this) : reader->readNodeGraphFromFile(fileName);
}

namespace {

template <class T>
bool is(cc::Node* node)
{
    return dynamic_cast<T*>(node) != nullptr;
}

struct TypeName {
    bool (*matches)(cc::Node*);
    const char* name;
};

// Every class stands before the classes it derives from.
const TypeName kTypeNames[] = {
    {is<cc::Label>, "cc.Label"},
    {is<cc::ui::Scale9Sprite>, "ccui.Scale9Sprite"},
    {is<cc::Sprite>, "cc.Sprite"},
    {is<cc::extension::ControlButton>, "cc.ControlButton"},
    {is<cc::LayerGradient>, "cc.LayerGradient"},
    {is<cc::LayerColor>, "cc.LayerColor"},
    {is<cc::Menu>, "cc.Menu"},
    {is<cc::MenuItemAtlasFont>, "cc.MenuItemAtlasFont"},
    {is<cc::MenuItemFont>, "cc.MenuItemFont"},
    {is<cc::MenuItemLabel>, "cc.MenuItemLabel"},
    {is<cc::MenuItemImage>, "cc.MenuItemImage"},
    {is<cc::MenuItemToggle>, "cc.MenuItemToggle"},
    {is<cc::MenuItemSprite>, "cc.MenuItemSprite"},
    {is<cc::MenuItem>, "cc.MenuItem"},
    {is<cc::Layer>, "cc.Layer"},
    {is<cc::ParticleSystemQuad>, "cc.ParticleSystemQuad"},
};

} // namespace

const char* CCBProxy::getNodeTypeName(cc::Node* node)
{
    if (!node)
        return nullptr;
    // The first match wins, so table order decides the answer. A LayerGradient also passes the
    // LayerColor and Layer tests, but its own row comes first; a plain cc::Node passes none and
    // falls through.
    for (const TypeName& entry : kTypeNames)
        if (entry.matches(node))
            return entry.name;
    return "No Support";
}

bool CCBProxy::takesCallback(cc::Node* node, int controlEvents)
{
    // A menu item qualifies whatever the mask is. For a control, (1 << 9) - 1 = 511 keeps bits 0
    // to 8, so a mask of 512 gives false.
    return is<cc::MenuItem>(node) ||
           (is<cc::extension::Control>(node) && (controlEvents & ((1 << kControlEventBits) - 1)) != 0);
}

void CCBProxy::setCallback(cc::Node* node, int handler, int controlEvents)
{
    using Kind = ScriptHandlerMgr::HandlerKind;
    if (!node)
        return;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    cc::Ref* object = node;
    if (is<cc::MenuItem>(node)) {
        handlers->registerScriptHandler(object, handler, Kind::MenuTapHandler);
    } else if (is<cc::extension::Control>(node)) {
        // One id is filed under every set bit: mask 5 registers the same handler for kinds
        // ControlEventHandler + 0 and + 2.
        for (int bit = 0; bit < kControlEventBits; ++bit)
            if (controlEvents & (1 << bit))
                handlers->registerScriptHandler(object, handler, Kind::ControlEventHandler + bit);
    }
}
