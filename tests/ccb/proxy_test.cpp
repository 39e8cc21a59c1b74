// CCBProxy on engine objects: the type name of every listed class (the most
// specific one wins) and the handler kinds setCallback files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "2d/Label.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "ccb/CCBProxy.h"
#include "ScriptHandlerMgr.h"
#include "base/RefPtr.h"
#include "extension/ControlButton.h"
#include "extension/Control.h"
#include "ui/UIScale9Sprite.h"

namespace {

// Makes a T with its default constructor alone, without any init call, and leaves its one
// reference to the autorelease pool, so the caller gets the same ownership as from the create
// functions used beside it.
template <class T>
cc::Node* bare()
{
    auto* node = new T();
    node->autorelease();
    return node;
}

TEST(CcbProxy, TypeNamesOfEveryListedClass)
{
    auto proxy = cc::RefPtr<CCBProxy>(CCBProxy::create());
    // Each case holds a factory instead of a node, so an object is made only when its turn comes.
    // Control has no name of its own here and falls back to its base, "cc.Layer", while
    // ControlButton, further down the same branch, is named itself.
    const std::pair<std::function<cc::Node*()>, const char*> cases[] = {
        {[] { return cc::Label::create(); }, "cc.Label"},
        {[] { return cc::ui::Scale9Sprite::create(); }, "ccui.Scale9Sprite"},
        {[] { return cc::Sprite::create(); }, "cc.Sprite"},
        {[] { return cc::extension::ControlButton::create(); }, "cc.ControlButton"},
        {[] { return cc::LayerGradient::create(); }, "cc.LayerGradient"},
        {[] { return cc::LayerColor::create(); }, "cc.LayerColor"},
        {[] { return cc::Menu::create(); }, "cc.Menu"},
        {bare<cc::MenuItemAtlasFont>, "cc.MenuItemAtlasFont"},
        {[] { return cc::MenuItemFont::create("go"); }, "cc.MenuItemFont"},
        {[] { return cc::MenuItemLabel::create(cc::Label::create()); }, "cc.MenuItemLabel"},
        {[] { return cc::MenuItemImage::create(); }, "cc.MenuItemImage"},
        {[] { return cc::MenuItemToggle::create(); }, "cc.MenuItemToggle"},
        {[] { return cc::MenuItemSprite::create(cc::Sprite::create(), cc::Sprite::create()); }, "cc.MenuItemSprite"},
        {[] { return cc::MenuItem::create(); }, "cc.MenuItem"},
        {[] { return cc::Layer::create(); }, "cc.Layer"},
        {[] { return cc::extension::Control::create(); }, "cc.Layer"},
        {[] { return cc::ParticleSystemQuad::create(); }, "cc.ParticleSystemQuad"},
        {[] { return cc::Node::create(); }, "No Support"},
    };
    for (const auto& [make, name] : cases) {
        // Takes a reference of its own for the length of the pass, on top of the one the pool will
        // drop.
        cc::RefPtr<cc::Node> node(make());
        ASSERT_NE(node.get(), nullptr) << name;
        EXPECT_STREQ(proxy->getNodeTypeName(node), name);
    }
    // A null node gives a null pointer, not the "No Support" text that a plain Node gets.
    EXPECT_EQ(proxy->getNodeTypeName(nullptr), nullptr);
}

TEST(CcbProxy, SetCallbackFilesKindsByClassAndMask)
{
    using Kind = ScriptHandlerMgr::HandlerKind;
    // The manager is a singleton, so what is filed here would outlive the test without the clear
    // at the end.
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    auto proxy = cc::RefPtr<CCBProxy>(CCBProxy::create());
    cc::RefPtr<cc::Node> control(cc::extension::ControlButton::create());
    cc::Ref* object = control.get();

    // A control is filed by mask bits 0 to 8. Mask 0 has none of them and 1 << 9 (512) lies just
    // past them, so neither call leaves a handler.
    proxy->setCallback(control, 41, 0);
    proxy->setCallback(control, 42, 1 << 9);
    for (int bit = 0; bit < 9; ++bit)
        EXPECT_EQ(handlers->findHandler(object, Kind::ControlEventHandler + bit), 0) << bit;
    // 0x1ff sets all nine bits, so 43 is filed under nine consecutive kinds starting at
    // ControlEventHandler.
    proxy->setCallback(control, 43, 0x1ff);
    for (int bit = 0; bit < 9; ++bit)
        EXPECT_EQ(handlers->findHandler(object, Kind::ControlEventHandler + bit), 43) << bit;
    EXPECT_FALSE(CCBProxy::takesCallback(control, 1 << 9));

    cc::RefPtr<cc::Node> item(cc::MenuItemImage::create());
    // A menu item is filed under the one tap kind even with mask 0.
    proxy->setCallback(item, 44, 0);
    EXPECT_EQ(handlers->findHandler(static_cast<cc::Ref*>(item.get()), Kind::MenuTapHandler), 44);

    cc::RefPtr<cc::Node> sprite(cc::Sprite::create());
    // A sprite is neither control nor menu item, so even a full mask files nothing.
    proxy->setCallback(sprite, 45, 0x1ff);
    EXPECT_FALSE(CCBProxy::takesCallback(sprite, 0x1ff));
    for (int kind : {1, 7, 8})
        EXPECT_EQ(handlers->findHandler(static_cast<cc::Ref*>(sprite.get()), static_cast<Kind>(kind)), 0);
    handlers->clear();
}

} // namespace
