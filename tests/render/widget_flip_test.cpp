// Flipped ccui widgets, read back as pixels: each kind that draws shows the
// mirror of its unflipped picture about its own centre.
#include "render_support.h"

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "ui/UIButton.h"
#include "ui/UICheckBox.h"
#include "ui/UIImageView.h"
#include "ui/UILayout.h"
#include "ui/UILoadingBar.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"

namespace {

using ui::Widget;

// Name under which SetUp registers the test picture in the shared sprite frame cache; the PLIST
// kinds below look it up by this name, and TearDown removes it.
const char* const kPicture = "flip picture";
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each channel may differ by up to 8 of 255, so 247 passes for 255 but 246 does not.
bool closeTo(const Pixel& a, const Pixel& b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; }

// How many pixels of `shown` differ from `frame` mirrored about the view's
// centre line (x: the vertical one), and the first of them.
int mirrorMisses(const std::vector<Pixel>& frame, const std::vector<Pixel>& shown, bool acrossX, std::string* first)
{
    int misses = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Column 0 pairs with kWidth - 1 and row 0 with kHeight - 1; the coordinate on the
            // other axis stays as it is.
            const int mx = acrossX ? kWidth - 1 - x : x, my = acrossX ? y : kHeight - 1 - y;
            const Pixel& want = frame[my * kWidth + mx];
            const Pixel& got = shown[y * kWidth + x];
            // The count rises only when the colours differ, because && stops before misses++
            // otherwise. Its old value is 0 just once, so only the first miss is described, and
            // `first` is left untouched when there is none.
            if (!closeTo(want, got) && misses++ == 0) {
                std::ostringstream text;
                text << "at " << x << ", " << y << ": " << got << " where the mirror is " << want;
                *first = text.str();
            }
        }
    return misses;
}

struct WidgetKind {
    const char* name;
    std::function<Widget*()> make;
};

// GoogleTest finds this by argument lookup and prints the kind's name rather than the raw bytes of
// the struct.
void PrintTo(const WidgetKind& kind, std::ostream* out) { *out << kind.name; }

// Only the functions are stored at start-up; each widget is made in the test body, after SetUp has
// registered the picture.
const WidgetKind kKinds[] = {
    {"ImageView", [] { return ui::ImageView::create(kPicture, Widget::TextureResType::PLIST); }},
    {"Button", [] { return ui::Button::create(kPicture, "", "", Widget::TextureResType::PLIST); }},
    {"CheckBox",
     [] {
         auto* box = ui::CheckBox::create(kPicture, kPicture, Widget::TextureResType::PLIST);
         // Selected, so that the cross is shown as well as the background.
         box->setSelected(true);
         return box;
     }},
    {"Slider",
     [] {
         auto* slider = ui::Slider::create();
         slider->loadBarTexture(kPicture, Widget::TextureResType::PLIST);
         slider->loadProgressBarTexture(kPicture, Widget::TextureResType::PLIST);
         // A partial value, so that the filled part itself differs between left and right.
         slider->setPercent(30);
         return slider;
     }},
    {"LoadingBar", [] { return ui::LoadingBar::create(kPicture, Widget::TextureResType::PLIST, 40); }},
    {"Layout",
     [] {
         auto* layout = ui::Layout::create();
         layout->setContentSize(Size(10, 6));
         layout->setBackGroundImage(kPicture, Widget::TextureResType::PLIST);
         return layout;
     }},
    {"Text", [] { return ui::Text::create("L", kFont, 12); }},
    {"TextField", [] { return ui::TextField::create("L", kFont, 12); }},
};

class WidgetFlip : public RenderAt<kWidth, kHeight>, public testing::WithParamInterface<WidgetKind> {
protected:
    void SetUp() override
    {
        RenderAt::SetUp();
        // Red on the left, green top right, white bottom right: no mirror of
        // it across either centre line is the same picture.
        std::vector<std::vector<Pixel>> rows(8, std::vector<Pixel>(8, kWhite));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                rows[y][x] = x < 3 ? kRed : y < 3 ? kGreen : kWhite;
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(makeTexture(rows), Rect(0, 0, 8, 8)), kPicture);
    }
    void TearDown() override
    {
        // The cache outlives the test, so the frame is taken out before the next kind registers
        // its own under the same name.
        SpriteFrameCache::getInstance()->removeSpriteFrameByName(kPicture);
        RenderAt::TearDown();
    }
};

TEST_P(WidgetFlip, DrawsTheMirrorOfItsUnflippedPicture)
{
    Widget* widget = GetParam().make();
    ASSERT_NE(widget, nullptr);
    widget->setScale(4);
    // mirrorMisses mirrors the whole view, so the widget's centre must lie on the view's centre;
    // elsewhere, a correct flip about its own centre would count as misses.
    widget->setAnchorPoint(Vec2(0.5f, 0.5f));
    widget->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(widget);
    frame();
    const std::vector<Pixel> plain = framePixelsRgb();
    std::string first;
    for (bool acrossX : {true, false}) {
        SCOPED_TRACE(acrossX ? "flipped X" : "flipped Y");
        // Guards against an empty verdict: if the plain picture equalled its own mirror, a flip
        // that did nothing would pass the check below.
        ASSERT_GT(mirrorMisses(plain, plain, acrossX, &first), 0) << "the unflipped widget is its own mirror: nothing to see";
        // Just one axis is flipped per turn: X first, then Y.
        widget->setFlippedX(acrossX);
        widget->setFlippedY(!acrossX);
        frame();
        const std::vector<Pixel> flipped = framePixelsRgb();
        EXPECT_EQ(mirrorMisses(plain, flipped, acrossX, &first), 0) << "first: " << first;
        // Both flips are cleared so that the second turn starts from the plain widget. The
        // comparison after it is exact, without closeTo's tolerance.
        widget->setFlippedX(false);
        widget->setFlippedY(false);
        frame();
        const std::vector<Pixel> again = framePixelsRgb();
        EXPECT_TRUE(again == plain) << "unflipped again, the widget draws as before";
    }
}

// The kind's name becomes the end of the test's name, so the names in kKinds must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(EachDrawingKind, WidgetFlip, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<WidgetKind>& info) { return std::string(info.param.name); });

} // namespace
