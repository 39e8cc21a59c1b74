// A sprite holding a text of a game's own, 10 KB: the objects a scene
// change lets go in the heap tests and benchmarks.
#pragma once

#include <string>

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
