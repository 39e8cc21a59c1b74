// The menu of the engine stand-in (see Menu.h).
#include "2d/Menu.h"

#include "2d/MenuItem.h"
#include "base/Director.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cc {

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    auto* menu = new Menu();
    menu->initWithArray(items);
    menu->autorelease();
    return menu;
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    Layer::init();
    _enabled = true;
    const Size size = Director::getInstance()->getWinSize();
    setPosition(size.width / 2, size.height / 2);
    int z = 0;
    for (MenuItem* item : items)
        if (item && !item->getParent())
            addChild(item, z++);
    return true;
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    float height = -padding;
    for (Node* child : getChildren())
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : getChildren()) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2.0f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    for (Node* child : getChildren())
        width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (Node* child : getChildren()) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.0f, 0);
        x += w + padding;
    }
}

namespace {

// The counts as positive integers, up to the first that is not.
std::vector<int> positiveCounts(const ValueVector& values)
{
    std::vector<int> counts;
    for (const Value& value : values) {
        const int count = value.asInt();
        if (count < 1)
            break;
        counts.push_back(count);
    }
    return counts;
}

} // namespace

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    const std::vector<int> counts = positiveCounts(rows);
    const auto& children = getChildren();
    // The menu's height: each row as tall as its tallest item, 5 apart.
    float height = -5;
    size_t row = 0;
    int inRow = 0;
    float rowHeight = 0;
    for (Node* child : children) {
        if (row >= counts.size())
            break;
        rowHeight = std::max(rowHeight, child->getContentSize().height);
        if (++inRow >= counts[row]) {
            height += rowHeight + 5;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }
    if (inRow > 0)
        height += rowHeight + 5;

    const Size winSize = Director::getInstance()->getWinSize();
    row = 0;
    inRow = 0;
    rowHeight = 0;
    float w = 0, x = 0;
    float y = height / 2;
    for (Node* child : children) {
        if (row >= counts.size())
            break;
        if (inRow == 0) {
            w = winSize.width / static_cast<float>(1 + counts[row]);
            x = w;
        }
        rowHeight = std::max(rowHeight, child->getContentSize().height);
        child->setPosition(x - winSize.width / 2, y - child->getContentSize().height / 2);
        x += w;
        if (++inRow >= counts[row]) {
            y -= rowHeight + 5;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    const std::vector<int> counts = positiveCounts(columns);
    const auto& children = getChildren();
    // Each column as wide as its widest item, 10 apart; its height the sum
    // of its items' heights, 5 apart.
    std::vector<float> widths, heights;
    float width = -10;
    size_t column = 0;
    int inColumn = 0;
    float columnWidth = 0, columnHeight = -5;
    for (Node* child : children) {
        if (column >= counts.size())
            break;
        columnWidth = std::max(columnWidth, child->getContentSize().width);
        columnHeight += child->getContentSize().height + 5;
        if (++inColumn >= counts[column]) {
            widths.push_back(columnWidth);
            heights.push_back(columnHeight);
            width += columnWidth + 10;
            inColumn = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    if (inColumn > 0) {
        widths.push_back(columnWidth);
        heights.push_back(columnHeight);
        width += columnWidth + 10;
    }

    const Size winSize = Director::getInstance()->getWinSize();
    column = 0;
    inColumn = 0;
    float x = -width / 2, y = 0;
    for (Node* child : children) {
        if (column >= counts.size() || column >= widths.size())
            break;
        if (inColumn == 0)
            y = heights[column];
        child->setPosition(x + widths[column] / 2, y - winSize.height / 2);
        y -= child->getContentSize().height + 10;
        if (++inColumn >= counts[column]) {
            x += widths[column] + 5;
            inColumn = 0;
            ++column;
        }
    }
}

} // namespace cc
