// What font files cost the process, on the real headless GL context, as the
// player pays it: resident memory with the heap's free pages handed back
// first, so that only what is kept counts. Ten font files whose labels
// change stay within the one glyph budget; one file under several spellings
// of its path costs what it costs once; a still label's pages live in their
// textures, with no copy beside them.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"
#include "renderer/GLStateCache.h"

#include "give_back_gate.h"
#include "heap_state.h"
#include "peak_memory.h"
#include "render_support.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// fonts-droid-fallback and fonts-dejavu-core (scripts/install-deps.sh).
const char* const kCjkFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char* const kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

constexpr int64_t kMiB = int64_t(1) << 20;

// What the process keeps: anonymous resident memory once the heap's free
// pages are back with the system. Library pages the kernel drops under
// memory pressure would otherwise count as memory given back.
int64_t keptBytes()
{
    glFinish(); // the driver's threads let go what finished draws used
    waitForGiveBacksUnderWay();
    giveFreePagesBackNow();
    return anonymousResidentBytes();
}

std::string utf8(unsigned long cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// count ideographs from the first, one text.
std::string ideographs(int first, int count, int perLine = 0)
{
    std::string text;
    for (int k = 0; k < count; ++k) {
        if (perLine > 0 && k > 0 && k % perLine == 0)
            text += '\n';
        text += utf8(0x4E00 + static_cast<unsigned long>(first + k));
    }
    return text;
}

class FontMemory : public RenderAt<256, 256> {
protected:
    void SetUp() override
    {
        RenderAt::SetUp();
        for (const char* font : {kCjkFont, kSerifFont})
            if (!fs::exists(font))
                GTEST_SKIP() << font << " is not installed (scripts/install-deps.sh installs it)";
        // Drawn small: the driver's threads fill few pixels.
        holder = Node::create();
        holder->setScale(0.1f);
        scene->addChild(holder);
        // Warm-up: the driver's first text drawn costs it some 20 MiB once;
        // what an earlier test let go is freed within a few frames.
        Label* first = show("Warm-up", FontFreeType::kDefaultFontFile, 20);
        frame();
        first->removeFromParent();
        for (int f = 0; f < 8; ++f)
            frame();
    }
    Label* show(const std::string& text, const std::string& font, float size)
    {
        Label* label = Label::createWithTTF(text, font, size);
        label->setPosition(128, 128);
        holder->addChild(label);
        return label;
    }

    Node* holder = nullptr;
};

// Ten copies of a CJK font (4 MB each), four labels each showing ten new
// ideographs of 64 px every frame, 1,600 of them a file: each file's glyphs
// take about 7 MiB of pages, 70 MiB together. The pages of all files stay
// within the one budget of 32 MiB (the page's figure), so the process keeps
// the files' bytes, 32 MiB of pages and a little more.
TEST_F(FontMemory, TenFontFilesWhoseLabelsChangeKeepTheFilesAndOneGlyphBudget)
{
    constexpr int kFiles = 10, kLabels = 4, kPerLabel = 10, kGlyphs = 1600;
    constexpr int64_t kBudget = 32 * kMiB, kRest = 24 * kMiB;
    TempFolder folder;
    std::vector<std::string> files;
    int64_t fileBytes = 0;
    for (int f = 0; f < kFiles; ++f) {
        files.push_back(folder.file("cjk" + std::to_string(f) + ".ttf"));
        fs::copy_file(kCjkFont, files.back());
        fileBytes += static_cast<int64_t>(fs::file_size(files.back()));
    }
    const int64_t before = keptBytes();
    std::vector<std::vector<Label*>> labels(kFiles);
    for (int f = 0; f < kFiles; ++f)
        for (int k = 0; k < kLabels; ++k)
            labels[static_cast<size_t>(f)].push_back(show(ideographs(k * kPerLabel, kPerLabel), files[f], 64));
    int shown = kLabels * kPerLabel;
    for (; shown < kGlyphs + kLabels * kPerLabel; shown += kLabels * kPerLabel) {
        for (const std::vector<Label*>& ofFile : labels)
            for (int k = 0; k < kLabels; ++k)
                ofFile[static_cast<size_t>(k)]->setString(ideographs((shown + k * kPerLabel) % kGlyphs, kPerLabel));
        frame();
    }
    frame();
    const int64_t kept = keptBytes() - before;
    EXPECT_LT(kept, fileBytes + kBudget + kRest + kQuarantineBytes)
        << "ten fonts keep " << kept / kMiB << " MiB; their files " << fileBytes / kMiB << " MiB";
}

// The glyphs of the same text in one font file at three sizes, the fonts
// taken as labels take them, under one spelling of its path, then under four
// more: two slashes, a dot, a folder out and back in, and a link. The file
// is one face and one atlas whatever names it: the four add at most a
// quarter of what the first cost (each once cost the file again and an atlas
// of its own). No frame runs meanwhile, so nothing else comes or goes.
TEST_F(FontMemory, FourMoreSpellingsOfOneFontFileCostLittleBesideTheFirst)
{
    TempFolder folder;
    folder.mkdirs("fonts/dir");
    const std::string file = folder.file("fonts/dir/serif.ttf");
    fs::copy_file(kSerifFont, file);
    fs::create_symlink(file, folder.file("link.ttf"));
    const std::vector<std::string> others = {
        folder.file("fonts/dir//serif.ttf"),
        folder.file("fonts/dir/./serif.ttf"),
        folder.file("fonts/../fonts/dir/serif.ttf"),
        folder.file("link.ttf"),
    };
    std::vector<unsigned long> points;
    for (unsigned long cp = 0x21; cp <= 0x7E; ++cp)
        points.push_back(cp);
    for (unsigned long cp = 0xC0; cp <= 0x17F; ++cp)
        points.push_back(cp);
    for (unsigned long cp = 0x410; cp <= 0x44F; ++cp)
        points.push_back(cp);
    std::vector<FontFreeType*> fonts;
    const auto showAll = [&](const std::string& name) {
        for (float size = 60; size <= 72; size += 6) {
            FontFreeType* font = FontFreeType::acquire(name, size);
            ASSERT_NE(font, nullptr) << name;
            fonts.push_back(font);
            for (unsigned long cp : points)
                EXPECT_NE(font->glyph(cp, 0, 0), nullptr) << name << " U+" << std::hex << cp;
        }
    };
    const int64_t start = keptBytes();
    showAll(file);
    const int64_t once = keptBytes();
    for (const std::string& other : others)
        showAll(other);
    const int64_t first = once - start, more = keptBytes() - once;
    for (FontFreeType* font : fonts)
        FontFreeType::release(font);
    frame();
    if (kQuarantineBytes > 0 && first <= 2 * kMiB)
        GTEST_SKIP() << "the sanitizer's allocator handed out memory earlier tests freed, already resident: "
                     << first / 1024 << " KB grew, too little to tell";
    EXPECT_GT(first, 2 * kMiB) << "the first spelling's glyphs cost " << first / 1024 << " KB";
    EXPECT_LT(more, first / 4 + kQuarantineBytes)
        << "one spelling " << first / 1024 << " KB, four more spellings of the same file " << more / 1024 << " KB";
}

// A still label of 1,600 CJK ideographs (64 px) drawn: the process keeps the
// font file and the pages' textures, about what the same textures cost when
// made with the bare GL call, and no copy of the pages beside them.
TEST_F(FontMemory, AStillLabelsPagesLiveInTheirTexturesAlone)
{
    const int64_t fileBytes = static_cast<int64_t>(fs::file_size(kCjkFont));
    const int64_t before = keptBytes();
    Label* label = show(ideographs(0, 1600, 40), kCjkFont, 64);
    for (int f = 0; f < 3; ++f)
        frame();
    const int64_t labelBytes = keptBytes() - before - fileBytes;

    // The peer: A8 textures of the atlas's page sizes, made with glTexImage2D.
    ASSERT_NE(label, nullptr);
    FontAtlas* atlas = FontFreeType::shared(kCjkFont, 64)->atlas();
    std::vector<GLuint> names;
    const int64_t bare = keptBytes();
    for (int page = 0; page < atlas->pageCount(); ++page) {
        if (atlas->pageWidth(page) <= 0)
            continue;
        const std::vector<unsigned char> zeros(
            static_cast<size_t>(atlas->pageWidth(page)) * static_cast<size_t>(atlas->pageHeight(page)), 0);
        GLuint name = 0;
        glGenTextures(1, &name);
        GL::bindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlas->pageWidth(page), atlas->pageHeight(page), 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, zeros.data());
        names.push_back(name);
    }
    glFinish();
    const int64_t textureBytes = keptBytes() - bare;
    for (GLuint name : names)
        GL::deleteTexture(name);

    if (kQuarantineBytes > 0 && textureBytes <= 4 * kMiB)
        GTEST_SKIP() << "the sanitizer's allocator handed out memory earlier tests freed, already resident: "
                     << textureBytes / 1024 << " KB grew for the pages' textures, too little to tell";
    ASSERT_GT(textureBytes, 4 * kMiB) << "pages too small to tell";
    // The face's tables, the layout and quads: 1.2 to 2.3 MiB here; a copy
    // of the pages would add as much as their textures.
    EXPECT_LT(labelBytes, textureBytes + 4 * kMiB + kQuarantineBytes)
        << "the label keeps " << labelBytes / 1024 << " KB beside its file; its pages' textures alone "
        << textureBytes / 1024 << " KB";
}

} // namespace
