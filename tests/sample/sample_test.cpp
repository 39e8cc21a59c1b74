// The sample game run as a person runs it: the built program (a copy of it,
// which saves the picture beside itself) on samples/hello, headless. It must end by itself, say where it saved the
// picture of its last frame, and the picture must have the frame's size and
// show the scene's sprites where samples/hello/src/game/scene.lua puts them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>

#include "program_copy.h"
#include "renderer/Image.h"

namespace {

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

struct Vec2i {
    int x = 0, y = 0;
    bool found = false;
};

// Where the sample says the sprite stands: "hello: the NAME stands at (X, Y)".
Vec2i standing(const std::string& output, const std::string& name)
{
    Vec2i at;
    const std::string line = lineAfter(output, "[LUA-print] hello: the " + name + " stands at ");
    at.found = std::sscanf(line.c_str(), "(%d, %d)", &at.x, &at.y) == 2;
    return at;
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
    const ProgramCopy program;
    int status = 0;
    const std::string output = run("timeout 120 " + program.path() + " -workdir " + kSample + " 2>&1", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[LUA-print] hello: done, ending the director"), std::string::npos) << output;
    EXPECT_EQ(output.find("script error"), std::string::npos) << output;
    // The progress lines show the crate falling.
    EXPECT_NE(output.find("[LUA-print] hello: frame "), std::string::npos) << output;

    const std::string path = lineAfter(output, kSavedPrefix);
    EXPECT_EQ(path, program.folder() + "/hello.png") << "saved in the writable path, the program's folder";
    cc::Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << path;
    // The frame of samples/hello/config.json.
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 640);

    // The clear colour is black; the scene covers it everywhere. The ball
    // and the crate are looked for where the sample says they stand (the
    // frames' lengths, and so the physics steps, vary with the machine's load).
    const Vec2i ball = standing(output, "ball"), crate = standing(output, "crate");
    ASSERT_TRUE(ball.found && crate.found) << output;
    const auto brown = [](const Rgb& p) { return p.r > 90 && p.r > p.g && p.g > p.b && p.b < 100; };
    struct Spot {
        const char* what;
        int x, y;
        std::function<bool(const Rgb&)> looks;
    };
    const Spot spots[] = {
        {"sky", 480, 400, [](const Rgb& p) { return p.b > 200 && p.b > p.r + 40; }},
        {"grass", 480, 40, [](const Rgb& p) { return p.g > 120 && p.g > p.r + 40 && p.g > p.b + 40; }},
        {"sun", 870, 490, [](const Rgb& p) { return p.r > 200 && p.g > 170 && p.b < 120; }},
        // The button, 192 x 64 around (480, 510): deep blue below its title.
        {"button", 398, 490, [](const Rgb& p) { return p.r < 70 && p.b > 150; }},
        // The crate is 64 x 64 around where it stands.
        {"crate", crate.x - 16, crate.y, brown},
        {"crate", crate.x + 16, crate.y + 8, brown},
        // The flag's cloth: the frame stored turned in the sheet, upright on screen.
        {"flag's cloth", 860, 200, [](const Rgb& p) { return p.r > 180 && p.g < 80 && p.b < 100; }},
        {"beside the flag's cloth", 860, 140, [](const Rgb& p) { return p.b > 200; }},
        // The ball is a disc of radius 32, yellow to orange with a red stripe,
        // tinted pink.
        {"ball", ball.x - 16, ball.y + 10, [](const Rgb& p) { return p.r > 150 && p.b < 120; }},
    };
    for (const Spot& spot : spots) {
        // A sprite that left the frame is a failure, not a read outside the picture.
        const bool inside = spot.x >= 0 && spot.y >= 0 && spot.x < image.getWidth() && spot.y < image.getHeight();
        EXPECT_TRUE(inside) << spot.what << " at " << spot.x << ", " << spot.y << " is outside the frame";
        if (!inside)
            continue;
        const Rgb p = pixelAt(image, spot.x, spot.y);
        EXPECT_TRUE(p.r || p.g || p.b) << spot.what << " is the clear colour";
        EXPECT_TRUE(spot.looks(p)) << spot.what << " at " << spot.x << ", " << spot.y << " is " << describe(p);
    }
}

} // namespace
