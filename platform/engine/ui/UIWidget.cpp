#include "ui/UIWidget.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace cc {
namespace ui {

Widget* Widget::create() { return make<Widget>(); }

Widget* Widget::createCloneInstance() { return make<Widget>(); }

void Widget::copyProperties(Widget* from)
{
    setName(from->getName());
    setTag(from->getTag());
    setVisible(from->isVisible());
    setLocalZOrder(from->getLocalZOrder());
    setContentSize(from->getContentSize());
    setAnchorPoint(from->getAnchorPoint());
    setPosition(from->getPosition());
    setScaleX(from->getScaleX());
    setScaleY(from->getScaleY());
    setRotation(from->getRotation());
    _enabled = from->_enabled;
    _bright = from->_bright;
    _touchEnabled = from->_touchEnabled;
    _swallowTouches = from->_swallowTouches;
    _propagateTouchEvents = from->_propagateTouchEvents;
    _highlighted = from->_highlighted;
    _focusEnabled = from->_focusEnabled;
    _actionTag = from->_actionTag;
    _callbackName = from->_callbackName;
    _callbackType = from->_callbackType;
}

Widget* Widget::clone()
{
    Widget* copy = createCloneInstance();
    if (!copy)
        return nullptr;
    copy->copyProperties(this);
    for (Node* child : getChildren())
        if (auto* widget = dynamic_cast<Widget*>(child))
            if (Widget* childCopy = widget->clone())
                copy->addChild(childCopy);
    return copy;
}

namespace {

// Offsets of the first byte of every character, plus the text's size; empty
// when a lead or continuation byte is malformed or a character is cut short.
std::vector<std::size_t> characterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return {};
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return {};
        starts.push_back(i);
        i += length;
    }
    starts.push_back(text.size());
    return starts;
}

Widget* seek(Widget* root, const std::function<bool(Widget*)>& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    for (Node* child : root->getChildren())
        if (auto* found = seek(dynamic_cast<Widget*>(child), matches))
            return found;
    return nullptr;
}

} // namespace

std::string Helper::getSubStringOfUTF8String(const std::string& text, std::size_t start, std::size_t length)
{
    const std::vector<std::size_t> starts = characterStarts(text);
    if (starts.empty() || start >= starts.size() - 1)
        return {};
    const std::size_t end = std::min(start + length, starts.size() - 1);
    return text.substr(starts[start], starts[end] - starts[start]);
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seek(root, [&](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seek(root, [&](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seek(root, [&](Widget* w) { return w->getActionTag() == tag; });
}

} // namespace ui
} // namespace cc
