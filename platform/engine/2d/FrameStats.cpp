#include "2d/FrameStats.h"

#include <cstdio>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"
#include "renderer/Renderer.h"

namespace cc {

namespace {

// A fixed-width face so that the figures keep their places; the default
// face when it is missing.
constexpr const char* kFiguresFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr float kFiguresSize = 12.0f;
// Frames a second are the mean over at least this long.
constexpr float kRateWindow = 0.5f;

} // namespace

FrameStats::FrameStats()
{
    Label* label = Label::createWithTTF("", kFiguresFont, kFiguresSize);
    if (!label)
        label = Label::createWithSystemFont("", FontFreeType::kDefaultFontFile, kFiguresSize);
    label->setAnchorPoint(Vec2::ZERO);
    label->enableShadow(Color4B::BLACK, Size(1, -1));
    _label = label;
}

FrameStats::~FrameStats() = default;

void FrameStats::draw(Renderer* renderer, float deltaTime, size_t drawCalls, size_t vertices, const Vec2& corner)
{
    if (deltaTime > 0) {
        ++_frames;
        _seconds += deltaTime;
        if (_framesPerSecond == 0.0f || _seconds >= kRateWindow) {
            _framesPerSecond = static_cast<float>(_frames) / _seconds;
            _frames = 0;
            _seconds = 0.0f;
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "vertices %zu\ndraw calls %zu\n%.1f fps", vertices, drawCalls,
                  static_cast<double>(_framesPerSecond));
    if (_shown != text) {
        _shown = text;
        _label->setString(_shown);
    }
    _label->setPosition(corner);
    _label->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
}

} // namespace cc
