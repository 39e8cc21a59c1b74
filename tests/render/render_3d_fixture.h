// The frame fixture of the 3D render tests: a headless GL view of 96 x 64
// pixels cleared to blue, a running scene, pixel reads and image files.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <ostream>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace {

using namespace cc;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

const Pixel kBlue{0, 0, 255};
const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};
const Pixel kCyan{0, 255, 255};
const Pixel kBlack{0, 0, 0};
const Pixel kYellow{255, 255, 0};
const Pixel kMagenta{255, 0, 255};
const Pixel kWhite{255, 255, 255};
const Pixel kGrey{128, 128, 128};

Pixel readPixel(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

Texture2D* solidTexture(const Pixel& colour)
{
    std::vector<unsigned char> data;
    for (int i = 0; i < 16; ++i)
        data.insert(data.end(), {static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
                                 static_cast<unsigned char>(colour.b), 255});
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, 4, 4,
                          Size(4, 4));
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

Sprite* solidSprite(const Pixel& colour, float width, float height)
{
    Sprite* sprite = Sprite::createWithTexture(solidTexture(colour));
    sprite->setScaleX(width / 4);
    sprite->setScaleY(height / 4);
    return sprite;
}

// A PNG of one row of pixels.
bool writeRowPng(const std::string& path, const std::vector<Pixel>& row)
{
    std::vector<unsigned char> data;
    for (const Pixel& p : row)
        data.insert(data.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                 static_cast<unsigned char>(p.b), 255});
    Image image;
    return image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), static_cast<int>(row.size()), 1, 8) &&
           image.saveToFile(path, false);
}

// A PNG of width x height whose pixel (x, y), y down from the top, is colour(x, y).
template <class Colour>
bool writePng(const std::string& path, int width, int height, Colour colour)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = colour(x, y);
            data.insert(data.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                     static_cast<unsigned char>(p.b), 255});
        }
    Image image;
    return image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), width, height, 8) &&
           image.saveToFile(path, false);
}

class RenderFrame : public testing::Test {
protected:
    void SetUp() override
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("render3d", Rect(0, 0, kWidth, kHeight), 1.0f, false);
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
    void frame() { director->mainLoop(1.0f / 60); }

    Director* director = Director::getInstance();
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};


} // namespace
