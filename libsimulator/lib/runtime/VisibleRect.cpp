// The visible rectangle and its anchors (see VisibleRect.h).
#include "runtime/VisibleRect.h"

#include "2d/Director.h"
#include "2d/GLView.h"

// Shared by all the anchor functions and overwritten on each call, so it holds nothing worth
// keeping between calls.
cc::Rect VisibleRectCache::s_visibleRect;

void VisibleRectCache::lazyInit()
{
    // There is no test for an earlier run: the rectangle is fetched anew each time, so a changed
    // window or design resolution shows in the next call. Without a view it is set back to zero,
    // not left at its old value.
    cc::GLView* view = cc::Director::getInstance()->getOpenGLView();
    s_visibleRect = view ? view->getVisibleRect() : cc::Rect();
}

cc::Rect VisibleRectCache::getVisibleRect()
{
    lazyInit();
    return s_visibleRect;
}

// px and py are expressions over the locals x, y, w and h of the generated body. The void casts
// keep anchors that use neither w nor h, such as leftBottom, free of unused-variable warnings.
#define VISIBLE_POINT(name, px, py)                                                                                    \
    cc::Vec2 VisibleRectCache::name()                                                                                 \
    {                                                                                                                  \
        lazyInit();                                                                                                    \
        const float x = s_visibleRect.origin.x, y = s_visibleRect.origin.y;                                           \
        const float w = s_visibleRect.size.width, h = s_visibleRect.size.height;                                      \
        (void)w;                                                                                                       \
        (void)h;                                                                                                       \
        return cc::Vec2(px, py);                                                                                       \
    }

// With origin (0, 40) and size 960 x 560, left is (0, 320), center (480, 320) and rightTop (960,
// 600).
VISIBLE_POINT(left, x, y + h / 2)
VISIBLE_POINT(right, x + w, y + h / 2)
VISIBLE_POINT(top, x + w / 2, y + h)
VISIBLE_POINT(bottom, x + w / 2, y)
VISIBLE_POINT(center, x + w / 2, y + h / 2)
VISIBLE_POINT(leftTop, x, y + h)
VISIBLE_POINT(rightTop, x + w, y + h)
VISIBLE_POINT(leftBottom, x, y)
VISIBLE_POINT(rightBottom, x + w, y)
