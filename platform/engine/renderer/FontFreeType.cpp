#include "renderer/FontFreeType.h"

#include "base/HeapPolicy.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/Ref.h"
#include "base/Utf8.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"

namespace cc {

namespace {

FT_Face faceOf(void* face) { return static_cast<FT_Face>(face); }

// FreeType's own words for its error codes.
struct Reason {
    int code;
    const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const Reason kReasons[] =
#include FT_ERRORS_H

const char* reasonOf(FT_Error error)
{
    if (const char* said = FT_Error_String(error))
        return said;
    for (const Reason& reason : kReasons)
        if (reason.text && reason.code == error)
            return reason.text;
    return "unknown error";
}

// The program's FreeType library, made on first use.
FT_Library library()
{
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return shared;
}

// Font files opened once, keyed by what the file is (its device and inode)
// and which contents it holds (its size and modification time), so every
// spelling of its path and every link to it share one face and one atlas,
// while a file made later that the file system gives a freed inode, or a
// file written over, is read as itself. The face reads from bytes it owns:
// a label showing it keeps drawing what was read.
using FileId = FileIdentity;

std::string fileIdText(const FileId& id)
{
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modified.tv_sec) + "." + std::to_string(id.modified.tv_nsec);
}

struct FileIdHash {
    size_t operator()(const FileId& id) const
    {
        uint64_t h = static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(id.device);
        h = (h ^ static_cast<uint64_t>(id.size)) * 0x9E3779B97F4A7C15ull;
        return std::hash<uint64_t>()(h ^ static_cast<uint64_t>(id.modified.tv_sec) * 1000000000 ^
                                     static_cast<uint64_t>(id.modified.tv_nsec));
    }
};

struct FaceFile {
    FileId id;
    FT_Face face = nullptr;     // its generic.data names this entry
    std::vector<FT_Byte> bytes; // the whole file, read once
    int users = 0;
    RefPtr<FontAtlas> atlas; // of all its sizes, made on first need
};

std::unordered_map<FileId, FaceFile, FileIdHash>& faceFiles()
{
    static auto* files = new std::unordered_map<FileId, FaceFile, FileIdHash>();
    return *files;
}

FaceFile& fileOf(void* face) { return *static_cast<FaceFile*>(faceOf(face)->generic.data); }

// The whole regular file at path, read in one go, and what file it is;
// false when it cannot be read.
bool readFontFile(const std::string& path, std::vector<FT_Byte>* bytes, FileId* id)
{
    const int fd = openPlannedFile(path); // where an update under way leaves it
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        *id = FileId(st);
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // A file cut short while it is read is what it holds now.
        bytes->resize(got);
    }
    ::close(fd);
    return regular;
}

FT_Face openFace(const std::string& path, FT_Error* error)
{
    *error = 0;
    auto& files = faceFiles();
    FileId seen;
    auto found = plannedFileIdentity(path, seen) ? files.find(seen) : files.end();
    std::vector<FT_Byte> bytes;
    FileId id;
    if (found == files.end()) {
        if (!library()) {
            *error = FT_Err_Invalid_Library_Handle;
            return nullptr;
        }
        if (!readFontFile(path, &bytes, &id)) {
            *error = FT_Err_Cannot_Open_Resource;
            return nullptr;
        }
        found = files.find(id); // the path named another file a moment ago
    }
    if (found == files.end()) {
        if (bytes.empty()) {
            *error = FT_Err_Unknown_File_Format;
            return nullptr;
        }
        FT_Face face = nullptr;
        *error = FT_New_Memory_Face(library(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
        // Bytes too short for any format FreeType tried: it says the same of
        // such a file opened by its path.
        if (*error == FT_Err_Invalid_Stream_Operation)
            *error = FT_Err_Unknown_File_Format;
        if (*error != 0)
            return nullptr;
        found = files.emplace(id, FaceFile()).first;
        FaceFile& file = found->second;
        file.id = id;
        file.face = face;
        file.bytes = std::move(bytes); // the same buffer: a vector's move keeps it
        face->generic.data = &file;    // map entries stay where they are
    }
    ++found->second.users;
    return found->second.face;
}

void closeFace(void* face)
{
    FaceFile& file = fileOf(face);
    if (--file.users > 0)
        return;
    const FileId id = file.id;
    FT_Done_Face(file.face);
    faceFiles().erase(id);
}

// A size of the face for this font, made current.
FT_Size newSize(FT_Face face, unsigned int pixels)
{
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0)
        return nullptr;
    FT_Activate_Size(size);
    FT_Set_Pixel_Sizes(face, 0, pixels);
    return size;
}

} // namespace

std::vector<unsigned long> FontFreeType::codePoints(const std::string& text)
{
    std::vector<unsigned long> out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        if (utf8::next(text.data(), text.size(), i, cp) != utf8::Step::Character)
            cp = utf8::kReplacement;
        out.push_back(cp);
    }
    return out;
}
namespace {
constexpr const char* kDefaultFontFileName = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
} // namespace
const char* const FontFreeType::kDefaultFontFile = kDefaultFontFileName;
const char* const FontFreeType::kFallbackFontFiles[kFallbackCount] = {
    kDefaultFontFileName,
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/alee/Guseul.ttf",
};

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize)
{
    if (!(fontSize >= 1.0f) || fontSize > 4096.0f)
        return nullptr;
    auto* font = new FontFreeType();
    font->_pixelSize = static_cast<unsigned int>(std::lround(fontSize));
    const std::string path = fontName.empty() ? "" : FileUtils::getInstance()->fullPathForFilename(fontName);
    FT_Error error = 0;
    FT_Face face = path.empty() ? nullptr : openFace(path, &error);
    if (face) {
        font->_paths[0] = path;
    } else {
        if (error != 0) {
            static auto* logged = new std::unordered_map<std::string, bool>();
            if (logged->emplace(path, true).second)
                log("FontFreeType: cannot load font %s: %s; the default face draws it", path.c_str(),
                    reasonOf(error));
        }
        face = openFace(kDefaultFontFile, &error);
        if (!face) {
            delete font;
            return nullptr;
        }
        font->_paths[0] = kDefaultFontFile;
    }
    font->_faces[0] = face;
    font->_tried[0] = true;
    FT_Size size = newSize(face, font->_pixelSize);
    font->_sizes[0] = size;
    if (!size) {
        delete font;
        return nullptr;
    }
    font->_lineHeight = static_cast<int>(size->metrics.height >> 6);
    font->_ascender = static_cast<int>(size->metrics.ascender >> 6);
    return font;
}

FontFreeType::~FontFreeType()
{
    for (int i = 0; i <= kFallbackCount; ++i) {
        if (_sizes[i])
            FT_Done_Size(static_cast<FT_Size>(_sizes[i]));
        if (_faces[i])
            closeFace(_faces[i]);
    }
}

FontAtlas* FontFreeType::atlas() const
{
    if (!_atlas) {
        FaceFile& file = fileOf(_faces[0]);
        if (!file.atlas) {
            file.atlas = new FontAtlas();
            file.atlas->release(); // the RefPtr holds it
        }
        _atlas = file.atlas;
    }
    return _atlas;
}

void* FontFreeType::use(int index) const
{
    // A fallback that is the font's own file adds nothing.
    if (!_tried[index]) {
        _tried[index] = true;
        FT_Error error = 0;
        FT_Face face = _paths[0] == kFallbackFontFiles[index - 1] ? nullptr
                                                                  : openFace(kFallbackFontFiles[index - 1], &error);
        if (face) {
            _paths[index] = kFallbackFontFiles[index - 1];
            _faces[index] = face;
            _sizes[index] = newSize(face, _pixelSize);
        }
    }
    if (!_sizes[index])
        return nullptr;
    FT_Activate_Size(static_cast<FT_Size>(_sizes[index]));
    return _faces[index];
}

std::vector<std::string> FontFreeType::lines(const std::string& text) const
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::vector<std::string> FontFreeType::wrappedLines(const std::string& text, int maxWidth) const
{
    std::vector<std::string> out;
    for (const std::string& line : lines(text)) {
        if (maxWidth <= 0 || lineWidth(line) <= maxWidth) {
            out.push_back(line);
            continue;
        }
        std::string current;
        for (size_t pos = 0;;) {
            const size_t space = line.find(' ', pos);
            const std::string word = line.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            const std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() && lineWidth(candidate) > maxWidth) {
                out.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        out.push_back(current);
    }
    return out;
}

namespace {

// Hangul jamo, compatibility jamo, the jamo extensions, the syllables and
// the half-width forms.
bool isHangul(unsigned long cp)
{
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xA960 && cp <= 0xA97F) ||
           (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xFFA0 && cp <= 0xFFDC);
}

// Control characters (tab, carriage return, the C0 codes and DEL) take no
// glyph from another face: their advance and drawing stay the font's own.
bool isControl(unsigned long cp) { return cp < 0x20 || cp == 0x7F; }

} // namespace

int FontFreeType::faceFor(unsigned long codePoint) const
{
    if (isControl(codePoint) || FT_Get_Char_Index(faceOf(_faces[0]), codePoint) != 0)
        return 0;
    // The default face first, then the CJK faces (for Hangul the last first).
    const bool hangul = isHangul(codePoint);
    for (int i = 0; i < kFallbackCount; ++i) {
        const int index = i == 0 || !hangul ? 1 + i : kFallbackCount + 1 - i;
        void* face = use(index);
        if (face && FT_Get_Char_Index(faceOf(face), codePoint) != 0)
            return index;
    }
    return 0;
}

bool FontFreeType::hasGlyph(unsigned long codePoint) const
{
    return FT_Get_Char_Index(faceOf(_faces[faceFor(codePoint)]), codePoint) != 0;
}

long FontFreeType::advance(unsigned long codePoint) const
{
    auto found = _advances.find(codePoint);
    if (found != _advances.end())
        return found->second;
    FT_Face face = faceOf(use(faceFor(codePoint)));
    const long value = FT_Load_Char(face, codePoint, FT_LOAD_DEFAULT) == 0 ? face->glyph->advance.x : 0;
    _advances.emplace(codePoint, value);
    return value;
}

int FontFreeType::lineWidth(const std::string& line) const
{
    long total = 0;
    for (unsigned long cp : codePoints(line))
        total += advance(cp);
    return static_cast<int>((total + 63) >> 6);
}

namespace {

std::unordered_map<std::string, FontFreeType*>& sharedFonts()
{
    static auto* fonts = new std::unordered_map<std::string, FontFreeType*>();
    return *fonts;
}

// Frees the unused shared fonts when the frame's pool lets it go.
class UnusedFontsPurge : public Ref {
public:
    ~UnusedFontsPurge() override
    {
        pending() = false;
        FontFreeType::purgeUnused();
    }
    static bool& pending()
    {
        static bool scheduled = false;
        return scheduled;
    }
    static void schedule()
    {
        if (pending())
            return;
        pending() = true;
        (new UnusedFontsPurge())->autorelease();
    }
};

// A font file by what it is, so every spelling of its path shares one font
// of a size; any other name by itself.
std::string sharedKey(const std::string& fontName, float fontSize)
{
    const std::string size = "\n" + std::to_string(std::lround(fontSize));
    const std::string path = fontName.empty() ? "" : FileUtils::getInstance()->fullPathForFilename(fontName);
    FileId id;
    if (!path.empty() && plannedFileIdentity(path, id))
        return "\n" + fileIdText(id) + size;
    return fontName + size;
}

} // namespace

FontFreeType* FontFreeType::shared(const std::string& fontName, float fontSize)
{
    if (!(fontSize >= 1.0f) || fontSize > 4096.0f)
        return nullptr;
    auto& fonts = sharedFonts();
    const std::string key = sharedKey(fontName, fontSize);
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;
    FontFreeType* font = create(fontName, fontSize);
    if (font) {
        fonts.emplace(key, font);
        UnusedFontsPurge::schedule();
    }
    return font;
}

FontFreeType* FontFreeType::acquire(const std::string& fontName, float fontSize)
{
    FontFreeType* font = shared(fontName, fontSize);
    if (font)
        ++font->_users;
    return font;
}

void FontFreeType::release(FontFreeType* font)
{
    if (font && --font->_users <= 0)
        UnusedFontsPurge::schedule();
}

void FontFreeType::purgeUnused()
{
    auto& fonts = sharedFonts();
    bool freed = false;
    for (auto it = fonts.begin(); it != fonts.end();) {
        if (it->second->_users > 0) {
            ++it;
            continue;
        }
        delete it->second;
        it = fonts.erase(it);
        freed = true;
    }
    if (freed)
        giveBackFreedHeap(0); // within kGiveBackFrames, whatever they held
}

size_t FontFreeType::sharedCount() { return sharedFonts().size(); }
size_t FontFreeType::openFileCount() { return faceFiles().size(); }

Size FontFreeType::measure(const std::string& text) const
{
    int width = 0;
    const std::vector<std::string> all = lines(text);
    for (const std::string& line : all)
        width = std::max(width, lineWidth(line));
    return Size(static_cast<float>(width), static_cast<float>(_lineHeight * static_cast<int>(all.size())));
}

std::vector<unsigned char> FontFreeType::render(const std::string& text, int width, int height,
                                                TextHAlignment hAlign, TextVAlignment vAlign,
                                                Size* renderedSize, bool wrap) const
{
    const Size measured = measure(text);
    if (width <= 0)
        width = static_cast<int>(measured.width);
    if (height <= 0)
        height = static_cast<int>(measured.height);
    width = std::min(width, 8192);
    height = std::min(height, 8192);
    if (renderedSize)
        *renderedSize = Size(static_cast<float>(width), static_cast<float>(height));
    std::vector<unsigned char> bitmap(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const std::vector<std::string> all = wrap ? wrappedLines(text, width) : lines(text);
    const int textHeight = _lineHeight * static_cast<int>(all.size());
    int top = vAlign == TextVAlignment::TOP ? 0
              : vAlign == TextVAlignment::CENTER ? (height - textHeight) / 2
                                                 : height - textHeight;
    for (const std::string& line : all) {
        const int w = lineWidth(line);
        int penX = hAlign == TextHAlignment::LEFT ? 0 : hAlign == TextHAlignment::CENTER ? (width - w) / 2 : width - w;
        const int baseline = top + _ascender;
        for (unsigned long cp : codePoints(line)) {
            FT_Face face = faceOf(use(faceFor(cp)));
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned int row = 0; row < g->bitmap.rows; ++row) {
                const int y = baseline - g->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= height)
                    continue;
                for (unsigned int col = 0; col < g->bitmap.width; ++col) {
                    const int x = penX + g->bitmap_left + static_cast<int>(col);
                    if (x < 0 || x >= width)
                        continue;
                    unsigned char& out = bitmap[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                    out = std::max(out, g->bitmap.buffer[row * static_cast<unsigned int>(g->bitmap.pitch) + col]);
                }
            }
            penX += static_cast<int>(g->advance.x >> 6);
        }
        top += _lineHeight;
    }
    return bitmap;
}

FontAtlas::Slot* FontFreeType::glyph(unsigned long codePoint, float slant, int embolden) const
{
    embolden = std::clamp(embolden, 0, 8);
    uint32_t slantBits = 0;
    std::memcpy(&slantBits, &slant, sizeof slantBits);
    // The code point (21 bits), the embolden (4), the pixel size (13) and
    // the slant's upper 16 bits (its sign, exponent and 7 bits more): the
    // sizes of a face share its atlas.
    const uint64_t key = (static_cast<uint64_t>(codePoint) & 0x1FFFFF) | static_cast<uint64_t>(embolden) << 21 |
                         static_cast<uint64_t>(_pixelSize & 0x1FFF) << 25 | static_cast<uint64_t>(slantBits >> 16) << 38;
    FontAtlas* store = atlas();
    if (FontAtlas::Slot* found = store->find(key))
        return found;
    FT_Face face = faceOf(use(faceFor(codePoint)));
    // A shear about the baseline: x grows by slant times the height.
    FT_Matrix shear = {0x10000, static_cast<FT_Fixed>(std::lround(slant * 65536.0f)), 0, 0x10000};
    if (slant != 0.0f)
        FT_Set_Transform(face, &shear, nullptr);
    const bool loaded = FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0;
    if (slant != 0.0f)
        FT_Set_Transform(face, nullptr, nullptr);
    if (!loaded)
        return store->add(key, nullptr, 0, 0, 0, 0);
    const FT_GlyphSlot g = face->glyph;
    const int high = static_cast<int>(g->bitmap.rows), source = static_cast<int>(g->bitmap.width);
    const int wide = source > 0 ? source + embolden : 0;
    std::vector<unsigned char> coverage(static_cast<size_t>(wide) * static_cast<size_t>(high), 0);
    for (int row = 0; row < high; ++row) {
        const unsigned char* in = g->bitmap.buffer + static_cast<ptrdiff_t>(row) * g->bitmap.pitch;
        unsigned char* out = coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(wide);
        for (int x = 0; x < wide; ++x)
            for (int k = 0; k <= embolden; ++k)
                if (x - k >= 0 && x - k < source)
                    out[x] = std::max(out[x], in[x - k]);
    }
    return store->add(key, coverage.data(), wide, high, g->bitmap_left, g->bitmap_top);
}

void FontFreeType::underline(int* below, int* thickness) const
{
    FT_Face face = faceOf(use(0));
    const FT_Fixed scale = face->size->metrics.y_scale;
    const long position = FT_MulFix(face->underline_position, scale);
    const long width = FT_MulFix(face->underline_thickness, scale);
    // 26.6 fixed point to pixels; the position is negative below the baseline.
    if (below)
        *below = static_cast<int>(std::lround(static_cast<double>(-position) / 64.0));
    if (thickness)
        *thickness = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) / 64.0)));
}

} // namespace cc
