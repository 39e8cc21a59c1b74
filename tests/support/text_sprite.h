// A sprite holding a text of a game's own, 10 KB: the objects a scene
// change lets go in the heap tests and benchmarks.
#pragma once

#include <string>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"

class TextSprite : public cc::Sprite {
public:
    static TextSprite* create(cc::Texture2D* texture, char letter)
    {
        auto* sprite = new TextSprite();
        sprite->initWithTexture(texture);
        sprite->autorelease();
        sprite->_text.assign(10 * 1024, letter);
        return sprite;
    }

private:
    std::string _text;
};

// A scene of `count` text sprites of `dot`, laid row by row over a wide x
// high area, above `background` shown at 1/32 of its size: what a scene
// change drops. The scene holds both textures.
inline cc::Scene* textScene(cc::Texture2D* dot, cc::Texture2D* background, int count, int wide, int high)
{
    cc::Scene* full = cc::Scene::create();
    cc::Sprite* back = cc::Sprite::createWithTexture(background);
    back->setScale(1.0f / 32);
    full->addChild(back);
    for (int i = 0; i < count; ++i) {
        TextSprite* sprite = TextSprite::create(dot, static_cast<char>('a' + i % 26));
        sprite->setPosition(static_cast<float>(i % wide), static_cast<float>(i / wide % high));
        full->addChild(sprite);
    }
    return full;
}
