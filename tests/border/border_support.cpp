/*
 * Builds PNG mask fixtures and puts known colours into a headless GL frame that tests can read
 * back. The frame helpers share one view, created on first use and then resized, and the director
 * singleton that draws into it. A test calls useFrame first, then showFills to swap in a scene,
 * then drawFrame to run the loop that draws it. Texture reads go straight to the GL context, so
 * they need that context as well.
 */
#include "border_support.h"

#include <GL/glew.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "LuaEngine.h"
#include "base/ScriptSupport.h"
#include "renderer/CustomCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace border_test {

namespace {

// Draws its fills with scissored clears from a custom command.
class FillNode : public cc::Node {
public:
    explicit FillNode(std::vector<Fill> fills) : _fills(std::move(fills)) {}

    // The fills run later, when the renderer executes the queue, so the command is a member and
    // stays alive with the node.
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override
    {
        _command.init(getGlobalZOrder(), transform, flags);
        _command.func = [this] {
            glEnable(GL_SCISSOR_TEST);
            for (const Fill& fill : _fills) {
                glScissor(fill.x, fill.y, fill.width, fill.height);
                glClearColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            // A scissor left on would confine later clears, such as the next frame's, to the last
            // fill's rectangle.
            glDisable(GL_SCISSOR_TEST);
        };
        if (renderer)
            renderer->addCommand(&_command);
    }

private:
    std::vector<Fill> _fills;
    cc::CustomCommand _command;
};

cc::GLViewImpl* frameView()
{
    static cc::GLViewImpl* view = [] {
        // The attributes are set before the view is made, because context creation reads them.
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        cc::GLViewImpl* made = cc::GLViewImpl::createWithRect("border test", cc::Rect(0, 0, 64, 64), 1.0f, false);
        // The extra reference is kept for the whole process, so the static pointer outlives any
        // release by the director.
        made->retain();
        return made;
    }();
    return view;
}

} // namespace

void writeMaskPng(const std::string& path, int width, int height, const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> pixels;
    // Alpha 255 keeps mask values exact through premultiplication on load: 200 gives (200 * 255 +
    // 127) / 255 = 200.
    for (uint8_t value : mask)
        pixels.insert(pixels.end(), {value, 7, 9, 255});
    cc::Image image;
    if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) ||
        !image.saveToFile(path, false))
        throw std::runtime_error("cannot write " + path);
}

bool useFrame(int width, int height)
{
    cc::GLViewImpl* view = frameView();
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                  cc::ResolutionPolicy::EXACT_FIT);
    cc::Director* director = cc::Director::getInstance();
    director->setOpenGLView(view);
    director->setClearColor(cc::Color4F(0, 0, 0, 1));
    return view->isOpenGLReady();
}

void drawFrame()
{
    cc::Director::getInstance()->mainLoop(1.0f / 60);
}

void showFills(const std::vector<Fill>& fills)
{
    cc::Scene* scene = cc::Scene::create();
    auto* node = new FillNode(fills);
    scene->addChild(node);
    // The scene holds its own reference after addChild, so this drops the one from new.
    node->release();
    cc::Director::getInstance()->replaceScene(scene);
}

std::vector<uint8_t> readAlphaTexture(cc::Texture2D* texture)
{
    std::vector<uint8_t> alpha(static_cast<size_t>(texture->getPixelsWide()) * texture->getPixelsHigh());
    if (alpha.empty() || !texture->getName())
        return alpha;
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    // The default alignment of 4 would pad rows: a 3-pixel row would take 4 bytes and overrun the
    // tightly sized vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    return alpha;
}

} // namespace border_test
