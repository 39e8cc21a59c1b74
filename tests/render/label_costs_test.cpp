// What TrueType labels cost the process, on the real headless GL context:
// a change of text against the same labels standing still (the glyphs come
// from the font's atlas, not from FreeType again), a change with an effect
// against one without, the memory a font size takes, and the memory a label
// of huge letters takes and gives back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/HeapPolicy.h"
#include "renderer/FontFreeType.h"
#include "renderer/Renderer.h"

#include "peak_memory.h"
#include "render_support.h"
#include "temp_folder.h"
#include "thread_time.h"

namespace {

class LabelCosts : public RenderAt<256, 256> {};

TEST_F(LabelCosts, ChangingTextCostsAFewTimesAStillFrameNotAFreeTypeRenderPerLetter)
{
    // Eight labels of 64 px letters, each text one of three over the same
    // letters: the atlas holds them all after the first round.
    const std::vector<std::string> texts = {"Dorvane 1234", "4321 enavroD", "vane Dor 2143"};
    std::vector<Label*> labels;
    for (int i = 0; i < 8; ++i) {
        Label* label = Label::createWithTTF(texts[0], FontFreeType::kDefaultFontFile, 64);
        label->setPosition(128, 16.0f + static_cast<float>(i) * 28);
        scene->addChild(label);
        labels.push_back(label);
    }
    // Tens of milliseconds a side: a frame costs about 0.15 ms here.
    constexpr int kFrames = 120;
    int serial = 0;
    auto frames = [&](bool change, int count) {
        return [&, change, count] {
            for (int f = 0; f < count; ++f) {
                if (change) {
                    ++serial;
                    for (size_t i = 0; i < labels.size(); ++i)
                        labels[i]->setString(texts[(serial + i) % texts.size()]);
                }
                frame();
            }
        };
    };
    frames(true, 12)();
    const PairedTimes times = medianThreadTimes(kCostRounds, frames(false, kFrames), frames(true, kFrames));
    // Rendering each letter again with FreeType costs more than ten times the
    // still frame here; laying the letters out again costs a fraction of it.
    EXPECT_LT(times.second, 4.0 * kCostBoundWidening * times.first)
        << kFrames << " frames changing " << times.second * 1e3 << " ms, still " << times.first * 1e3 << " ms";
}

TEST_F(LabelCosts, ALabelWithAnOutlineGlowOrShadowChangesAtAFewTimesThePlainCost)
{
    // 60 labels of 30 characters (14 px), each given a new text and visited
    // (laid out, its quads made and queued, the queue then dropped undrawn)
    // against the same labels visited unchanged: a change's cost with each
    // effect over that of plain labels.
    auto textAt = [](int offset) {
        std::string text(30, ' ');
        for (int i = 0; i < 30; ++i)
            text[static_cast<size_t>(i)] = static_cast<char>('!' + (offset + i * 7) % 94);
        return text;
    };
    struct Case {
        const char* name;
        void (*enable)(Label*);
    };
    const Case cases[] = {
        {"plain", [](Label*) {}},
        {"outline", [](Label* label) { label->enableOutline(Color4B(255, 255, 255, 255), 2); }},
        {"glow", [](Label* label) { label->enableGlow(Color4B(255, 255, 0, 255)); }},
        {"shadow", [](Label* label) { label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 2); }},
    };
    // Tens of milliseconds a side: a plain label's change costs about 2 µs
    // (80 µs under the address sanitizer).
    constexpr int kLabels = 60, kRounds = kAddressSanitizer ? 20 : 120;
    Renderer* renderer = director->getRenderer();
    double plain = 0;
    for (const Case& c : cases) {
        std::vector<Label*> labels;
        for (int i = 0; i < kLabels; ++i) {
            Label* label = Label::createWithTTF(textAt(i), FontFreeType::kDefaultFontFile, 14);
            c.enable(label);
            scene->addChild(label);
            labels.push_back(label);
        }
        int serial = 0;
        auto rounds = [&](bool change, int count) {
            return [&, change, count] {
                for (int r = 0; r < count; ++r) {
                    ++serial;
                    for (size_t i = 0; i < labels.size(); ++i) {
                        if (change)
                            labels[i]->setString(textAt(serial + static_cast<int>(i)));
                        labels[i]->visit(renderer, Mat4::IDENTITY, 0);
                    }
                    renderer->clean();
                }
            };
        };
        // Every letter's glyph and effect on the atlas first.
        rounds(true, 80)();
        const PairedTimes times = medianThreadTimes(kCostRounds, rounds(false, kRounds), rounds(true, kRounds));
        const double change = times.second - times.first;
        if (plain == 0)
            plain = change;
        // The effect's own picture of the whole text made again for each
        // change costs 10 to 30 times the plain change; a quad per letter
        // more, from the atlas, 1.5 to 1.7 times (the address sanitizer's
        // allocations make it noisier there).
        EXPECT_LT(change / plain, kAddressSanitizer ? 5.0 : 3.0)
            << c.name << ": " << change * 1e6 / (kLabels * kRounds) << " µs a label's change, plain "
            << plain * 1e6 / (kLabels * kRounds);
        for (Label* label : labels)
            label->removeFromParent();
    }
}

// Labels that change their ten ideographs (48 px) each frame, cycling
// through 5,000: 100 of them (1,000 glyphs a frame) cost no more than 400
// (4,000 a frame) doing four times the work. The atlas grows to hold the
// glyphs that come round again before it evicts any; evicted as soon as the
// pages are full, the 100 labels' glyphs are rendered again at every turn of
// the cycle and cost several times the 400's. Each side draws from its own
// copy of the font file, so its own atlas.
TEST_F(LabelCosts, FewerLabelsCyclingThroughIdeographsCostLessThanMoreDoingMoreWork)
{
    // fonts-droid-fallback (scripts/install-deps.sh)
    const std::string cjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    TempFolder folder;
    const std::string copy = folder.file("cjk.ttf");
    std::filesystem::copy_file(cjk, copy);
    constexpr int kIdeographs = 5000, kPerLabel = 10;
    const auto textAt = [&](int first) {
        std::string text;
        for (int k = 0; k < kPerLabel; ++k) {
            const unsigned cp = 0x4E00 + static_cast<unsigned>((first + k) % kIdeographs);
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return text;
    };
    struct Side {
        Node* holder;
        std::vector<Label*> labels;
        int shown = 0; // ideographs shown so far
    };
    const auto makeSide = [&](int count, const std::string& font) {
        // Drawn small: the driver's threads fill few pixels.
        Side side{Node::create(), {}, 0};
        side.holder->setScale(0.125f);
        for (int i = 0; i < count; ++i) {
            Label* label = Label::createWithTTF(textAt(i * kPerLabel), font, 48);
            label->setPosition(128, 8.0f + static_cast<float>(i % 20) * 12);
            side.holder->addChild(label);
            side.labels.push_back(label);
        }
        side.holder->setVisible(false);
        scene->addChild(side.holder);
        return side;
    };
    Side few = makeSide(100, cjk), many = makeSide(400, copy);
    const auto frames = [&](Side& side, int count) {
        side.holder->setVisible(true);
        for (int f = 0; f < count; ++f) {
            for (Label* label : side.labels) {
                label->setString(textAt(side.shown));
                side.shown += kPerLabel;
            }
            frame();
        }
        side.holder->setVisible(false);
    };
    // Twice round the cycle each: every glyph rendered once.
    frames(few, 2 * kIdeographs / (100 * kPerLabel));
    frames(many, 2 * kIdeographs / (400 * kPerLabel) + 1);
    // Tens of milliseconds a side: under 1 ms a frame for the 100 labels.
    constexpr int kFrames = 24;
    const PairedTimes times =
        medianThreadTimes(kCostRounds, [&] { frames(few, kFrames); }, [&] { frames(many, kFrames); });
    EXPECT_LT(times.first, kCostBoundWidening * times.second)
        << kFrames << " frames of 100 labels " << times.first * 1e3 << " ms, of 400 labels " << times.second * 1e3
        << " ms";
}

TEST_F(LabelCosts, AFontSizeOfOneShortLabelCostsUnder100KB)
{
    frame();
    constexpr int kSizes = 64;
    // The face opened once; each size then costs what it shows.
    Label* first = Label::createWithTTF("Ag 12", FontFreeType::kDefaultFontFile, 7);
    scene->addChild(first);
    frame();
    const int64_t before = residentBytes();
    for (int i = 0; i < kSizes; ++i) {
        Label* label = Label::createWithTTF("Ag 12", FontFreeType::kDefaultFontFile, 8.0f + static_cast<float>(i));
        label->setPosition(static_cast<float>(i % 8) * 32, static_cast<float>(i / 8) * 32);
        scene->addChild(label);
    }
    frame();
    frame();
    const int64_t perSize = (residentBytes() - before) / kSizes;
    EXPECT_LT(perSize, 100 * 1024 + kQuarantineBytes / kSizes) << perSize / 1024 << " KB a size";
}

TEST_F(LabelCosts, HugeLettersCostWhatTheLabelShowsAndAreGivenBackWhenItGoes)
{
    // A 300 px label shown 1,500 distinct letters, 20 a frame.
    std::vector<unsigned long> points;
    for (unsigned long cp = 0x100; cp <= 0x24F; ++cp)
        points.push_back(cp);
    for (unsigned long cp = 0x400; cp <= 0x4FF; ++cp)
        points.push_back(cp);
    for (unsigned long cp = 0x1E00; cp <= 0x1EFF; ++cp)
        points.push_back(cp);
    for (unsigned long cp = 0x2200; cp <= 0x22FF; ++cp)
        points.push_back(cp);
    auto utf8 = [](unsigned long cp) {
        std::string s;
        if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
        } else {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        s += static_cast<char>(0x80 | (cp & 0x3F));
        return s;
    };
    Label* label = Label::createWithTTF("start", FontFreeType::kDefaultFontFile, 300);
    label->retain();
    scene->addChild(label);
    frame();
    const int64_t before = residentBytes();
    PeakGrowth peak;
    size_t shown = 0;
    for (int f = 0; f < 75; ++f) {
        std::string text;
        for (int k = 0; k < 20; ++k)
            text += utf8(points[shown++ % points.size()]);
        label->setString(text);
        frame();
    }
    const int64_t whileShown = peak.bytes();
    label->removeFromParent();
    label->release();
    // The font goes at the frame's end; what it freed is back with the
    // system within 122 more (docs/performance.md, "Giving memory back").
    for (unsigned f = 0; f <= 122; ++f)
        frame();
    const int64_t after = residentBytes() - before;
    EXPECT_LT(whileShown, (int64_t(64) << 20) + kQuarantineBytes) << whileShown / (1 << 20) << " MB while shown";
    EXPECT_LT(after, (int64_t(16) << 20) + kQuarantineBytes) << after / (1 << 20) << " MB kept after it went";
}

} // namespace
