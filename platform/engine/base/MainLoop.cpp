/*
 * Holds the installed maker and calls it on each lookup; the loop it returns is not cached here.
 */
#include "base/MainLoop.h"

namespace cc {

namespace {

MainLoop::Maker s_maker = nullptr;

} // namespace

MainLoop* MainLoop::get() { return s_maker ? s_maker() : nullptr; }

void MainLoop::setMaker(Maker maker) { s_maker = maker; }

Vec2 MainLoop::pointToGL(const Vec2& point)
{
    const MainLoop* loop = get();
    return loop ? loop->convertToGL(point) : point;
}

} // namespace cc
