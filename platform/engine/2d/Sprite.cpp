/*
 * Turns a texture, a rectangle of it and some display state into a textured quad, and queues it
 * for the renderer or writes it into a batch's slot. The init methods and setters end up in
 * setTexture and setTextureRect, which settle the blend function, sizes and trim offset. At draw
 * time refreshQuad rebuilds the command's quad only when a snapshot of its inputs has changed;
 * draw and updateQuadInBatch both rely on it. A sprite with a centre rectangle goes through
 * drawSliced instead, which fills the same command with nine pieces and so invalidates the cached
 * quad.
 */
#include "2d/Sprite.h"

#include <algorithm>
#include <utility>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Director.h"
#include "2d/NineSlice.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Autoreleased.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "renderer/WhiteTexture.h"

namespace cc {

Sprite* Sprite::create()
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& filename)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithFile(filename, rect));
}

Sprite* Sprite::create(const PolygonInfo& info)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithPolygon(info));
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, spriteFrame && sprite->initWithSpriteFrame(spriteFrame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    auto* sprite = new Sprite();
    return autoreleasedIf(sprite, sprite->initWithSpriteFrameName(spriteFrameName));
}

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite()
{
    // The batch is told while the sprite still exists, so that its atlas doesn't go on listing a
    // deleted one.
    if (_batchNode)
        _batchNode->removeSpriteFromAtlas(this);
}

// Starts with no texture and an empty rectangle, for which refreshQuad draws nothing. Once given a
// rectangle with a size, the sprite shows as a box of plain colour.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture2D* texture)
{
    // The size comes from the texture, so null fails here, while the overload with a rectangle
    // accepts it.
    if (!texture)
        return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _flippedX = _flippedY = false;
    _offsetPosition = Vec2::ZERO;
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    // Cleared before setTexture, which would refuse a texture other than the batch's, and before
    // setTextureRect, which would mark the sprite dirty. The offset above must also be zero by
    // then, as setTextureRect reads it.
    _batchNode = nullptr;
    _textureAtlas = nullptr;
    _atlasIndex = INDEX_NOT_INITIALIZED;
    _texture = nullptr;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    if (texture)
        setResource(RESOURCE_TEXTURE, "");
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    const bool done = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    // The call above sized the sprite by the bare rectangle. This one adds what only the frame
    // knows: the trim offset, the untrimmed size and, when present, the anchor and centre
    // rectangle.
    setSpriteFrame(spriteFrame);
    return done;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named %s in the frame cache", spriteFrameName.c_str());
        return false;
    }
    if (!initWithSpriteFrame(frame))
        return false;
    // Must follow the init, which records the plain frame kind and would overwrite the name.
    setResource(RESOURCE_FRAME_NAME, spriteFrameName);
    return true;
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !info.getFilename().empty() ? cache->addImage(info.getFilename()) : nullptr;
    if (!texture || !initWithTexture(texture, info.getRect()))
        return false;
    _polyInfo = info;
    setResource(RESOURCE_IMAGE_FILE, info.getFilename());
    return true;
}

bool Sprite::initWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !filename.empty() ? cache->addImage(filename) : nullptr;
    if (!texture || !initWithTexture(texture))
        return false;
    setResource(RESOURCE_IMAGE_FILE, filename);
    return true;
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !filename.empty() ? cache->addImage(filename) : nullptr;
    if (!texture || !initWithTexture(texture, rect, false))
        return false;
    setResource(RESOURCE_IMAGE_FILE, filename);
    return true;
}

// Records where the picture came from. The inner setters record their own kind, so an outer method
// that knows a file or frame name has to call this last.
void Sprite::setResource(int type, const std::string& name)
{
    _resourceType = type;
    _resourceName = name;
}

void Sprite::setTexture(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !filename.empty() ? cache->addImage(filename) : nullptr;
    // An empty name or a failed load leaves the sprite as it was, its texture, rectangle and
    // resource included.
    if (!texture)
        return;
    setTexture(texture);
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    setResource(RESOURCE_IMAGE_FILE, filename);
}

void Sprite::setTexture(Texture2D* texture)
{
    if (_batchNode && _batchNode->drawsQuads() && texture && _batchNode->getTexture() != texture)
        return; // a sprite the batch draws keeps the batch's texture
    _texture = texture;
    updateBlendFunc();
}

// The blend function and opacity-modifies-colour follow the texture: a
// premultiplied picture is drawn with (ONE, ONE_MINUS_SRC_ALPHA) and its
// opacity scales the colour too.
void Sprite::updateBlendFunc()
{
    // Without a texture the sprite is drawn with the white one, hence the premultiplied function.
    // The opacity flag then keeps its value, and drawnQuad makes up for it when it is off.
    const bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    if (!_texture || premultiplied)
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (_texture)
        _opacityModifyRGB = premultiplied;
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Places the trimmed rectangle inside the untrimmed size. With a 60x40 rectangle, an untrimmed
// size of 100x100 and a frame offset of (5, -10), the lower left corner lands at (5 + 20, -10 +
// 30) = (25, 20). Flipped in x, the offset changes sign and the corner moves to (15, 20).
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    _frameSize = untrimmedSize;
    _rect = rect;
    // Trimmed frames sit at their offset from the centre of the untrimmed size.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;
    // Only a batch needs the mark; a sprite on its own compares its quad's inputs at each draw.
    _dirty = _batchNode != nullptr;
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named %s in the frame cache", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
    setResource(RESOURCE_FRAME_NAME, spriteFrameName);
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return;
    // Must be set before setTextureRect, which derives the drawn position from it.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    Texture2D* texture = spriteFrame->getTexture();
    // setTexture picks the blend function anew, so it is skipped for the same texture and a blend
    // function set by the caller survives a change of frame within one sheet.
    if (texture != _texture)
        setTexture(texture);
    setTextureRect(spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOriginalSize());
    if (spriteFrame->hasAnchorPoint())
        setAnchorPoint(spriteFrame->getAnchorPoint());
    // Comes after setTextureRect because setCenterRect divides by the frame size stored there. A
    // frame without a centre rectangle or anchor leaves the sprite's own in place.
    if (spriteFrame->hasCenterRect())
        setCenterRect(spriteFrame->getCenterRect());
    setResource(RESOURCE_FRAME, "");
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    // Builds a new frame from the current state at each call, so its address can't be compared
    // with a frame passed in earlier; isFrameDisplayed compares contents instead.
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter,
                                          _contentSize);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    // The unflipped offset is compared, so a flipped sprite still matches its frame.
    return frame->getRect().equals(_rect) && frame->getTexture() == _texture.get() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    // An unknown name or an index outside the animation leaves the frame shown.
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    AnimationFrame* frame = animation ? animation->getFrames().at(frameIndex) : nullptr;
    if (frame && frame->getSpriteFrame())
        setSpriteFrame(frame->getSpriteFrame());
}

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    // The trim offset depends on the flip, so the position is worked out again; the texture
    // coordinates follow at the next quad build.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    // The batch has to list the sprite before this call, so the sprite is added first and linked
    // second. Null is accepted at any time and unlinks it.
    if (batchNode && !batchNode->listsDescendant(this)) {
        log("Sprite::setBatchNode - the batch node does not hold the sprite: refused");
        return;
    }
    _batchNode = batchNode;
    if (!batchNode) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
    } else {
        _textureAtlas = batchNode->getTextureAtlas();
    }
}

// Fractions of the untrimmed image, measured from its top left. (0, 0, 1, 1) means the whole image
// and turns slicing off.
void Sprite::setCenterRectNormalized(const Rect& rect) { _centerRectNormalized = rect; }

// The size that centre rectangles are measured against. The content size can be changed apart from
// the frame's, so it serves only while the frame size is empty.
const Size& Sprite::imageSize() const
{
    return _frameSize.width > 0 && _frameSize.height > 0 ? _frameSize : _contentSize;
}

void Sprite::setCenterRect(const Rect& rect)
{
    const Size& image = imageSize();
    if (image.width <= 0 || image.height <= 0) {
        _centerRectNormalized = Rect(0, 0, 1, 1);
        return;
    }
    // On a 40x20 image the rectangle (10, 5, 20, 10) is stored as (0.25, 0.25, 0.5, 0.5). Being
    // fractions, it scales along when a frame of another size is set.
    _centerRectNormalized = Rect(rect.origin.x / image.width, rect.origin.y / image.height,
                                 rect.size.width / image.width, rect.size.height / image.height);
}

Rect Sprite::getCenterRect() const
{
    const Size& image = imageSize();
    return Rect(_centerRectNormalized.origin.x * image.width, _centerRectNormalized.origin.y * image.height,
                _centerRectNormalized.size.width * image.width, _centerRectNormalized.size.height * image.height);
}

bool Sprite::slicesCenter() const
{
    const Rect& c = _centerRectNormalized;
    // Exact comparison works here: a rectangle covering the whole image divides to exactly 0 and 1
    // in setCenterRect.
    return !(c.origin.x == 0 && c.origin.y == 0 && c.size.width == 1 && c.size.height == 1);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // Done before the node lets go of the child, which may be deleted with its last reference.
    // Only direct children are meant; others fall through to the base class.
    if (_batchNode && child && child->getParent() == this)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_batchNode) {
        // The atlas entries go first, while the child list is still filled.
        for (Node* child : _children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

V3F_C4B_T2F_Quad Sprite::getQuad() const
{
    V3F_C4B_T2F_Quad quad;
    // A content size set apart from the frame's: stretched over it, or the
    // frame at its own size in the middle of it.
    float scaleX = 1, scaleY = 1;
    Vec2 shift;
    // Take a 100x100 frame whose 60 wide rectangle starts at x = 20, in a content size of 200x100.
    // Stretched, scaleX is 2 and the quad runs from 40 to 160; otherwise the shift is 50 and it
    // runs from 70 to 130.
    if (_frameSize.width > 0 && _frameSize.height > 0 && !_contentSize.equals(_frameSize)) {
        if (_stretchEnabled) {
            scaleX = _contentSize.width / _frameSize.width;
            scaleY = _contentSize.height / _frameSize.height;
        } else {
            shift = Vec2((_contentSize.width - _frameSize.width) / 2, (_contentSize.height - _frameSize.height) / 2);
        }
    }
    const float x1 = _offsetPosition.x * scaleX + shift.x, y1 = _offsetPosition.y * scaleY + shift.y;
    const float x2 = x1 + _rect.size.width * scaleX, y2 = y1 + _rect.size.height * scaleY;
    quad.bl.vertices = Vec3(x1, y1, 0);
    quad.br.vertices = Vec3(x2, y1, 0);
    quad.tl.vertices = Vec3(x1, y2, 0);
    quad.tr.vertices = Vec3(x2, y2, 0);

    // The fallback of 1 avoids a division by zero; drawnQuad replaces the coordinates when there
    // is no texture.
    const float wide = _texture && _texture->getPixelsWide() > 0 ? static_cast<float>(_texture->getPixelsWide()) : 1;
    const float high = _texture && _texture->getPixelsHigh() > 0 ? static_cast<float>(_texture->getPixelsHigh()) : 1;
    // Texture rows run from the image's top: t grows downward. A rotated
    // frame stands in the texture turned a quarter clockwise.
    const float across = _rectRotated ? _rect.size.height : _rect.size.width;
    // A rotated 60x40 frame takes up 40 pixels across and 60 down in the texture.
    const float down = _rectRotated ? _rect.size.width : _rect.size.height;
    float left = _rect.origin.x / wide, right = (_rect.origin.x + across) / wide;
    float top = _rect.origin.y / high, bottom = (_rect.origin.y + down) / high;
    // The picture's x axis runs down the texture here, so a horizontal flip swaps top and bottom,
    // and a vertical one left and right.
    if (_rectRotated) {
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        quad.bl.texCoords = Tex2F(left, top);
        quad.br.texCoords = Tex2F(left, bottom);
        quad.tl.texCoords = Tex2F(right, top);
        quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
    }

    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales the colour for premultiplied blending: red 200 at opacity 128 becomes 200 * 128 / 255
    // = 100, rounded down.
    if (_opacityModifyRGB) {
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255);
    }
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    return quad;
}

// Has to cover every input of getQuad and drawnQuad. An input added there but not here and in
// quadSource would leave a stale quad on screen. The texture's pixel size is compared as well as
// its address, since the coordinates are divided by it.
bool Sprite::QuadSource::operator==(const QuadSource& o) const
{
    return texture == o.texture && textureWide == o.textureWide && textureHigh == o.textureHigh &&
           premultiplied == o.premultiplied && rotated == o.rotated && flippedX == o.flippedX &&
           flippedY == o.flippedY && opacityModifyRGB == o.opacityModifyRGB && rect.origin == o.rect.origin &&
           rect.size.width == o.rect.size.width && rect.size.height == o.rect.size.height && offset == o.offset &&
           color == o.color && content.equals(o.content) && frame.equals(o.frame) && stretched == o.stretched;
}

// Takes the texture really drawn, which is the white one for a sprite without its own. It must not
// be null.
Sprite::QuadSource Sprite::quadSource(const Texture2D* drawn) const
{
    QuadSource source;
    source.texture = drawn;
    source.textureWide = drawn->getPixelsWide();
    source.textureHigh = drawn->getPixelsHigh();
    source.premultiplied = drawn->hasPremultipliedAlpha();
    source.rotated = _rectRotated;
    source.flippedX = _flippedX;
    source.flippedY = _flippedY;
    source.opacityModifyRGB = _opacityModifyRGB;
    source.rect = _rect;
    source.offset = _offsetPosition;
    source.color = Color4B(_displayedColor, _displayedOpacity);
    source.content = _contentSize;
    source.frame = _frameSize;
    source.stretched = _stretchEnabled;
    return source;
}

V3F_C4B_T2F_Quad Sprite::drawnQuad() const
{
    V3F_C4B_T2F_Quad quad = getQuad();
    if (!_texture) {
        // The white pixel counts as premultiplied, like the blend function.
        Color4B color = quad.bl.colors;
        // Multiplies only if getQuad hasn't already. Doing it twice would turn red 200 at alpha
        // 128 into 50 instead of 100.
        if (!_opacityModifyRGB)
            color = Color4B(static_cast<GLubyte>(color.r * color.a / 255), static_cast<GLubyte>(color.g * color.a / 255),
                            static_cast<GLubyte>(color.b * color.a / 255), color.a);
        for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
            // All corners sample the middle of the white texture, so only the colour shows.
            corner->texCoords = Tex2F(0.5f, 0.5f);
            corner->colors = color;
        }
    }
    return quad;
}

// Returns the texture to draw with, or null when there is nothing to draw. The flag tells
// updateQuadInBatch whether its slot is out of date; draw has no use for it, as it queues the
// command every time.
Texture2D* Sprite::refreshQuad(bool* changed)
{
    *changed = false;
    if (_rect.size.width <= 0 || _rect.size.height <= 0)
        return nullptr;
    // Without a texture the rect is a solid box of the sprite's colour.
    Texture2D* texture = _texture ? _texture.get() : whiteTexture();
    if (!texture)
        return nullptr;
    const QuadSource source = quadSource(texture);
    // A subclass may have drawn other vertices with the command.
    if (!_quadBuilt || !(source == _quadSource) || _trianglesCommand.getVertices().size() != 4) {
        _trianglesCommand.setQuad(drawnQuad());
        _quadSource = source;
        _quadBuilt = true;
        *changed = true;
    }
    return texture;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // A batched sprite is drawn by its batch node.
    if (!renderer || drawnByBatch())
        return;
    if (slicesCenter()) {
        drawSliced(renderer, transform);
        return;
    }
    bool changed = false;
    Texture2D* texture = refreshQuad(&changed);
    if (!texture)
        return;
    // Material, depth and transform are set at each draw, which is why the quad's snapshot leaves
    // them out.
    _trianglesCommand.setMaterial(texture, _blendFunc, _glProgram, _glProgramState);
    _trianglesCommand.reinit(_globalZOrder, transform);
    renderer->addCommand(&_trianglesCommand, this);
}

// Nine slices over the drawn quad: the parts of the image outside the centre
// rectangle keep their size in points, the centre takes what is left.
void Sprite::drawSliced(Renderer* renderer, const Mat4& transform)
{
    if (_rect.size.width <= 0 || _rect.size.height <= 0)
        return;
    Texture2D* texture = _texture ? _texture.get() : whiteTexture();
    if (!texture)
        return;
    _quadBuilt = false; // the command holds the pieces, not the quad
    // The whole quad supplies the outline, texture coordinates and colours from which the pieces
    // are cut, with stretching and flips already in it.
    const V3F_C4B_T2F_Quad whole = drawnQuad();
    const Rect area(whole.bl.vertices.x, whole.bl.vertices.y, whole.tr.vertices.x - whole.bl.vertices.x,
                    whole.tr.vertices.y - whole.bl.vertices.y);
    // The centre rectangle is in points of the untrimmed image from its top
    // left; the cuts are measured from the drawn (trimmed) rectangle's sides.
    const Size image = _rect.size;
    const Size& untrimmed = imageSize();
    // The margins cut off around the image. For an untrimmed width of 100, an image width of 60
    // and an offset of 5, trimLeft is 5 + 20 = 25. The offset counts upward but the centre
    // rectangle downward, so the top margin is derived from the bottom one.
    const float trimLeft = _unflippedOffsetPositionFromCenter.x + (untrimmed.width - image.width) / 2;
    const float trimBottom = _unflippedOffsetPositionFromCenter.y + (untrimmed.height - image.height) / 2;
    const float trimTop = untrimmed.height - image.height - trimBottom;
    const Rect centre = getCenterRect();
    NineSliceInsets insets;
    // With trimLeft 25, image width 60 and a centre from x = 30 to 70, the left inset is 5 and the
    // right one 85 - 70 = 15. A cut that falls inside a trimmed margin would come out negative and
    // becomes 0.
    insets.left = std::max(0.0f, centre.getMinX() - trimLeft);
    insets.right = std::max(0.0f, trimLeft + image.width - centre.getMaxX());
    insets.top = std::max(0.0f, centre.getMinY() - trimTop);
    insets.bottom = std::max(0.0f, trimTop + image.height - centre.getMaxY());
    // A flipped image shows its right (bottom) cut on the left (top).
    if (_flippedX)
        std::swap(insets.left, insets.right);
    if (_flippedY)
        std::swap(insets.top, insets.bottom);
    std::vector<V3F_C4B_T2F> vertices;
    appendNineSlices(&vertices, whole, image, insets, area);
    _trianglesCommand.init(_globalZOrder, texture, _blendFunc, std::move(vertices), transform);
    _trianglesCommand.useProgram(_glProgram, _glProgramState);
    renderer->addCommand(&_trianglesCommand, this);
}

// A link to a batch isn't enough: a plain node between the sprite and the batch breaks the chain,
// and such a sprite draws itself.
bool Sprite::drawnByBatch() const
{
    if (!_batchNode || !_batchNode->drawsQuads())
        return false;
    // Under the batch through sprites only, as its atlas walk goes.
    for (const Node* p = _parent; p; p = p->getParent()) {
        if (p == _batchNode)
            return true;
        if (!dynamic_cast<const Sprite*>(p))
            return false;
    }
    return false;
}

// Writes the sprite's quad, in the batch's space, into its atlas slot and returns whether the slot
// was written. moved is read and updated: true on entry means something above has moved, and a
// move of this sprite is added to it for the caller.
bool Sprite::updateQuadInBatch(V3F_C4B_T2F_Quad* slot, const Mat4& toBatch, bool* moved, bool rewrite, bool hidden)
{
    *moved = *moved || _transformUpdated;
    // The move is now carried by the flag; left set, it would force a rewrite on every pass.
    _transformUpdated = false;
    bool changed = false;
    if (hidden || !_visible || !refreshQuad(&changed)) {
        // A quad of one point draws nothing; shown again, it is rebuilt.
        *slot = V3F_C4B_T2F_Quad();
        // Without this an unchanged sprite shown again would count as up to date, and the slot
        // would stay empty.
        _quadBuilt = false;
        return true;
    }
    // The slot still holds the right quad when neither the inputs nor the position changed and the
    // caller doesn't insist.
    if (!changed && !*moved && !rewrite)
        return false;
    const V3F_C4B_T2F* corners = _trianglesCommand.getVertices().data();
    V3F_C4B_T2F* out = &slot->tl; // tl, bl, tr, br, as the command holds them
    // Column-major, with the translation in elements 12 to 14: scaled by 2 and moved by 10 in x, a
    // corner at x = 5 lands at 20.
    const float* m = toBatch.m;
    // Writes through the quad as an array of four vertices, so both sides must keep the same
    // corner order.
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = corners[i].vertices;
        out[i].vertices = Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                               m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
        out[i].colors = corners[i].colors;
        out[i].texCoords = corners[i].texCoords;
    }
    return true;
}

// A sprite without a texture reports the id 0.
std::string Sprite::getDescription() const
{
    return "<Sprite | Tag = " + std::to_string(_tag) + ", TextureID = " +
           std::to_string(_texture ? _texture->getName() : 0) + ">";
}

} // namespace cc
