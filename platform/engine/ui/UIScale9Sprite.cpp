/*
 * Cuts an image into nine slices, or stretches it whole, to fill the sprite's content size. The
 * loading and updating methods here end in takeImage, which stores the original size, derives the
 * cap insets from it and then resets the content size to it. A preferred size therefore has to be
 * set after the image, or it is lost. draw builds its vertices anew from the current sizes and
 * insets, so a change to either needs no further call to show.
 */
#include "ui/UIScale9Sprite.h"

#include <GL/glew.h>


#include "2d/NineSlice.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Autoreleased.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "ui/UIWidget.h"

namespace cc {
namespace ui {

namespace {

// The comparison is exact and needs all four numbers to be 0. A rectangle with an origin but no
// size still counts as given.
bool isZero(const Rect& r) { return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0; }

// Runs the given init on a new sprite and passes its result to autoreleasedIf along with the
// sprite. The lambdas may capture the caller's arguments by reference, because init runs before
// this returns.
template <class Init>
Scale9Sprite* made(Init init)
{
    auto* sprite = new Scale9Sprite();
    return autoreleasedIf(sprite, init(sprite));
}

} // namespace

Scale9Sprite* Scale9Sprite::create()
{
    return made([](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return made([&](Scale9Sprite* s) { return s->initWithFile(file, Rect(), Rect()); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return made([&](Scale9Sprite* s) { return s->initWithFile(file, rect, Rect()); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return made([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return made([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return createWithSpriteFrame(spriteFrame, Rect());
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return made([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return createWithSpriteFrameName(spriteFrameName, Rect());
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    return made([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

// Starts with an empty original size, so the insets and the content size are zero too until an
// image is taken.
bool Scale9Sprite::init()
{
    if (!Sprite::init())
        return false;
    takeImage(Size(), Rect());
    return true;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return init(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

// The plain init runs first, so the sprite is already valid and empty when there is no source. The
// result of the update is not passed on: a null sprite still gives true.
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    if (!init())
        return false;
    if (sprite)
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return initWithFile(file, Rect(), capInsets);
}

// The original size is the content size that the base class sets while loading. After a failed
// load it is not read, and the insets stay as they were.
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    const bool loaded = isZero(rect) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    if (loaded)
        takeImage(_contentSize, capInsets);
    return loaded;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame || !Sprite::initWithSpriteFrame(spriteFrame))
        return false;
    takeImage(spriteFrame->getOriginalSize(), capInsets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    // An unknown name is logged, then the null frame goes on to initWithSpriteFrame, which turns
    // it into false.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
        log("Scale9Sprite: no sprite frame named %s in the frame cache", spriteFrameName.c_str());
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2&,
                                    const Size& originalSize, const Rect& capInsets)
{
    if (!sprite)
        return false;
    const Rect source = isZero(rect) ? sprite->getTextureRect() : rect;
    // Both sides must be above 0 for the given size to count. With a 40 by 20 source, an original
    // size of 64 by 0 falls back to 40 by 20.
    const Size original = originalSize.width > 0 && originalSize.height > 0 ? originalSize : source.size;
    Sprite::setTexture(sprite->getTexture());
    Sprite::setTextureRect(source, rotated, original);
    // Comes last, so that the content size ends as the original size whatever the base class calls
    // above left in it.
    takeImage(original, capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return;
    Sprite::setSpriteFrame(spriteFrame);
    takeImage(spriteFrame->getOriginalSize(), capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const
{
    Scale9Sprite* copy = create();
    if (!copy)
        return nullptr;
    // copyTo has to come first: it brings the original size that setCapInsets measures against,
    // and it would overwrite insets set before it.
    copyTo(copy);
    copy->setCapInsets(capInsets);
    return copy;
}

// The insets are copied directly, as they were already fitted to the same original size. The
// content size is copied as well, so the copy keeps the stretched size and does not return to the
// image's own.
void Scale9Sprite::copyTo(Scale9Sprite* copy) const
{
    if (!copy || copy == this)
        return;
    copy->Sprite::setTexture(_texture.get());
    copy->Sprite::setTextureRect(_rect, _rectRotated, _originalSize);
    copy->_originalSize = _originalSize;
    copy->_capInsets = _capInsets;
    copy->setContentSize(_contentSize);
    copy->_state = _state;
    copy->_renderingType = _renderingType;
    copy->_scale9Enabled = _scale9Enabled;
}

void Scale9Sprite::resetRender()
{
    // The null texture is what makes draw return early.
    _texture = nullptr;
    _rect = Rect();
    takeImage(Size(), Rect());
}

// The original size must be stored before setCapInsets runs, because the insets are worked out
// from it.
void Scale9Sprite::takeImage(const Size& originalSize, const Rect& capInsets)
{
    _originalSize = originalSize;
    setCapInsets(capInsets);
    setContentSize(originalSize);
}

// A 90 by 60 image with a zero rectangle gets the centre (30, 20, 30, 20), which leaves insets of
// 30 at the left and right and 20 at the top and bottom.
void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const float w = _originalSize.width;
    const float h = _originalSize.height;
    _capInsets = isZero(capInsets) ? Rect(w / 3, h / 3, w / 3, h / 3) : Helper::restrictCapInsetRect(capInsets, _originalSize);
}

// The centre takes up the change and the opposite inset stays. On a 90 wide image with 30 at both
// sides, a left inset of 10 gives a centre 90 - 10 - 30 = 50 wide, and the right inset is still
// 30.
void Scale9Sprite::setInsetLeft(float inset)
{
    setCapInsets(Rect(inset, getInsetTop(), _originalSize.width - inset - getInsetRight(), _capInsets.size.height));
}

void Scale9Sprite::setInsetTop(float inset)
{
    setCapInsets(Rect(getInsetLeft(), inset, _capInsets.size.width, _originalSize.height - inset - getInsetBottom()));
}

void Scale9Sprite::setInsetRight(float inset)
{
    setCapInsets(Rect(getInsetLeft(), getInsetTop(), _originalSize.width - getInsetLeft() - inset, _capInsets.size.height));
}

void Scale9Sprite::setInsetBottom(float inset)
{
    setCapInsets(Rect(getInsetLeft(), getInsetTop(), _capInsets.size.width, _originalSize.height - getInsetTop() - inset));
}

NineSliceInsets Scale9Sprite::insets() const
{
    return {getInsetLeft(), getInsetRight(), getInsetTop(), getInsetBottom()};
}

Rect Scale9Sprite::getSliceRect(int index) const
{
    const Rect area(0, 0, _contentSize.width, _contentSize.height);
    if (!_scale9Enabled || _renderingType == RenderingType::SIMPLE)
        return index == 0 ? area : Rect();
    return nineSliceRect(area, insets(), index);
}

namespace {

// The gray state's program: the luminance of what the normal program
// draws (texture times vertex colour) in each colour channel, so a
// premultiplied picture stays premultiplied.
const char* const kGrayProgramKey = "position_texture_gray";
// The two varyings must keep the same names and types in both shaders, since they are linked by
// name.
const char* const kGrayVertex =
    "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\nuniform mat4 u_mvp;\n"
    "varying vec2 v_texCoord;\nvarying vec4 v_color;\n"
    "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; v_color = a_color; }\n";
// The weights add up to 1, so white stays white, while pure green becomes a gray of 0.587. Alpha
// passes through unchanged.
const char* const kGrayFragment =
    "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\nvarying vec4 v_color;\n"
    "void main() {\n"
    "  vec4 c = v_color * texture2D(u_texture, v_texCoord);\n"
    "  float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
    "  gl_FragColor = vec4(gray, gray, gray, c.a);\n"
    "}\n";

GLProgram* grayProgram()
{
    // GLEW's function pointers are null until it has loaded them, so without a GL context set up
    // there is no program to build.
    if (!glCreateShader)
        return nullptr;
    return GLProgramCache::getInstance()->getOrAddGLProgram(kGrayProgramKey, kGrayVertex, kGrayFragment);
}

} // namespace

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || !_texture || _rect.size.width <= 0 || _rect.size.height <= 0 || _originalSize.width <= 0 ||
        _originalSize.height <= 0)
        return;
    // The quad supplies the colours and texture coordinates; its positions are replaced below by
    // ones that span the content size.
    const V3F_C4B_T2F_Quad whole = getQuad();
    const Rect area(0, 0, _contentSize.width, _contentSize.height);
    std::vector<V3F_C4B_T2F> vertices;
    if (_scale9Enabled && _renderingType == RenderingType::SLICE) {
        appendNineSlices(&vertices, whole, _originalSize, insets(), area);
    } else if (area.size.width > 0 && area.size.height > 0) {
        V3F_C4B_T2F_Quad piece = whole;
        piece.bl.vertices = Vec3(area.getMinX(), area.getMinY(), 0);
        piece.br.vertices = Vec3(area.getMaxX(), area.getMinY(), 0);
        piece.tl.vertices = Vec3(area.getMinX(), area.getMaxY(), 0);
        piece.tr.vertices = Vec3(area.getMaxX(), area.getMaxY(), 0);
        TrianglesCommand::appendQuad(&vertices, piece);
    }
    _trianglesCommand.init(_globalZOrder, _texture, _blendFunc, std::move(vertices), transform);
    // The command is a member used again for each draw, so both states name their program and a
    // return from gray takes effect.
    if (_state == State::GRAY)
        _trianglesCommand.useProgram(grayProgram(), nullptr);
    else
        _trianglesCommand.useProgram(_glProgram, _glProgramState);
    renderer->addCommand(&_trianglesCommand, this);
}

} // namespace ui
} // namespace cc
