// qwhost draw of the skinned test module on the test skin.
#include "skin_rig.h"

#include <array>

#include <cairo.h>
#include <gtest/gtest.h>

namespace
{
// Path of the built test bundle; every qwhost call in this file draws its QW_TestSkin module from
// it.
const std::string kTestkit = std::string(QW_TEST_BUNDLE_DIR) + "/testkit.so";

class DrawSkin : public qwtest::CommandTest
{
protected:
    // Straight-alpha bytes of a PNG pixel: red, green, blue, alpha.
    std::array<int, 4> pixel(const std::string& png, int x, int y)
    {
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        // A file cairo cannot read gives all four values as -1, so any expected pixel comparison
        // fails instead of reading image data.
        std::array<int, 4> out{-1, -1, -1, -1};
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        {
            // Rows start `stride` bytes apart, and the stride may exceed four bytes times the
            // width, so the row offset uses the stride.
            const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
            const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
            // The 32-bit ARGB word is read in native order: alpha is the top byte, then red, green
            // and blue.
            out = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
        }
        // cairo returns an error surface rather than null when loading fails, so the destroy runs
        // on both paths.
        cairo_surface_destroy(s);
        return out;
    }
};
} // namespace

TEST_F(DrawSkin, KnobStripAtHalfShowsFrame32)
{
    const std::string png = file("knob.png");
    // The draw runs once with --skin naming the fixture folder and once without it; both must pass
    // the same pixel checks.
    for (bool named : {true, false})
    {
        std::vector<std::string> args = {"draw", kTestkit, "QW_TestSkin",        "--size", "32x32",       "--out",
                                         png,    "--pin",  "File name=knob.png", "--pin",  "Position=0.5"};
        if (named)
            args.insert(args.end(), {"--skin", skintest::fixture()});
        const Result r = qwhost(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("measures 32x32"), std::string::npos) << r.out;
        // Frame k's disc is RGB (4k, 0x60, 252 - 4k); outside it is clear.
        EXPECT_EQ(pixel(png, 16, 16), (std::array<int, 4>{128, 0x60, 124, 255}));
        EXPECT_EQ(pixel(png, 20, 20), (std::array<int, 4>{128, 0x60, 124, 255}));
        EXPECT_EQ(pixel(png, 0, 0)[3], 0);
        EXPECT_EQ(pixel(png, 31, 31)[3], 0);
    }
}

TEST_F(DrawSkin, OtherFolderOrNone)
{
    const std::string png = file("x.png");
    // A --skin path that does not exist fails the command with exit code 1, not a usage error.
    const Result missing = qwhost({"draw", kTestkit, "QW_TestSkin", "--size", "32x32", "--out", png, "--skin",
                                   file("no such folder"), "--pin", "File name=knob.png"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("--skin '" + file("no such folder") + "' is not a folder"), std::string::npos)
        << missing.err;
    const Result twice = qwhost({"draw", kTestkit, "QW_TestSkin", "--size", "32x32", "--out", png, "--skin",
                                 skintest::fixture(), "--skin", skintest::fixture()});
    EXPECT_EQ(twice.code, 2); // a usage error
    EXPECT_NE(twice.err.find("--skin is given twice"), std::string::npos) << twice.err;

    // A folder without the image: the placeholder, and qwhost says what is missing.
    const Result empty = qwhost({"draw", kTestkit, "QW_TestSkin", "--size", "32x32", "--out", png, "--skin",
                                 dir_.string(), "--pin", "File name=knob.png"});
    ASSERT_EQ(empty.code, 1) << empty.err;
    EXPECT_NE(empty.err.find("image 'knob.png' not found"), std::string::npos) << empty.err;
    // The pixel checks read the file at `png`, so a readable image must be there after this
    // failing draw: opaque white at (6, 8), a darker red value at (1, 2), and clear at (20, 20).
    EXPECT_EQ(pixel(png, 6, 8), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_LT(pixel(png, 1, 2)[0], 200); // the "X"
    EXPECT_EQ(pixel(png, 20, 20)[3], 0);
}
