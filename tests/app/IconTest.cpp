// The game's icon: drawn alike at every size, and written by horde-icon as a whole PNG or not at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Icon.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Checks the icon from two sides. The pixels app::DrawIcon returns in memory are sampled at
// fractional positions and compared between sizes, and the icon command is run through a shell and
// judged by its exit status and by the files it leaves in a temporary folder.
struct Pixel {
    int r, g, b, a;
};

// Positions are fractions of the side, so one test point serves every size. They must stay below
// 1: 0.99 at size 16 truncates to 15, the last pixel, while 1.0 would give 16 and index past the
// row.
Pixel At(const std::vector<std::uint8_t>& rgba, int size, double fx, double fy) {
    const int x = static_cast<int>(fx * size), y = static_cast<int>(fy * size);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(Icon, ATileWithTransparentCornersAndTheSightInTheMiddle) {
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> icon = app::DrawIcon(size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.99, 0.0}, {0.0, 0.99}, {0.99, 0.99}})
            EXPECT_EQ(At(icon, size, x, y).a, 0) << x << "," << y;
        // The sight's red dot on the front figure's head, the crimson sky above it.
        const Pixel dot = At(icon, size, 0.5, 0.6);
        EXPECT_EQ(dot.a, 255);
        EXPECT_GT(dot.r, 200);
        EXPECT_LT(dot.g, 120);
        const Pixel sky = At(icon, size, 0.3, 0.2);
        EXPECT_EQ(sky.a, 255);
        EXPECT_GT(sky.r, sky.g + 60);
    }
}

// A small icon is the large one seen from afar, not another picture.
TEST(Icon, SmallSizesMatchTheLargeOneScaledDown) {
    const int small = 64, factor = 8, large = small * factor;
    const std::vector<std::uint8_t> a = app::DrawIcon(small), b = app::DrawIcon(large);
    double difference = 0;
    for (int y = 0; y < small; ++y)
        for (int x = 0; x < small; ++x)
            for (int c = 0; c < 4; ++c) {
                // Each small pixel stands for an 8 by 8 block of the large icon, so the block's
                // mean is what it should be close to.
                double mean = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        mean += b[((static_cast<std::size_t>(y) * factor + dy) * large + x * factor + dx) * 4 + c];
                difference += std::abs(mean / (factor * factor) - a[(static_cast<std::size_t>(y) * small + x) * 4 + c]);
            }
    EXPECT_LT(difference / (small * small * 4), 6.0) << "mean difference per channel, of 255";
}

// Gives the command's exit status, or -1 if it did not exit normally, which matches none of the
// expected statuses.
int Status(const std::string& command) {
    const int raw = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits; 00 00
    // 00 20 reads as 32.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

TEST(Icon, TheCommandWritesAPngOfTheSizeAskedOrNothing) {
    test::TempDir dir("icon");
    const std::string exe = HORDE_ICON_EXECUTABLE;
    const fs::path png = dir / "horde.png";
    ASSERT_EQ(Status(exe + " 32 " + png.string()), 0);
    const std::string bytes = Read(png);
    // Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make 24 bytes, so every read
    // below stays in range.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(bytes, 16), 32u);
    EXPECT_EQ(BigEndian(bytes, 20), 32u);

    for (const char* bad : {"15", "1025", "0", "-32", "32px", "", "3.5"}) {
        SCOPED_TRACE(bad);
        // The quotes keep the empty size as an argument; without them the shell would drop it and
        // the path would move into its place.
        EXPECT_EQ(Status(exe + " '" + bad + "' " + (dir / "bad.png").string()), 2);
    }
    EXPECT_EQ(Status(exe + " 32"), 2) << "no file named";
    // Status 2 marks refused arguments; 1 marks a good request whose file could not be written.
    EXPECT_EQ(Status(exe + " 32 " + (dir / "missing/horde.png").string()), 1);
    // A failed write leaves nothing behind, no temporary beside the icon already there.
    EXPECT_EQ(Status(exe + " 64 " + dir.Path().string()), 1) << "a folder is no file";
    // The listing covers the whole folder, so a bad.png left by a refused size would fail here
    // too.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"horde.png"});
}

}  // namespace
