// The menu of the engine stand-in: a layer of menu items with the engine's
// layouts (vertical, horizontal, in rows and columns of given counts).
#pragma once

#include "2d/Layer.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace cc {

class MenuItem;

class Menu : public Layer {
public:
    static Menu* create();
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    bool initWithArray(const Vector<MenuItem*>& items);

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows holding the given numbers of items, top to bottom. Items past
    // what the counts cover, and a count below 1, end the layout.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // Columns holding the given numbers of items, left to right, with the
    // same limits.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    static constexpr float kDefaultPadding = 5.0f;

protected:
    bool _enabled = true;
};

} // namespace cc
