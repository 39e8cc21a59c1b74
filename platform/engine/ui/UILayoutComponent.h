// The layout component: margins, percents and stretch switches that place
// and size its owner node inside the owner's parent. Reading: position,
// anchor and size are the owner's; the margins (distances from the owner's
// edges to the parent's) and percents are taken from the owner's placement
// when it is bound, after a change of position, size or anchor made through
// the component (a size or anchor change first places the owner again by
// the edges it keeps) and after refreshLayout.
// refreshLayout places the owner from what is switched on: percent sizes,
// stretching between the two margins of an axis, and the edge it keeps its
// margin to (or its position percent, with the edge none or centre).
#pragma once

#include "base/Component.h"
#include "base/Field.h"
#include "math/Math.h"

namespace cc {

class Node;

namespace ui {

class LayoutComponent : public Component {
public:
    enum class HorizontalEdge { None, Left, Right, Center };
    enum class VerticalEdge { None, Bottom, Top, Center };

    // The name the component is filed under in its owner.
    static const char* const kName;

    static LayoutComponent* create();
    // The node's layout component, made and added on first use; null for null.
    static LayoutComponent* bindLayoutComponent(Node* node);

    LayoutComponent();
    bool init() override;
    void setOwner(Node* owner) override;

    void setActiveEnabled(bool enabled) { _actived = enabled; }
    CC_FIELD(HorizontalEdge, _horizontalEdge, HorizontalEdge, HorizontalEdge::None)
    CC_FIELD(VerticalEdge, _verticalEdge, VerticalEdge, VerticalEdge::None)

    Vec2 getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);
    Vec2 getPosition() const;
    void setPosition(const Vec2& position);
    Size getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const { return getSize().width; }
    void setSizeWidth(float width) { setSize(Size(width, getSize().height)); }
    float getSizeHeight() const { return getSize().height; }
    void setSizeHeight(float height) { setSize(Size(getSize().width, height)); }

    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin);
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin);
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin);
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin);

    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentXEnabled(bool enabled) { _usingPositionPercentX = enabled; }
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    void setPositionPercentYEnabled(bool enabled) { _usingPositionPercentY = enabled; }
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentWidthEnabled(bool enabled) { _usingPercentWidth = enabled; }
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool enabled) { _usingPercentHeight = enabled; }
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setUsingPercentContentSize(bool enabled);
    // Position and size by percents alone (both switched on for each axis).
    void setPercentOnlyEnabled(bool enabled);

    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchWidthEnabled(bool enabled) { _usingStretchWidth = enabled; }
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setStretchHeightEnabled(bool enabled) { _usingStretchHeight = enabled; }

    void refreshLayout();

private:
    Size parentSize() const;
    // Margins and percents from the owner's placement.
    void takePlacement();
    // After a change of size or anchor: placed again by the edges it keeps,
    // or, with none, the margins taken from where it stands.
    void replace();

    bool _actived = true;
    float _leftMargin = 0, _rightMargin = 0, _topMargin = 0, _bottomMargin = 0;
    float _positionPercentX = 0, _positionPercentY = 0;
    bool _usingPositionPercentX = false, _usingPositionPercentY = false;
    float _percentWidth = 0, _percentHeight = 0;
    bool _usingPercentWidth = false, _usingPercentHeight = false;
    bool _usingStretchWidth = false, _usingStretchHeight = false;
};

} // namespace ui
} // namespace cc
