// What a process that used the stand-in's fonts leaves for the leak checker
// of sanitized builds at exit: nothing to report, not even a report matched
// against a suppression (matching symbolizes the leak's stack, a symbolizer
// run in every such process). Each case runs in a child process that exits.
#include "canvas.h"
#include "sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

using namespace GmpiDrawing;

namespace
{
// Text drawn through a factory of its own; the format and the canvas go.
void drawText(float size)
{
    drawtest::Canvas canvas(60, 30);
    Graphics g = canvas.graphics();
    TextFormat format = g.GetFactory().CreateTextFormat(size, "DejaVu Sans");
    ASSERT_FALSE(format.isNull());
    g.DrawTextW(L"Hg", format, Rect(0, 0, 60, 30), g.CreateSolidColorBrush(Color(1, 1, 1)));
}

// A factory and a text format still held when the process ends, as a
// loaded bundle's cache may hold them until it unloads.
qwhost::drawing::Factory* keptFactory = nullptr;
GmpiDrawing_API::IMpTextFormat* keptFormat = nullptr;

struct Case
{
    const char* name;
    std::function<void()> use;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class FontState : public ::testing::TestWithParam<Case>
{};

TEST_P(FontState, TheProcessExitsWithNothingForTheLeakChecker)
{
#ifndef QW_ASAN
    GTEST_SKIP() << "no leak checker in this build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto use = GetParam().use;
    // Nothing on standard error: no leak report and no list of suppressions used.
    EXPECT_EXIT(
        {
            use();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontState,
                         ::testing::Values(Case{"OneFactory", [] { drawText(12.0f); }},
                                           // Two users of fonts at once, the first made gone first.
                                           Case{"TwoFactories",
                                                [] {
                                                    auto* first = new drawtest::Canvas(10, 10);
                                                    TextFormat a = first->graphics().GetFactory().CreateTextFormat(
                                                        10.0f, "DejaVu Sans");
                                                    drawText(14.0f);
                                                    a = TextFormat();
                                                    delete first;
                                                    drawText(16.0f);
                                                }},
                                           Case{"FormatKeptAtExit",
                                                [] {
                                                    keptFactory = new qwhost::drawing::Factory();
                                                    keptFactory->CreateTextFormat(
                                                        "DejaVu Sans", nullptr, GmpiDrawing_API::MP1_FONT_WEIGHT_NORMAL,
                                                        GmpiDrawing_API::MP1_FONT_STYLE_NORMAL,
                                                        GmpiDrawing_API::MP1_FONT_STRETCH_NORMAL, 12.0f, nullptr,
                                                        &keptFormat);
                                                    ASSERT_NE(keptFormat, nullptr);
                                                    drawText(12.0f);
                                                }}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
} // namespace
