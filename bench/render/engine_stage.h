// The director of the render benchmarks, drawing into one headless view of
// the size given on first use, cleared to dark blue; made once a process.
#pragma once

#include <stdexcept>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "base/HeapPolicy.h"

namespace bench {

inline cc::Director* engineStage(const char* name, int width, int height)
{
    static cc::Director* director = [&] {
        cc::keepFreedHeap(); // as the program runs
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        auto* view = cc::GLViewImpl::createWithRect(name, cc::Rect(0, 0, width, height), 1.0f, false);
        if (!view->isOpenGLReady())
            throw std::runtime_error("no headless GL context");
        cc::Director* d = cc::Director::getInstance();
        d->setOpenGLView(view);
        d->setClearColor(cc::Color4F(0, 0, 0.5f, 1));
        return d;
    }();
    return director;
}

} // namespace bench
