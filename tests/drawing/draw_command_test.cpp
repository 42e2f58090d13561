// qwhost draw, through the built command, on the test bundle's drawn slider.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The test bundle that holds the drawn slider, the widget probe and the module that draws nothing.
const std::string kTestkit = std::string(QW_TEST_BUNDLE_DIR) + "/testkit.so";

class DrawCommand : public qwtest::CommandTest
{
protected:
    using Png = qwtest::Png;
    using Rgba = qwtest::Png::Rgba;
    // Lets the tests below call readPng unqualified.
    static Png readPng(const std::string& path) { return qwtest::readPng(path); }
};
} // namespace

// Colour FF804020 reads as alpha FF, red 80, green 40, blue 20, which is what the background pixel
// at (60,2) must show.
TEST_F(DrawCommand, DrawsTheModuleWithItsPinValues)
{
    const std::string png = file("slider.png");
    const Result r = qwhost({"draw", kTestkit, "QW_TestDrawn", "--size", "100x20", "--out", png, "--pin",
                             "Position=0.25", "--pin", "Colour=FF804020"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("# wrote " + png + ": 100x20 pixels"), std::string::npos) << r.out;
    const Png p = readPng(png);
    ASSERT_EQ(p.width, 100);
    ASSERT_EQ(p.height, 20);
    const Rgba background = p.at(60, 2);
    EXPECT_EQ(background.r, 0x80);
    EXPECT_EQ(background.g, 0x40);
    EXPECT_EQ(background.b, 0x20);
    EXPECT_EQ(background.a, 0xFF);
    // Position 0.25 of a 100-pixel width puts the knob at x 25.
    EXPECT_EQ(p.at(25, 8).g, 0xFF); // the knob
}

TEST_F(DrawCommand, PointerScriptDragsTheKnobBeforeDrawing)
{
    const std::string png = file("dragged.png");
    // Steps are split at ';' or a newline, spaces after ';' are dropped, and '#' starts a comment,
    // so the last step is echoed as "release 90,10".
    const Result r = qwhost({"draw", kTestkit, "QW_TestDrawn", "--size", "100x20", "--out", png, "--pointer",
                             "move 10,10; press 30,10;move 90,10 fine\nrelease 90,10 # done"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each echoed step is followed by a tab and a number; a press at x 30 of 100 sends 0.3,
    // printed to nine digits as 0.300000012, and x 90 sends 0.899999976.
    const std::string expected =
        "move 10,10\t-1\n"
        "press 30,10\t0\n"
        "\tsent Position = 0.300000012\n"
        "move 90,10 fine\t0\n"
        "\tsent Position = 0.899999976\n"
        "release 90,10\t0\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    const Png p = readPng(png);
    EXPECT_EQ(p.at(90, 8).g, 0xFF);
    // After the drag the knob no longer covers x 50, so the background green 0x60 shows there.
    EXPECT_EQ(p.at(50, 8).g, 0x60); // the default background where the knob was
}

TEST_F(DrawCommand, ScriptFromAFile)
{
    const std::string script = file("steps.txt"), png = file("f.png");
    // Moving to x -20, left of the 40-pixel width, sends Position 0, so a point past the left edge
    // yields the lowest value.
    std::ofstream(script) << "# drag to the left end\npress 50,5\nmove -20,5\nrelease -20,5\n";
    const Result r =
        qwhost({"draw", kTestkit, "QW_TestDrawn", "--size", "40x10", "--out", png, "--pointer-file", script});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\tsent Position = 0\n"), std::string::npos) << r.out;
}

TEST_F(DrawCommand, RefusalsNameWhatIsWrong)
{
    const std::string png = file("x.png");
    struct Case
    {
        std::vector<std::string> args;
        // Each case checks the code and also that standard error holds the says text.
        int code; // 2: the command line is at fault; 1: a file, bundle or module failed
        std::string says;
    };
    // Sizes are refused at 0 and at 20000 pixels wide, with the size quoted back.
    const std::vector<Case> cases = {
        {{"draw", kTestkit, "QW_TestDrawn", "--out", png}, 2, "--size is needed"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "100x20"}, 2, "--out needs a file name"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "0x20", "--out", png}, 2, "--size '0x20'"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "20000x20", "--out", png}, 2, "--size '20000x20'"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pin", "Nope=1"},
         2,
         "no pin named 'Nope'"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pin", "Position=abc"},
         2,
         "pin 'Position'"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pointer", "press 1,2; jump 3,4"},
         2,
         "pointer step 'jump 3,4'"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pointer", "press 1"},
         2,
         "pointer step 'press 1': the point is not X,Y"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pointer", "press nan,1"},
         2,
         "the point is not X,Y"},
        {{"draw", kTestkit, "QW_TestGuiProbe", "--size", "10x10", "--out", png}, 1, "does not draw"},
        {{"draw", kTestkit, "QW_NoSuchModule", "--size", "10x10", "--out", png}, 2, "QW_NoSuchModule"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", file("no/such/dir/x.png")}, 1, "cannot write"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pointer-file", file("none.txt")},
         1,
         "cannot open pointer script"},
        {{"draw", kTestkit, "QW_TestWidgets", "--size", "10x10", "--out", png, "--answer", "choose two"},
         2,
         "--answer 'choose two' is not"},
        {{"draw", kTestkit, "QW_TestWidgets", "--size", "10x10", "--out", png, "--answer", "shrug"},
         2,
         "--answer 'shrug' is not"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "10x10", "--out", png, "--pointer", "wait -5"},
         2,
         "pointer step 'wait -5': the time is not milliseconds"},
    };
    for (const auto& c : cases)
    {
        const Result r = qwhost(c.args);
        EXPECT_EQ(r.code, c.code) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // No refusal, including those after the module loaded, leaves the output file behind.
    EXPECT_FALSE(fs::exists(png));
}

// Real time passes between pointer steps where the script says.
TEST_F(DrawCommand, WaitLetsRealTimePass)
{
    // wait takes milliseconds; the output tells how many timer ticks passed during the wait, here
    // 0.
    const Result r = qwhost({"draw", kTestkit, "QW_TestDrawn", "--size", "40x20", "--out", file("w.png"), "--pointer",
                             "press 5,5; wait 30; release 5,5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("wait 30\t0 timer tick(s)"), std::string::npos) << r.out;
}

// The user's answers to the widgets a module opens come from the command line,
// in the order the widgets open.
TEST_F(DrawCommand, AnswersTheWidgetsTheModuleOpens)
{
    const std::string png = file("widgets.png");
    const Result r =
        qwhost({"draw", kTestkit, "QW_TestWidgets", "--size", "40x20", "--out", png, "--pin", "Items=One=1,Two=2",
                "--pointer", "press 5,5; release 5,5; press 6,6", "--answer", "choose 2", "--answer", "cancel"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto first = r.out.find("sent Choice = 2");
    EXPECT_NE(first, std::string::npos) << r.out;
    // The search starts at the first match, so the cancel must come after the choice.
    EXPECT_NE(r.out.find("sent Result = -1\n", first), std::string::npos) << "the second menu was cancelled\n" << r.out;
    EXPECT_EQ(r.out.find("left open"), std::string::npos) << r.out;

    // No answer left: the menu stays open, and the command says so.
    const Result open = qwhost({"draw", kTestkit, "QW_TestWidgets", "--size", "40x20", "--out", png, "--pin",
                                "Items=One=1", "--pointer", "press 5,5"});
    ASSERT_EQ(open.code, 0) << open.err;
    // A widget left without an answer is reported but still exits with code 0.
    EXPECT_NE(open.out.find("# 1 widget(s) left open without an answer"), std::string::npos) << open.out;
}

TEST_F(DrawCommand, HelpAndUsage)
{
    // draw --help lists the pointer script steps; the top-level --help names the draw form.
    const Result help = qwhost({"draw", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("press X,Y"), std::string::npos);
    const Result usage = qwhost({"--help"});
    EXPECT_NE(usage.out.find("qwhost draw BUNDLE ID"), std::string::npos);
}
