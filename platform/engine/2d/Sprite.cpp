#include "2d/Sprite.h"

#include "base/Director.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {
template <class Init>
Sprite* made(Init init)
{
    auto* sprite = new Sprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}
} // namespace

Sprite* Sprite::create(const std::string& filename)
{
    return made([&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return made([&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite::Sprite()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Sprite::initWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return !filename.empty() && cache && initWithTexture(cache->addImage(filename));
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    if (!texture)
        return false;
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture2D* texture)
{
    _texture = texture;
    setContentSize(texture ? texture->getContentSize() : Size::ZERO);
}

std::string Sprite::getDescription() const
{
    return "<Sprite | Tag = " + std::to_string(_tag) + ">";
}

} // namespace cc
