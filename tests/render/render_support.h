// What the pixel tests share: a headless view of 96 x 64 pixels cleared to
// blue, a scene to put nodes in, one frame drawn by the director, and reading
// the frame back with glReadPixels.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"

namespace {

using namespace cc;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

const Pixel kBlue{0, 0, 255};
const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};
const Pixel kWhite{255, 255, 255};

[[maybe_unused]] Pixel readPixel(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The whole frame of a view of kWidth x kHeight, rows from the bottom.
[[maybe_unused]] std::vector<Pixel> framePixelsRgb()
{
    std::vector<unsigned char> bytes(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Pixel> frame;
    for (size_t i = 0; i < bytes.size(); i += 4)
        frame.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return frame;
}

struct Expected {
    int x, y;
    Pixel colour;
};

[[maybe_unused]] void expectPixels(std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected)
        EXPECT_EQ(readPixel(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
}

// A texture of the rows of pixels, the first row at the image's top.
[[maybe_unused]] Texture2D* makeTexture(const std::vector<std::vector<Pixel>>& rows)
{
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    std::vector<unsigned char> data;
    for (const auto& row : rows)
        for (const Pixel& c : row)
            data.insert(data.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                     static_cast<unsigned char>(c.b), 255});
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, width,
                          height, Size(static_cast<float>(width), static_cast<float>(height)));
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

[[maybe_unused]] Sprite* solidSprite(const Pixel& colour, float width, float height)
{
    Sprite* sprite = Sprite::createWithTexture(makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, colour))));
    sprite->setScaleX(width / 4);
    sprite->setScaleY(height / 4);
    return sprite;
}

// A headless view of width x height pixels cleared to blue, and a fresh scene.
template <int width, int height>
class RenderAt : public testing::Test {
protected:
    void SetUp() override
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("render", Rect(0, 0, width, height), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        director->setOpenGLView(view);
        director->setClearColor(Color4F(0, 0, 1, 1));
        scene = Scene::create();
        director->replaceScene(scene);
    }
    void TearDown() override
    {
        director->setOpenGLView(nullptr);
        director->setClearColor(Color4F(0, 0, 0, 0));
    }
    // One frame, drawn and left in the surface.
    void frame() { director->mainLoop(1.0f / 60); }
    // The label in red at the middle of the scene, drawn once.
    void showInRed(Label* label)
    {
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setPosition(width / 2.0f, height / 2.0f);
        scene->addChild(label);
        frame();
    }

    Director* director = Director::getInstance();
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};

using Render = RenderAt<kWidth, kHeight>;

} // namespace
