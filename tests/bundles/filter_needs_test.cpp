// Which bundles a process that registers tests per bundle loads for the
// test filter it was started with.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Sets the filter for the scope, as --gtest_filter would have.
class FilterFlag
{
public:
    explicit FilterFlag(const std::string& filter) : saved_(GTEST_FLAG_GET(filter)) { GTEST_FLAG_SET(filter, filter); }
    ~FilterFlag() { GTEST_FLAG_SET(filter, saved_); }

private:
    std::string saved_;
};

TEST(FilterNeeds, TheBundlesWhoseTestsTheFilterMaySelect)
{
    const Names all = {"panelkit", "signalkit", "samplekit2", "samplekit", "testkit"};
    const struct
    {
        const char* filter;
        Names needed;
    } cases[] = {
        {"*", all},
        {"", all},
        {"-Pins/panelkit.QW_A", all}, // no positive pattern: every test
        {"Pins/panelkit.*", all},     // a wildcard may select anything
        {"AllModules/signalkit.QW_?iquad2", all},
        {"AllModules/signalkit.QW_Biquad2", {"signalkit"}}, // ctest's one test a process
        {"GuiPins/samplekit.QW_Wave", {"samplekit"}},       // not samplekit2
        {"UiSettles/samplekit2.QW_Wave", {"samplekit2"}},   // nor samplekit
        {"Sweep/Pins/panelkit.QW_A", {"panelkit"}},         // the suite's last part
        {"Bundles.testkit", {"testkit"}},                   // a bundle that failed to load
        {"Pins/panelkit.QW_A:Described/signalkit.EveryModule", {"panelkit", "signalkit"}},
        {"Pins/panelkit.QW_A-AllModules/signalkit.QW_B", {"panelkit"}},
        {"AllModulesHarness.ACaseOfItsOwn", {}}, // defined in the source: no bundle
        {"Echo/ListBox2Test.Rows/NoEcho", {}},
        {"Pins/shapekit.QW_A", {}}, // not among the candidates
    };
    for (auto& c : cases)
    {
        FilterFlag flag(c.filter);
        EXPECT_EQ(qwtest::bundlesTheFilterNeeds(all), c.needed) << "filter '" << c.filter << "'";
    }
}
} // namespace
