/*
 * Places child widgets in a line or against the parent or a sibling, and keeps an optional
 * background colour and image behind them. Changes of size, children or layout type mark the
 * placement dirty; visit carries it out before drawing, and forceDoLayout does so at once. Each
 * placement is reduced per axis to a line and the part of the child that meets it, which placeAt
 * turns into a position for the child's anchor. Background setters store their value first and
 * then update the renderer, so they can be called before one exists.
 */
#include "ui/UILayout.h"

#include "2d/Layer.h"
#include "ui/UIImageLoad.h"
#include "ui/UILayoutParameter.h"

#include <algorithm>
#include <vector>

namespace cc {
namespace ui {

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Children that are not widgets are left out: they keep their positions and take no room in a
// line. The result is a separate list of unowned pointers, in the order of the child list.
std::vector<Widget*> childWidgets(Node* layout)
{
    std::vector<Widget*> widgets;
    for (Node* child : layout->getChildren())
        if (auto* widget = dynamic_cast<Widget*>(child))
            widgets.push_back(widget);
    return widgets;
}

// A child without a parameter gets a default Margin, so callers can pass null.
Margin marginOf(const LayoutParameter* parameter) { return parameter ? parameter->getMargin() : Margin(); }

// Where a child of anchor `ap` and size `cs` stands so that one of its edges
// (or its middle) lies at `edge` on one axis: part 0 puts its low edge
// there, 0.5 its middle, 1 its high edge.
float placeAt(float edge, float part, float ap, float extent) { return edge + (ap - part) * extent; }

// Relative alignments, by axis: which part of the child meets which line.
struct Placement {
    // Low means left or bottom and high means right or top, as y grows upwards.
    enum Line { PARENT_LOW, PARENT_MID, PARENT_HIGH, SIB_LOW, SIB_MID, SIB_HIGH, KEEP };
    Line xLine;
    float xPart;
    Line yLine;
    float yPart;
    // True when the lines belong to the named sibling, whose position must then be settled first.
    bool sibling;
};

// Maps each alignment to a line and a child part per axis. The part is 0, 0.5 or 1, and marginPush
// relies on exactly these values.
Placement placementOf(Align align)
{
    using P = Placement;
    switch (align) {
    case Align::PARENT_TOP_CENTER_HORIZONTAL: return {P::PARENT_MID, 0.5f, P::PARENT_HIGH, 1, false};
    case Align::PARENT_TOP_RIGHT: return {P::PARENT_HIGH, 1, P::PARENT_HIGH, 1, false};
    case Align::PARENT_LEFT_CENTER_VERTICAL: return {P::PARENT_LOW, 0, P::PARENT_MID, 0.5f, false};
    case Align::CENTER_IN_PARENT: return {P::PARENT_MID, 0.5f, P::PARENT_MID, 0.5f, false};
    case Align::PARENT_RIGHT_CENTER_VERTICAL: return {P::PARENT_HIGH, 1, P::PARENT_MID, 0.5f, false};
    case Align::PARENT_LEFT_BOTTOM: return {P::PARENT_LOW, 0, P::PARENT_LOW, 0, false};
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL: return {P::PARENT_MID, 0.5f, P::PARENT_LOW, 0, false};
    case Align::PARENT_RIGHT_BOTTOM: return {P::PARENT_HIGH, 1, P::PARENT_LOW, 0, false};
    // Above: the child's bottom (part 0) meets the sibling's top. The x pair then chooses left
    // edges, middles or right edges to match.
    case Align::LOCATION_ABOVE_LEFTALIGN: return {P::SIB_LOW, 0, P::SIB_HIGH, 0, true};
    case Align::LOCATION_ABOVE_CENTER: return {P::SIB_MID, 0.5f, P::SIB_HIGH, 0, true};
    case Align::LOCATION_ABOVE_RIGHTALIGN: return {P::SIB_HIGH, 1, P::SIB_HIGH, 0, true};
    // Left of: the child's right edge (part 1) meets the sibling's left edge, and part 1 on the
    // sibling's high y line matches the two tops.
    case Align::LOCATION_LEFT_OF_TOPALIGN: return {P::SIB_LOW, 1, P::SIB_HIGH, 1, true};
    case Align::LOCATION_LEFT_OF_CENTER: return {P::SIB_LOW, 1, P::SIB_MID, 0.5f, true};
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN: return {P::SIB_LOW, 1, P::SIB_LOW, 0, true};
    case Align::LOCATION_RIGHT_OF_TOPALIGN: return {P::SIB_HIGH, 0, P::SIB_HIGH, 1, true};
    case Align::LOCATION_RIGHT_OF_CENTER: return {P::SIB_HIGH, 0, P::SIB_MID, 0.5f, true};
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN: return {P::SIB_HIGH, 0, P::SIB_LOW, 0, true};
    case Align::LOCATION_BELOW_LEFTALIGN: return {P::SIB_LOW, 0, P::SIB_LOW, 1, true};
    case Align::LOCATION_BELOW_CENTER: return {P::SIB_MID, 0.5f, P::SIB_LOW, 1, true};
    case Align::LOCATION_BELOW_RIGHTALIGN: return {P::SIB_HIGH, 1, P::SIB_LOW, 1, true};
    default: return {P::PARENT_LOW, 0, P::PARENT_HIGH, 1, false}; // none: the parent's top left
    }
}

// The line's coordinate, and the margin's push away from it: a child meeting
// a line with its low part moves up by the low margin (left or bottom), with
// its high part down by the high margin (right or top); middles do not move.
float linePosition(Placement::Line line, float parentExtent, float siblingLow, float siblingHigh)
{
    // Parent lines run from 0 to the parent's extent; the sibling's bounds must be given in that
    // same space. A sibling from 20 to 80 has its middle line at 50.
    switch (line) {
    case Placement::PARENT_LOW: return 0;
    case Placement::PARENT_MID: return parentExtent / 2;
    case Placement::PARENT_HIGH: return parentExtent;
    case Placement::SIB_LOW: return siblingLow;
    case Placement::SIB_MID: return (siblingLow + siblingHigh) / 2;
    default: return siblingHigh;
    }
}

float marginPush(float part, float lowMargin, float highMargin)
{
    // Exact float comparison works because the parts come from the literals in placementOf and are
    // never computed.
    if (part == 0)
        return lowMargin;
    if (part == 1)
        return -highMargin;
    return 0;
}

} // namespace

Layout* Layout::create() { return make<Layout>(); }
Ref* Layout::createInstance() { return create(); }
Widget* Layout::createCloneInstance() { return create(); }

HBox* HBox::create() { return make<HBox>(); }
VBox* VBox::create() { return make<VBox>(); }
RelativeBox* RelativeBox::create() { return make<RelativeBox>(); }

namespace {

// create runs init first, so the box already has its layout type when the size arrives. A failed
// create is passed on as null.
template <class Box>
Box* sizedBox(const Size& size)
{
    Box* box = Box::create();
    if (box)
        box->setContentSize(size);
    return box;
}

} // namespace

HBox* HBox::create(const Size& size) { return sizedBox<HBox>(size); }
VBox* VBox::create(const Size& size) { return sizedBox<VBox>(size); }
RelativeBox* RelativeBox::create(const Size& size) { return sizedBox<RelativeBox>(size); }

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // With the anchor at the bottom left, the layout's position is that of its own origin.
    setAnchorPoint(Vec2());
    // The size set on the layout is the one that counts.
    _ignoreSize = false;
    return true;
}

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    for (Widget* child : childWidgets(this)) {
        // A child keeps a parameter of the layout's kind from now on.
        const auto wanted = type == Type::RELATIVE ? LayoutParameter::Type::RELATIVE
                            : type == Type::ABSOLUTE ? LayoutParameter::Type::NONE
                                                     : LayoutParameter::Type::LINEAR;
        // A parameter of the wanted kind that is already there stays, with its margins and
        // gravity. Absolute layouts ask for none.
        if (wanted != LayoutParameter::Type::NONE && !child->getLayoutParameter(wanted))
            child->setLayoutParameter(wanted == LayoutParameter::Type::RELATIVE
                                          ? static_cast<LayoutParameter*>(RelativeLayoutParameter::create())
                                          : LinearLayoutParameter::create());
    }
    requestDoLayout();
}

void Layout::forceDoLayout()
{
    // doLayout returns early on a clean layout, so the flag has to be set first.
    requestDoLayout();
    doLayout();
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layout is not placed; its dirty flag waits until it is visible again.
    if (!_visible)
        return;
    // Runs before the children are drawn, so this frame already shows the new positions.
    doLayout();
    if (!_clippingEnabled || !renderer) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The clip needs world bounds, so the layout's transform is worked out here, ahead of the base
    // visit.
    const Mat4 world = parentTransform * getNodeToParentTransform();
    // begin and end enclose the children's drawing and must stay paired around the base visit.
    _clip.begin(renderer, this, _globalZOrder, ScissorClip::worldBounds(world, Rect(Vec2::ZERO, _contentSize)));
    Widget::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer, this, _globalZOrder);
}

// A widget added takes its percent size and position from the layout.
void Layout::addChild(Node* child, int localZOrder, int tag)
{
    RefPtr<Node> self(this); // the child's enter handlers may remove this layout
    Widget::addChild(child, localZOrder, tag);
    childAdded(child);
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    RefPtr<Node> self(this); // the child's enter handlers may remove this layout
    Widget::addChild(child, localZOrder, name);
    childAdded(child);
}

void Layout::childAdded(Node* child)
{
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget && widget->getParent() == this)
        widget->updateSizeAndPosition(_contentSize);
    requestDoLayout();
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    requestDoLayout();
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    requestDoLayout();
}

void Layout::onSizeChanged()
{
    // Placement waits for the next doLayout, while the children's sizes and positions that depend
    // on this size are updated right away below.
    requestDoLayout();
    for (Widget* child : childWidgets(this))
        child->updateSizeAndPosition(_contentSize);
    updateColorRenderer();
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
        // Without scale-9 the image is only centred again and keeps its size.
        if (_backGroundScale9Enabled)
            _backGroundImage->setPreferredSize(_contentSize);
    }
}

void Layout::doLayout()
{
    // While the layout system is inactive the flag stays set, so the placement is made up for by a
    // later call.
    if (!_doLayoutDirty || !Helper::isLayoutSystemActive())
        return;
    // The line layouts take children in list order, so the list has to be in its sorted order
    // first.
    sortAllChildren();
    switch (_layoutType) {
    case Type::VERTICAL: layoutLinearVertical(); break;
    case Type::HORIZONTAL: layoutLinearHorizontal(); break;
    case Type::RELATIVE: layoutRelative(); break;
    default: break;
    }
    // Cleared only after the placement, so a request raised while the children are being moved
    // does not cause another run.
    _doLayoutDirty = false;
}

void Layout::layoutLinearVertical()
{
    const float width = _contentSize.width;
    // The upper limit for the next child; it starts at the layout's top and moves down.
    float top = _contentSize.height;
    for (Widget* child : childWidgets(this)) {
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LayoutParameter::Type::LINEAR));
        const Margin m = marginOf(parameter);
        const Gravity gravity = parameter ? parameter->getGravity() : Gravity::NONE;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        // The left edge is the default, used for every gravity other than right and horizontal
        // centre.
        float x = placeAt(m.left, 0, ap.x, cs.width);
        // Centring takes the middle of the space between the margins: width 200 with a left margin
        // of 20 and a right one of 0 gives 110.
        if (gravity == Gravity::RIGHT)
            x = placeAt(width - m.right, 1, ap.x, cs.width);
        else if (gravity == Gravity::CENTER_HORIZONTAL)
            x = placeAt(width / 2 + (m.left - m.right) / 2, 0.5f, ap.x, cs.width);
        // With top 300, a top margin of 10, height 50 and anchor 0.5, y is 290 - 25 = 265.
        const float y = placeAt(top - m.top, 1, ap.y, cs.height);
        child->setPosition(x, y);
        // Read back from the placed child. Both margins between neighbours count in full: this
        // child's bottom one here, the next child's top one in its own turn.
        top = child->getBottomBoundary() - m.bottom;
    }
}

void Layout::layoutLinearHorizontal()
{
    const float height = _contentSize.height;
    // The lower limit for the next child; it starts at the left edge and moves right.
    float left = 0;
    for (Widget* child : childWidgets(this)) {
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LayoutParameter::Type::LINEAR));
        const Margin m = marginOf(parameter);
        const Gravity gravity = parameter ? parameter->getGravity() : Gravity::NONE;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        // The top edge is the default here. Centring again uses the space between the margins:
        // height 100, bottom 10 and top 30 give a middle at 40.
        float y = placeAt(height - m.top, 1, ap.y, cs.height);
        if (gravity == Gravity::BOTTOM)
            y = placeAt(m.bottom, 0, ap.y, cs.height);
        else if (gravity == Gravity::CENTER_VERTICAL)
            y = placeAt(height / 2 + (m.bottom - m.top) / 2, 0.5f, ap.y, cs.height);
        // With left 0, a left margin of 10, width 40 and anchor 0.5, x is 10 + 20 = 30. The child
        // ends at 50, and a right margin of 5 starts the next one at 55.
        const float x = placeAt(left + m.left, 0, ap.x, cs.width);
        child->setPosition(x, y);
        left = child->getRightBoundary() + m.right;
    }
}

// Children placed against a sibling wait for it; a child whose sibling is
// missing (or waits on it in a circle) keeps its position.
void Layout::layoutRelative()
{
    // Children leave this list when they are placed or given up; placed records only those whose
    // position is final.
    std::vector<Widget*> waiting = childWidgets(this);
    std::vector<Widget*> placed;
    // Finds the first child carrying the name and reports whether it has been placed. An empty
    // name matches nothing, and ready is left untouched when no child is found.
    auto siblingNamed = [&](const std::string& name, bool& ready) -> Widget* {
        for (Widget* w : childWidgets(this)) {
            auto* p = dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter(LayoutParameter::Type::RELATIVE));
            if (p && !name.empty() && p->getRelativeName() == name) {
                ready = std::find(placed.begin(), placed.end(), w) != placed.end();
                return w;
            }
        }
        return nullptr;
    };
    // A pass that neither places nor drops a child ends the loop, which is how circles stop. If C
    // needs B, B needs A and the list runs C, B, A, three passes place A, then B, then C.
    bool progress = true;
    while (!waiting.empty() && progress) {
        progress = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            Widget* child = *it;
            auto* parameter =
                dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LayoutParameter::Type::RELATIVE));
            const Placement placement = placementOf(parameter ? parameter->getAlign() : Align::NONE);
            bool ready = true;
            // The parameter cannot be null when a sibling is wanted: without one the alignment is
            // NONE, whose placement uses the parent.
            Widget* sibling = placement.sibling ? siblingNamed(parameter->getRelativeToWidgetName(), ready) : nullptr;
            if (placement.sibling && (!sibling || !ready)) {
                // The dropped child does not join placed, so children that name it never become
                // ready and keep their positions too.
                if (!sibling) { // nothing to wait for
                    it = waiting.erase(it);
                    progress = true;
                } else {
                    ++it;
                }
                continue;
            }
            const Margin m = marginOf(parameter);
            const Vec2& ap = child->getAnchorPoint();
            const Size& cs = child->getContentSize();
            // The zeros are not used: without a sibling, both lines are the parent's.
            const float sl = sibling ? sibling->getLeftBoundary() : 0, sr = sibling ? sibling->getRightBoundary() : 0;
            const float sb = sibling ? sibling->getBottomBoundary() : 0, st = sibling ? sibling->getTopBoundary() : 0;
            const float xLine = linePosition(placement.xLine, _contentSize.width, sl, sr);
            const float yLine = linePosition(placement.yLine, _contentSize.height, sb, st);
            // Right of a sibling spanning x 20 to 80 and y 40 to 60, centred: a child 30 wide with
            // anchor 0.5 and a left margin of 5 gets x = 85 + 15 = 100 and y = 50.
            child->setPosition(placeAt(xLine + marginPush(placement.xPart, m.left, m.right), placement.xPart, ap.x, cs.width),
                               placeAt(yLine + marginPush(placement.yPart, m.bottom, m.top), placement.yPart, ap.y, cs.height));
            // From here on, children that name this one can be placed, even later in the same
            // pass.
            placed.push_back(child);
            it = waiting.erase(it);
            progress = true;
        }
    }
}

// Background colour.

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    _colorType = type;
    updateColorRenderer();
}

void Layout::setBackGroundColor(const Color3B& color)
{
    _color = color;
    updateColorRenderer();
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _startColor = startColor;
    _endColor = endColor;
    updateColorRenderer();
}

void Layout::setBackGroundColorOpacity(GLubyte opacity)
{
    _backGroundColorOpacity = opacity;
    updateColorRenderer();
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColorRenderer();
}

// Brings the colour layer in line with the stored fields. Every setter ends here, so a colour or
// opacity set while the type is NONE shows once a layer is made.
void Layout::updateColorRenderer()
{
    const bool gradient = _colorType == BackGroundColorType::GRADIENT;
    const bool wantsRenderer = _colorType != BackGroundColorType::NONE;
    const bool isGradient = dynamic_cast<LayerGradient*>(_colorRender.get()) != nullptr;
    // Solid and gradient need different layer classes, so a change of kind discards the old layer
    // and a new one is made below.
    if (_colorRender && (!wantsRenderer || isGradient != gradient)) {
        removeProtectedChild(_colorRender);
        _colorRender = nullptr;
    }
    if (!wantsRenderer)
        return;
    if (!_colorRender) {
        _colorRender = gradient ? LayerGradient::create() : LayerColor::create();
        // Order -2 puts the colour beneath the background image, which sits at -1.
        addProtectedChild(_colorRender, -2);
    }
    _colorRender->setContentSize(_contentSize);
    _colorRender->setOpacity(_backGroundColorOpacity);
    if (auto* layer = dynamic_cast<LayerGradient*>(_colorRender.get())) {
        layer->setStartColor(_startColor);
        layer->setEndColor(_endColor);
        // The gradient has an opacity at each end; both get the same value, so the fade is in
        // colour alone.
        layer->setStartOpacity(_backGroundColorOpacity);
        layer->setEndOpacity(_backGroundColorOpacity);
        layer->setVector(_alongVector);
    } else {
        _colorRender->setColor(_color);
    }
}

// Background image.

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    // An empty name keeps the current image; taking it away is the job of removeBackGroundImage.
    if (fileName.empty())
        return;
    if (!_backGroundImage) {
        _backGroundImage = Scale9Sprite::create();
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
        addProtectedChild(_backGroundImage, -1);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    // When the load fails, the renderer keeps its image, so the recorded texture size stays as
    // well.
    if (loadImage(_backGroundImage, fileName, texType, _backGroundImageCapInsets))
        _backGroundImageTextureSize = _backGroundImage->getOriginalSize();
    // Colour and opacity may have been set before the renderer existed, so they are applied after
    // each load.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    if (_backGroundScale9Enabled)
        _backGroundImage->setPreferredSize(_contentSize);
}

void Layout::removeBackGroundImage()
{
    if (_backGroundImage)
        removeProtectedChild(_backGroundImage);
    // The next setBackGroundImage makes a new renderer. The scale-9 flag, cap insets, colour and
    // opacity stay stored and apply to it.
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage)
        return;
    _backGroundImage->setScale9Enabled(enabled);
    // Switching scale-9 off brings the image back from the layout's size to that of its texture.
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    // Restricted against the current texture size, so the image should be loaded before its insets
    // are set.
    _backGroundImageCapInsets = Helper::restrictCapInsetRect(capInsets, _backGroundImageTextureSize);
    if (_backGroundImage)
        _backGroundImage->setCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(GLubyte opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

ResourceData Layout::getRenderFile() { return resourceOf(_backGroundImageFileName, _bgImageTexType); }

void Layout::copySpecialProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    // The scale-9 flag goes first so that a new renderer starts with it, and the image goes before
    // the cap insets, which depend on its texture size.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundImageColor(layout->_backGroundImageColor);
    setBackGroundImageOpacity(layout->_backGroundImageOpacity);
    // The colour fields are assigned directly; setBackGroundColorType below then applies them all
    // in a single renderer update.
    _color = layout->_color;
    _startColor = layout->_startColor;
    _endColor = layout->_endColor;
    _alongVector = layout->_alongVector;
    _backGroundColorOpacity = layout->_backGroundColorOpacity;
    setBackGroundColorType(layout->_colorType);
    _clippingEnabled = layout->_clippingEnabled;
    _clippingType = layout->_clippingType;
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    // The setter is used instead of the field, as it also gives the present children a fitting
    // parameter and requests a placement.
    setLayoutType(layout->_layoutType);
}

} // namespace ui
} // namespace cc
