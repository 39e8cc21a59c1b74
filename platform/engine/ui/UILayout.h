// Layout containers: a widget that places its child widgets. Real: absolute
// placement (children keep their positions; percent children follow the
// size), vertical and horizontal lines with margins and gravity, relative
// placement against the parent or a named sibling with margins; background
// colour (solid or gradient, with opacity) and image (scale-9 with cap
// insets, colour, opacity); clipping as a limit on touches of the children
// and on their drawing: both clipping types cut drawing to the layout's
// rectangle on the screen (the scissor, within any enclosing clip).
#pragma once

#include "2d/ScissorClip.h"
#include "2d/Layer.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

class Layout : public Widget {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType { STENCIL, SCISSOR };
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    static Layout* create();
    static Ref* createInstance();

    Layout() = default;
    bool init() override;

    void setLayoutType(Type type);
    Type getLayoutType() const { return _layoutType; }
    // Placement runs before the next frame draws, or at once through forceDoLayout.
    void requestDoLayout() { _doLayoutDirty = true; }
    void forceDoLayout();

    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    CC_FIELD(ClippingType, _clippingType, ClippingType, ClippingType::STENCIL)
    CC_FLAG(_loopFocus, LoopFocus, false)
    CC_FLAG(_passFocusToChild, PassFocusToChild, true)

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _color; }
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const { return _backGroundColorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    // The colour layer shown (solid or gradient); null while there is none.
    LayerColor* getBackGroundColorRenderer() const { return _colorRender; }

    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(GLubyte opacity);
    GLubyte getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }
    ResourceData getRenderFile();

    using Widget::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    bool clipsChildren() const override { return _clippingEnabled; }

private:
    void childAdded(Node* child);
    void doLayout();
    void layoutLinearVertical();
    void layoutLinearHorizontal();
    void layoutRelative();
    // The colour layer of the current type, sized to the layout.
    void updateColorRenderer();

    Type _layoutType = Type::ABSOLUTE;
    bool _doLayoutDirty = true;
    bool _clippingEnabled = false;
    ScissorClip _clip;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _color = Color3B::WHITE;
    Color3B _startColor = Color3B::WHITE;
    Color3B _endColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    GLubyte _backGroundColorOpacity = 255;
    RefPtr<LayerColor> _colorRender; // protected child, held
    RefPtr<Scale9Sprite> _backGroundImage; // protected child, held
    std::string _backGroundImageFileName;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    bool _backGroundScale9Enabled = false;
    Rect _backGroundImageCapInsets;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    GLubyte _backGroundImageOpacity = 255;
};

// A layout of one type from the start.
template <Layout::Type kType>
class TypedBox : public Layout {
public:
    bool init() override
    {
        if (!Layout::init())
            return false;
        setLayoutType(kType);
        return true;
    }
    bool initWithSize(const Size& size)
    {
        if (!init())
            return false;
        setContentSize(size);
        return true;
    }
};

class HBox : public TypedBox<Layout::Type::HORIZONTAL> {
public:
    static HBox* create();
    static HBox* create(const Size& size);

protected:
    Widget* createCloneInstance() override { return create(); }
};

class VBox : public TypedBox<Layout::Type::VERTICAL> {
public:
    static VBox* create();
    static VBox* create(const Size& size);

protected:
    Widget* createCloneInstance() override { return create(); }
};

class RelativeBox : public TypedBox<Layout::Type::RELATIVE> {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

protected:
    Widget* createCloneInstance() override { return create(); }
};

} // namespace ui
} // namespace cc
