// The bitmap-font reader: .fnt files in their text form, parsed into a
// BMFontConfiguration (2d/Label.h) and cached per file.
#include "2d/Label.h"

#include <cstdlib>
#include <sstream>

#include "platform/FileUtils.h"

namespace cc {

namespace {

// key=value pairs of one .fnt line; quoted values lose their quotes.
std::unordered_map<std::string, std::string> fntPairs(const std::string& line)
{
    std::unordered_map<std::string, std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t eq = line.find('=', i);
        const size_t space = line.find(' ', i);
        if (eq == std::string::npos)
            break;
        if (space != std::string::npos && space < eq) {
            i = space + 1;
            continue;
        }
        const std::string key = line.substr(i, eq - i);
        size_t end;
        std::string value;
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            if (end == std::string::npos)
                end = line.size();
            value = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            end = line.find(' ', eq + 1);
            if (end == std::string::npos)
                end = line.size();
            value = line.substr(eq + 1, end - eq - 1);
        }
        out[key] = value;
        i = end;
    }
    return out;
}

int intOf(const std::unordered_map<std::string, std::string>& pairs, const char* key)
{
    auto found = pairs.find(key);
    return found == pairs.end() ? 0 : std::atoi(found->second.c_str());
}

std::unordered_map<std::string, std::shared_ptr<const BMFontConfiguration>>& bmFontCache()
{
    static std::unordered_map<std::string, std::shared_ptr<const BMFontConfiguration>> cache;
    return cache;
}

} // namespace

std::shared_ptr<const BMFontConfiguration> BMFontConfiguration::load(const std::string& fntFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = fntFile.empty() ? std::string() : files->fullPathForFilename(fntFile);
    if (path.empty()) {
        log("Label: cannot load bitmap font %s: no such file", fntFile.c_str());
        return nullptr;
    }
    auto& cache = bmFontCache();
    auto found = cache.find(path);
    if (found != cache.end())
        return found->second;
    const std::string text = files->getStringFromFile(path);
    auto config = std::make_shared<BMFontConfiguration>();
    bool common = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t space = line.find(' ');
        const std::string tag = line.substr(0, space);
        const auto pairs = fntPairs(space == std::string::npos ? std::string() : line.substr(space + 1));
        if (tag == "info") {
            config->fontSize = std::abs(intOf(pairs, "size"));
        } else if (tag == "common") {
            config->lineHeight = intOf(pairs, "lineHeight");
            config->base = intOf(pairs, "base");
            common = true;
        } else if (tag == "page") {
            auto file = pairs.find("file");
            if (file != pairs.end() && intOf(pairs, "id") == 0)
                config->atlasName = path.substr(0, path.find_last_of('/') + 1) + file->second;
        } else if (tag == "char") {
            Glyph glyph;
            glyph.rect = Rect(static_cast<float>(intOf(pairs, "x")), static_cast<float>(intOf(pairs, "y")),
                              static_cast<float>(intOf(pairs, "width")), static_cast<float>(intOf(pairs, "height")));
            glyph.xOffset = intOf(pairs, "xoffset");
            glyph.yOffset = intOf(pairs, "yoffset");
            glyph.xAdvance = intOf(pairs, "xadvance");
            config->glyphs[static_cast<unsigned long>(intOf(pairs, "id"))] = glyph;
        } else if (tag == "kerning") {
            config->kerning[{static_cast<unsigned long>(intOf(pairs, "first")),
                             static_cast<unsigned long>(intOf(pairs, "second"))}] = intOf(pairs, "amount");
        }
    }
    if (!common || config->lineHeight <= 0) {
        log("Label: cannot load bitmap font %s: no common line with a line height", fntFile.c_str());
        return nullptr;
    }
    cache.emplace(path, config);
    return config;
}

void BMFontConfiguration::purgeCache() { bmFontCache().clear(); }

} // namespace cc
