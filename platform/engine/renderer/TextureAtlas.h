// The quads of one texture that a batch or atlas node draws. Real: the
// capacity, the quad count and the texture. Simplified: quads are counted,
// not stored or drawn.
#pragma once

#include <sys/types.h>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"

namespace cc {

class TextureAtlas : public Ref {
public:
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture) { _texture = texture; }
    ssize_t getCapacity() const { return _capacity; }
    // A negative capacity is taken as 0.
    bool resizeCapacity(ssize_t capacity);
    ssize_t getTotalQuads() const { return _totalQuads; }
    // Clamped to the capacity.
    void setTotalQuads(ssize_t quads);

private:
    RefPtr<Texture2D> _texture;
    ssize_t _capacity = 0;
    ssize_t _totalQuads = 0;
};

} // namespace cc
