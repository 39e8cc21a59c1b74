/*
 * Shows one image through a Scale9Sprite held as a protected child, and keeps that child's
 * position and scale in step with the widget's content size. init makes the renderer before the
 * first load; loading, size changes and scale-9 switches all end in layoutRenderer. The texture
 * size, the ignore-size flag and the scale-9 flag together decide whether the image is stretched,
 * scaled or shown at its own size.
 */
#include "ui/UIImageView.h"

#include "ui/UIImageLoad.h"

namespace cc {
namespace ui {

ImageView* ImageView::create() { return make<ImageView>(); }

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    auto* view = new ImageView();
    if (view->init(imageFileName, texType)) {
        view->autorelease();
        return view;
    }
    // Not yet autoreleased at this point, so a view whose init failed is deleted directly.
    delete view;
    return nullptr;
}

Ref* ImageView::createInstance() { return create(); }

bool ImageView::init() { return init("", TextureResType::LOCAL); }

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init())
        return false;
    // A repeated init keeps the renderer it has instead of adding a second child.
    if (!_imageRenderer) {
        _imageRenderer = Scale9Sprite::create();
        _imageRenderer->setScale9Enabled(false);
        addProtectedChild(_imageRenderer, -1);
    }
    // Set before the load, so that loadTexture takes the image's size as the content size.
    _ignoreSize = true;
    loadTexture(imageFileName, texType);
    return true;
}

Widget* ImageView::createCloneInstance() { return create(); }

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // The plain init passes an empty name, which leaves the view without an image; later on it
    // keeps the current one.
    if (fileName.empty())
        return;
    _textureFile = fileName;
    _imageTexType = texType;
    if (loadImage(_imageRenderer, fileName, texType, _capInsets)) {
        _imageTextureSize = _imageRenderer->getOriginalSize();
        if (_blendFuncSet)
            _imageRenderer->setBlendFunc(_blendFunc);
    }
    // The qualified call sets the node's size without dispatching to an override of
    // setContentSize.
    if (_ignoreSize)
        ProtectedNode::setContentSize(_imageTextureSize);
    // Needed even when the content size stays the same, because the scale also depends on the new
    // texture size.
    layoutRenderer();
}

void ImageView::setTextureRect(const Rect& rect)
{
    if (!_imageRenderer)
        return;
    _imageRenderer->setTextureRect(rect);
    _imageRenderer->setContentSize(rect.size);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    _scale9Enabled = enabled;
    if (_imageRenderer)
        _imageRenderer->setScale9Enabled(enabled);
    adaptSizeToScale9(enabled);
    setCapInsets(_capInsets);
    layoutRenderer();
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // Scale-9 stretches to the widget's own size, so a request to ignore that size is only
    // remembered while it is on.
    if (_scale9Enabled && ignore)
        _prevIgnoreSize = true;
    else
        Widget::ignoreContentAdaptWithSize(ignore);
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    // The restricted insets are the ones stored, so getCapInsets can differ from what was passed
    // in.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_imageRenderer)
        _imageRenderer->setCapInsets(_capInsets);
}

ResourceData ImageView::getRenderFile() { return resourceOf(_textureFile, _imageTexType); }

void ImageView::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncSet = true;
    if (_imageRenderer)
        _imageRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& ImageView::getBlendFunc() const
{
    return !_blendFuncSet && _imageRenderer ? _imageRenderer->getBlendFunc() : _blendFunc;
}

void ImageView::onSizeChanged() { layoutRenderer(); }

// Centred; stretched to the content size with scale-9 on, scaled to it when
// the widget keeps a size of its own.
void ImageView::layoutRenderer()
{
    if (!_imageRenderer)
        return;
    _imageRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    if (_scale9Enabled) {
        // The preferred size does the stretching here; a scale left from the other mode would
        // multiply it.
        _imageRenderer->setScale(1.0f);
        _imageRenderer->setPreferredSize(_contentSize);
    } else if (!_ignoreSize && _imageTextureSize.width > 0 && _imageTextureSize.height > 0) {
        // A 50x50 image in a 200x100 widget gets the scales 4 and 2. The check above keeps a zero
        // texture size out of the division.
        _imageRenderer->setScale(_contentSize.width / _imageTextureSize.width,
                                 _contentSize.height / _imageTextureSize.height);
    } else {
        _imageRenderer->setScale(1.0f);
    }
}

void ImageView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ImageView*>(model);
    if (!view)
        return;
    // The order matters: the texture loads before the cap insets, which are restricted against its
    // size, and the content size comes last because a load may overwrite it.
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    loadTexture(view->_textureFile, view->_imageTexType);
    setCapInsets(view->_capInsets);
    if (view->_blendFuncSet)
        setBlendFunc(view->_blendFunc);
    setContentSize(view->_customSize);
}

} // namespace ui
} // namespace cc
