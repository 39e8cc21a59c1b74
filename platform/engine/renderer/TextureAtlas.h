// The quads of one texture that a batch or atlas node draws. Real: the
// capacity, the quad count, the texture and the quads that atlas and batch
// nodes store.
#pragma once

#include <sys/types.h>

#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/Texture2D.h"

namespace cc {

class TextureAtlas : public Ref {
public:
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture) { _texture = texture; }
    ssize_t getCapacity() const { return _capacity; }
    // A negative capacity is taken as 0; quads beyond the new capacity go.
    bool resizeCapacity(ssize_t capacity);
    ssize_t getTotalQuads() const { return _totalQuads; }
    // Clamped to the capacity.
    void setTotalQuads(ssize_t quads);
    // Stores the quad at the index, which must be below the capacity (else
    // nothing changes); the total grows to include it.
    void updateQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index);
    // The stored quads; those never updated are empty (all zero).
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }
    // The first `count` quads to fill in place (at most the capacity: null
    // when count is beyond it); the storage is kept.
    V3F_C4B_T2F_Quad* editQuads(size_t count);

private:
    RefPtr<Texture2D> _texture;
    ssize_t _capacity = 0;
    ssize_t _totalQuads = 0;
    std::vector<V3F_C4B_T2F_Quad> _quads;
};

} // namespace cc
