// The sample game run as a person runs it: build/bin/dorvane on
// samples/hello, headless. It must end by itself, say where it saved the
// picture of its last frame, and the picture must have the frame's size and
// show the scene's sprites where samples/hello/src/game/scene.lua puts them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/Image.h"

namespace {

const std::string kProgram = DORVANE_BINARY_DIR "/bin/dorvane";
const std::string kSample = DORVANE_SOURCE_DIR "/samples/hello";
const std::string kSavedPrefix = "[LUA-print] hello: saved the frame to ";

// The program's output; *status is its exit code (124 when the time limit
// stopped it).
std::string run(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string lineAfter(const std::string& output, const std::string& prefix)
{
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + prefix.size();
    return output.substr(start, output.find('\n', start) - start);
}

struct Rgb {
    int r, g, b;
};

// The pixel at x, y with y up from the bottom, as the scene places nodes.
Rgb pixelAt(cc::Image& image, int x, int y)
{
    const int bytes = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (static_cast<size_t>(image.getHeight() - 1 - y) * image.getWidth() + x) * bytes;
    return {p[0], p[1], p[2]};
}

std::string describe(const Rgb& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

TEST(Sample, RunsHeadlessEndsAndLeavesAPictureOfItsScene)
{
    int status = 0;
    const std::string output = run("timeout 120 " + kProgram + " -workdir " + kSample + " 2>&1", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[LUA-print] hello: done, ending the director"), std::string::npos) << output;
    EXPECT_EQ(output.find("script error"), std::string::npos) << output;
    // The progress lines show the crate falling.
    EXPECT_NE(output.find("[LUA-print] hello: frame "), std::string::npos) << output;

    const std::string path = lineAfter(output, kSavedPrefix);
    ASSERT_FALSE(path.empty()) << output;
    cc::Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << path;
    std::remove(path.c_str());
    // The frame of samples/hello/config.json.
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 640);

    // The clear colour is black; the scene covers it everywhere.
    struct Spot {
        const char* what;
        int x, y;
        bool (*looks)(const Rgb&);
    };
    const Spot spots[] = {
        {"sky", 480, 400, [](const Rgb& p) { return p.b > 200 && p.b > p.r + 40; }},
        {"grass", 480, 40, [](const Rgb& p) { return p.g > 120 && p.g > p.r + 40 && p.g > p.b + 40; }},
        {"sun", 870, 490, [](const Rgb& p) { return p.r > 200 && p.g > 170 && p.b < 120; }},
        // The crate came to rest on the floor (top at y 120) at x 640: 64 x 64.
        {"crate's wood", 640 - 20, 152, [](const Rgb& p) { return p.r > 150 && p.r > p.g && p.g > p.b && p.b < 100; }},
        // The flag's cloth: the frame stored turned in the sheet, upright on screen.
        {"flag's cloth", 860, 200, [](const Rgb& p) { return p.r > 180 && p.g < 80 && p.b < 100; }},
        {"beside the flag's cloth", 860, 140, [](const Rgb& p) { return p.b > 200; }},
        // The ball rolled and jumped to x 480.
        {"ball", 480 - 20, 152 + 10, [](const Rgb& p) { return p.r > 200 && p.b < 120; }},
    };
    for (const Spot& spot : spots) {
        const Rgb p = pixelAt(image, spot.x, spot.y);
        EXPECT_TRUE(p.r || p.g || p.b) << spot.what << " is the clear colour";
        EXPECT_TRUE(spot.looks(p)) << spot.what << " at " << spot.x << ", " << spot.y << " is " << describe(p);
    }
}

} // namespace
