// The visible rectangle of the director's GL view and its nine anchor points;
// each call refreshes the rectangle first (zero without a view).
#pragma once

#include "math/Math.h"

class VisibleRectCache {
public:
    static cc::Rect getVisibleRect();
    static cc::Vec2 left();
    static cc::Vec2 right();
    static cc::Vec2 top();
    static cc::Vec2 bottom();
    static cc::Vec2 center();
    static cc::Vec2 leftTop();
    static cc::Vec2 rightTop();
    static cc::Vec2 leftBottom();
    static cc::Vec2 rightBottom();

private:
    static void lazyInit();
    static cc::Rect s_visibleRect;
};
