// The sprite: a node that shows a texture. Real: the texture (retained), its
// size as the node's content size, the centre anchor, and sprites made from
// PNG files through the texture cache. Simplified: no sprite frames,
// rectangles, flipping or batching yet; drawing only visits the node.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"

namespace cc {

class Sprite : public Node {
public:
    // Null when the file does not decode.
    static Sprite* create(const std::string& filename);
    // Null without a texture.
    static Sprite* createWithTexture(Texture2D* texture);

    Sprite();
    bool initWithFile(const std::string& filename);
    bool initWithTexture(Texture2D* texture);

    Texture2D* getTexture() const { return _texture; }
    // Takes the texture and its size.
    virtual void setTexture(Texture2D* texture);
    std::string getDescription() const override;

protected:
    RefPtr<Texture2D> _texture;
};

} // namespace cc
