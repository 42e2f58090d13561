// The trigger pairs, the older set-to-trigger pair and the sample rate, each
// half on its own through the built bundle: pulses worked out by hand at
// every block size, the interface halves' notifications, hostile lengths,
// levels and messages.
#include "bridges_fixture.h"
#include "ui_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
using namespace bridgetest;
using qwtest::b8;
using qwtest::f32;
using qwtest::i32;
using qwtest::text;
using qwtest::UiSends;

// Because M is a multiple of every block size, so are 2 * M, 3 * M and 4 * M, and every expected
// time below can be written from M without knowing the block.
constexpr int64_t M = kCommon; // a message time that starts a block at every size
// Hostile levels and rates: quiet NaN, and infinity with either sign, for the tests that check
// non-finite input.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// QW_GUIDSPBoolTrigger, processing half: Length 0, Pulse 1.

Outcome boolRun(int block, const std::function<void(DspRun&)>& setup, int64_t until)
{
    // Only the Pulse pin's updates are filled in. The sample and report parts of the Outcome stay
    // empty, so this run's Outcome carries nothing but the pulses.
    return {runOf(L"QW_GUIDSPBoolTrigger", block, setup, until)->updates("Pulse"), {}, {}};
}

// Builds the expected Pulse updates as (time, number, bytes): a true at each span's start and a
// false at its end. For example {{M, M + 300}} gives {0, false}, {M, true}, {M + 300, false}.
std::vector<Update> boolPulses(std::initializer_list<std::pair<int64_t, int64_t>> spans)
{
    std::vector<Update> u{{0, 0.0, {0}}}; // graph start sends the output's false
    for (auto [on, off] : spans)
    {
        u.push_back({on, 1.0, {1}});
        // A negative end means the pulse is still high when the run stops, so no false is
        // expected. The INT_MAX length case uses -1 for this.
        if (off >= 0)
            u.push_back({off, 0.0, {0}});
    }
    return u;
}

TEST(GUIDSPBoolTrigger, APulseOfLengthSamplesFromTheBlockAfterTheMessage)
{
    // N = 300 in 128-sample blocks: true at 1792 (the block after the
    // message), false 300 samples later at 2092, inside the third block
    // (2048 .. 2175). The same at every other block size.
    const auto o = sameAtEveryBlock([](int block) {
        return boolRun(
            block, [](DspRun& r) { r.set("Length", 300, 0).message(M); }, 3000);
    });
    EXPECT_EQ(o.updates, boolPulses({{M, M + 300}}));
    // M is a multiple of 128, so this reduces to 300 / 128 = 2. It checks the arithmetic in the
    // comment above, not the module.
    EXPECT_EQ((M + 300) / 128 - M / 128, 2) << "false falls in the third block of 128";
}

TEST(GUIDSPBoolTrigger, LengthsBelowTwoGiveOneSampleAndTheLargestRunsOn)
{
    // Lengths of 1, 0, -7 and INT_MIN all give a single sample from M. INT_MAX never ends before 3
    // * M, so its case has no false.
    const std::pair<int32_t, std::vector<Update>> cases[] = {
        {1, boolPulses({{M, M + 1}})},       {0, boolPulses({{M, M + 1}})},    {-7, boolPulses({{M, M + 1}})},
        {INT_MIN, boolPulses({{M, M + 1}})}, {INT_MAX, boolPulses({{M, -1}})},
    };
    for (auto& [n, expected] : cases)
    {
        // The name is copied into an init-capture because a structured binding cannot be captured
        // by a lambda in C++17.
        const auto o = sameAtEveryBlock([n = n](int block) {
            return boolRun(
                block, [n](DspRun& r) { r.set("Length", n, 0).message(M); }, 3 * M);
        });
        EXPECT_EQ(o.updates, expected) << "N = " << n;
    }
}

TEST(GUIDSPBoolTrigger, ALengthChangedDuringAPulseWaitsForTheNextMessage)
{
    const auto o = sameAtEveryBlock([](int block) {
        // Length goes to 50 at M + 100, while the first pulse is high. That pulse still ends at M
        // + 300, and only the pulse started by the message at 2 * M is 50 samples long.
        return boolRun(
            block, [](DspRun& r) { r.set("Length", 300, 0).message(M).set("Length", 50, M + 100).message(2 * M); },
            3 * M);
    });
    EXPECT_EQ(o.updates, boolPulses({{M, M + 300}, {2 * M, 2 * M + 50}}));
}

TEST(GUIDSPBoolTrigger, AMessageDuringAPulseRestartsTheCountWithoutANewEdge)
{
    const auto o = sameAtEveryBlock([](int block) {
        return boolRun(
            block, [](DspRun& r) { r.set("Length", 2000, 0).message(M).message(2 * M); }, 4 * M);
    });
    // One rising edge at M and one fall 2000 samples after the second message. There is no false
    // then true at 2 * M.
    EXPECT_EQ(o.updates, boolPulses({{M, 2 * M + 2000}}));
}

TEST(GUIDSPBoolTrigger, SleepsAfterEveryPulse)
{
    // Each block size runs on its own, because the sleep check takes the run itself rather than an
    // Outcome. The gap before 4 * M leaves a longer idle stretch between pulses.
    for (int block : kBlocks)
    {
        const auto r = runOf(
            L"QW_GUIDSPBoolTrigger", block,
            [](DspRun& d) { d.set("Length", 300, 0).message(M).message(2 * M).message(4 * M); }, 5 * M);
        expectSleepAfterEachPulse(*r, {{M, M + 300}, {2 * M, 2 * M + 300}, {4 * M, 4 * M + 300}});
    }
}

// Whatever a message says, it is a trigger.
TEST(GUIDSPBoolTrigger, MessagesOfAnyIdSizeAndDataTriggerAlike)
{
    static const char bytes[16] = "not a trigger";
    const struct
    {
        int32_t id, size;
        const void* data;
    } messages[] = {{0, 0, nullptr}, {7, 16, bytes}, {-1, -100, nullptr}, {INT_MAX, INT_MAX, bytes}};
    for (auto& m : messages)
    {
        DspRun r(L"QW_GUIDSPBoolTrigger", 64);
        r.set("Length", 10, 0).message(M, m.id, m.size, m.data);
        r.run(2 * M);
        EXPECT_EQ(r.updates("Pulse"), boolPulses({{M, M + 10}})) << "id " << m.id << ", size " << m.size;
    }
}

// ---------------------------------------------------------------------------
// QW_GUIAudioTrigger, processing half: Level 0, Length 1, Pulse 2.

Outcome audioRun(int block, const std::function<void(DspRun&)>& setup, int64_t until)
{
    const auto r = runOf(L"QW_GUIAudioTrigger", block, setup, until);
    // Keeps the output samples and the static/streaming reports, and leaves the Pulse updates
    // empty.
    return {{}, r->seen(), r->reports()};
}

// Samples of a pulse at `a` over the spans, zeros elsewhere.
std::vector<float> audioPulses(int64_t length, float a, std::initializer_list<std::pair<int64_t, int64_t>> spans)
{
    // Each span is filled with `a` from its start up to its end, with the end clipped to `length`.
    // So {M, 4 * M} with a length of 4 * M runs to the last sample. A span start past `length` is
    // not allowed.
    std::vector<float> y(static_cast<size_t>(length), 0.0f);
    for (auto [on, off] : spans)
        std::fill(y.begin() + on, y.begin() + std::min(off, length), a);
    return y;
}

TEST(GUIAudioTrigger, Level5GivesAPulseOf05ForLengthSamplesThenZeros)
{
    const auto o = sameAtEveryBlock([](int block) {
        // The level arrives in the block before the message: the message's
        // report still falls at the start of the next block.
        return audioRun(
            block, [](DspRun& r) { r.set("Length", 300, 0).set("Level", 5.0, M - 10).message(M); }, 3000);
    });
    // The output is a tenth of Level: 5 gives 0.5 here, 1 gives 0.1, 10 gives 1.0 and -2 gives
    // -0.2 further down.
    EXPECT_EQ(o.seen, audioPulses(3000, 0.5f, {{M, M + 300}}));
    // Static from graph start, from the message, and again at the pulse's end.
    EXPECT_EQ(o.reports, (std::vector<Report>{{0, false}, {M, false}, {M + 300, false}}));
}

TEST(GUIAudioTrigger, OneSampleReportsStaticRightAfterIt)
{
    for (int32_t n : {1, 0, -3, INT_MIN})
    {
        const auto o = sameAtEveryBlock([n](int block) {
            return audioRun(
                block, [n](DspRun& r) { r.set("Level", -2.0, 0).set("Length", n, 0).message(M); }, 2500);
        });
        EXPECT_EQ(o.seen, audioPulses(2500, -0.2f, {{M, M + 1}})) << "N = " << n;
        // With a one-sample pulse the pulse's end report follows at M + 1, just after the
        // message's report at M.
        EXPECT_EQ(o.reports, (std::vector<Report>{{0, false}, {M, false}, {M + 1, false}})) << "N = " << n;
    }
}

TEST(GUIAudioTrigger, TheLargestLengthRunsOnAtItsLevel)
{
    DspRun r(L"QW_GUIAudioTrigger", 64);
    r.set("Level", 1.0, 0).set("Length", INT_MAX, 0).message(M);
    r.run(4 * M);
    EXPECT_EQ(r.seen(), audioPulses(4 * M, 0.1f, {{M, 4 * M}}));
    // The pulse is still high when the run stops at 4 * M, so the processor must not be asleep.
    EXPECT_FALSE(r.processor().asleep());
}

TEST(GUIAudioTrigger, ALengthChangeKeepsThePulseAndAMessageRestartsIt)
{
    const auto changed = sameAtEveryBlock([](int block) {
        return audioRun(
            block,
            [](DspRun& r) {
                r.set("Level", 3.0, 0).set("Length", 300, 0).message(M).set("Length", 40, M + 10).message(2 * M);
            },
            3 * M);
    });
    // The length change at M + 10 leaves the first pulse at 300 samples; the next message's pulse
    // takes the new 40.
    EXPECT_EQ(changed.seen, audioPulses(3 * M, 0.3f, {{M, M + 300}, {2 * M, 2 * M + 40}}));

    const auto restarted = sameAtEveryBlock([](int block) {
        return audioRun(
            block, [](DspRun& r) { r.set("Level", 3.0, 0).set("Length", 2000, 0).message(M).message(2 * M); }, 3 * M);
    });
    // The second message lands inside the 2000-sample pulse and extends it to 2 * M + 2000 with no
    // dip.
    EXPECT_EQ(restarted.seen, audioPulses(3 * M, 0.3f, {{M, 2 * M + 2000}}));
}

TEST(GUIAudioTrigger, ALevelChangedDuringAPulseIsReportedWhereItStarts)
{
    // 300 samples at 3 V from M; 2 V from `at`. Inside the pulse the new
    // level is reported static at its sample, so a reader takes it there;
    // outside it changes nothing.
    for (int64_t at : {M + 100, M + 299, M + 300, M - 10})
    {
        const auto o = sameAtEveryBlock([at](int block) {
            return audioRun(
                block,
                [at](DspRun& r) { r.set("Level", 3.0, 0).set("Length", 300, 0).message(M).set("Level", 2.0, at); },
                3000);
        });
        std::vector<float> expected = audioPulses(3000, 0.3f, {{M, M + 300}});
        // Traced for each `at`. At M + 100, samples M to M + 99 stay 0.3 and M + 100 to M + 299
        // become 0.2. At M - 10 the clamp gives M, so the whole pulse is 0.2. At M + 300 the clamp
        // gives M + 300, so nothing changes.
        std::fill(expected.begin() + std::clamp(at, M, M + 300), expected.begin() + M + 300, 0.2f);
        EXPECT_EQ(o.seen, expected) << "at " << at;
        std::vector<Report> reports{{0, false}, {M, false}, {M + 300, false}};
        // Only a change strictly inside the pulse adds a report. Inserting it at index 2 keeps the
        // reports in time order: 0, M, at, M + 300.
        if (at > M && at < M + 300)
            reports.insert(reports.begin() + 2, {at, false});
        EXPECT_EQ(o.reports, reports) << "at " << at;
    }
}

TEST(GUIAudioTrigger, SleepsAfterEveryPulse)
{
    for (int block : kBlocks)
    {
        const auto r = runOf(
            L"QW_GUIAudioTrigger", block,
            [](DspRun& d) { d.set("Level", 1.0, 0).set("Length", 300, 0).message(M).message(2 * M); }, 4 * M);
        // Two pulses per run, each expected to end with the processor asleep, at every block size.
        expectSleepAfterEachPulse(*r, {{M, M + 300}, {2 * M, 2 * M + 300}});
    }
}

TEST(GUIAudioTrigger, ALevelThatIsNotFiniteCountsAs0)
{
    for (float level : {kNaN, kInf, -kInf})
    {
        DspRun r(L"QW_GUIAudioTrigger", 64);
        r.set("Level", level, 0).set("Length", 300, 0).message(M);
        r.run(3000);
        // No spans, so the expectation is all zeros: a NaN or infinite level gives a pulse of
        // height 0.
        EXPECT_EQ(r.seen(), audioPulses(3000, 0.0f, {})) << level;
    }
    // A finite level keeps its tenth, however large.
    DspRun big(L"QW_GUIAudioTrigger", 64);
    big.set("Level", 3e38, 0).set("Length", 10, 0).message(M);
    big.run(2000);
    // 3e38 / 10 = 3e37 is still finite. FLOAT_EQ allows for the rounding of the tenth, and index M
    // is the pulse's first sample.
    EXPECT_FLOAT_EQ(big.seen()[M], 3e37f);
}

TEST(GUIAudioTrigger, MessagesOfAnyIdSizeAndDataTriggerAlike)
{
    static const int32_t bytes[4] = {1, 2, 3, 4};
    for (auto [id, size, data] :
         {std::tuple<int32_t, int32_t, const void*>{0, 0, nullptr}, {3, 16, bytes}, {INT_MIN, -1, bytes}})
    {
        // A block size of 7 runs with ids and sizes that fit no trigger format, including INT_MIN
        // with a negative size.
        DspRun r(L"QW_GUIAudioTrigger", 7);
        r.set("Level", 10.0, 0).set("Length", 5, 0).message(M, id, size, data);
        r.run(2000);
        EXPECT_EQ(r.seen(), audioPulses(2000, 1.0f, {{M, M + 5}})) << "id " << id;
    }
}

// ---------------------------------------------------------------------------
// Interface halves of both trigger pairs: Trigger R 0, Trigger L 1, Active Level 2.
// They send messages, not pin values: a table of notifications and the
// number of trigger messages each sends, under every echo of the host.

struct Notify
{
    int pin;
    qwtest::Bytes value;
    // The expected count of messages to the processing half after this row; their id and data are
    // checked separately.
    size_t messages; // trigger messages this notification sends
};

void runTriggerGui(const std::wstring& id, const std::vector<Notify>& rows)
{
    // Each echo mode gets a new host and module, so every mode starts again from the first
    // notification.
    for (auto echo : qwtest::kEchoModes)
    {
        qwhost::GuiHost host;
        host.echo = echo;
        auto g = host.create(qwtest::bundle("panelkit"), id, false);
        for (size_t k = 0; k < rows.size(); ++k)
        {
            const size_t before = g->messagesToAudio.size();
            g->set(rows[k].pin, rows[k].value.data(), static_cast<int>(rows[k].value.size()));
            g->settleEchoes();
            // An ASSERT failure returns from runTriggerGui, so the rows and echo modes after a
            // failing row are not run.
            ASSERT_EQ(g->messagesToAudio.size() - before, rows[k].messages) << qwtest::echoName(echo) << ", row " << k;
            for (size_t m = before; m < g->messagesToAudio.size(); ++m)
            {
                // Every trigger message must carry id 0 and no data.
                EXPECT_EQ(g->messagesToAudio[m].id, 0);
                EXPECT_TRUE(g->messagesToAudio[m].data.empty());
            }
        }
        // These halves send only messages, never a pin value.
        EXPECT_TRUE(g->transmits.empty()) << qwtest::echoName(echo);
    }
}

class TriggerGui : public ::testing::TestWithParam<const wchar_t*>
{};

TEST_P(TriggerGui, TheFirstNotificationNeverSendsAndEachTrueOneSends)
{
    // The rows run in order on one module, so a row's count depends on the rows before it: whether
    // the first notification has passed, and the active level last set.
    runTriggerGui(GetParam(), {
                                  {0, b8(true), 0}, // the first, whatever it holds
                                  {0, b8(true), 1},
                                  {0, b8(true), 1}, // two trues in a row send twice
                                  {1, b8(true), 1},
                                  {1, b8(false), 0},
                                  {0, b8(false), 0},
                                  {2, i32(0), 0}, // the level pin sends nothing itself
                              });
}

TEST_P(TriggerGui, ActiveLevel1SendsOnFalseOnly)
{
    // The level row comes first and sends nothing, so the false on pin 1 that follows is still the
    // first trigger notification and is skipped.
    runTriggerGui(GetParam(), {
                                  {2, i32(1), 0},
                                  {1, b8(false), 0}, // still the first trigger notification
                                  {1, b8(false), 1},
                                  {0, b8(true), 0},
                                  {0, b8(false), 1},
                                  {2, i32(-5), 0}, // any level but 0 fires on false
                                  {1, b8(false), 1},
                                  {1, b8(true), 0},
                                  {2, i32(0), 0},
                                  {1, i32(256), 1}, // four bytes are an int: true
                              });
}

// gtest test names may hold only letters, digits and underscores, so each wide id maps to a plain
// "Bool" or "Audio" suffix.
INSTANTIATE_TEST_SUITE_P(Pairs, TriggerGui, ::testing::Values(L"QW_GUIDSPBoolTrigger", L"QW_GUIAudioTrigger"),
                         [](const auto& info) {
                             return std::wstring(info.param) == L"QW_GUIAudioTrigger" ? "Audio" : "Bool";
                         });

// ---------------------------------------------------------------------------
// QW_GUISet2Trig, processing half: Trigger 0, Ignore First 1, Length 2, Invert 3, Pulse 4.

Outcome set2Run(int block, const std::function<void(DspRun&)>& setup, int64_t until)
{
    const auto r = runOf(L"QW_GUISet2Trig", block, setup, until);
    // Like audioRun, this keeps the samples and reports.
    return {{}, r->seen(), r->reports()};
}

TEST(GUISet2Trig, APulseOf1000SamplesUntilTheLengthIsSet)
{
    // Any update fires, false as well as true, at its own sample.
    const auto o = sameAtEveryBlock([](int block) {
        return set2Run(
            block, [](DspRun& r) { r.set("Trigger", 0, 37); }, 3000);
    });
    // No length has been set, so the 1000-sample default applies. The update of false at 37 fires,
    // high from 37 to 1036.
    EXPECT_EQ(o.seen, audioPulses(3000, 1.0f, {{37, 1037}}));
    // Streaming from graph start until its first routine ends it, and for the pulse.
    EXPECT_EQ(o.reports, (std::vector<Report>{{0, true}, {0, false}, {37, true}, {1037, false}}));

    const auto set = sameAtEveryBlock([](int block) {
        return set2Run(
            block, [](DspRun& r) { r.set("Length", 250, 0).set("Trigger", 1, 1001); }, 3000);
    });
    // A Length of 250 set at 0 gives 1001 to 1250.
    EXPECT_EQ(set.seen, audioPulses(3000, 1.0f, {{1001, 1251}}));
}

TEST(GUISet2Trig, LengthsBelowOneGiveOneSampleAndTheLargestRunsOn)
{
    for (int32_t n : {0, -4, INT_MIN})
    {
        const auto o = sameAtEveryBlock([n](int block) {
            return set2Run(
                block, [n](DspRun& r) { r.set("Length", n, 0).set("Trigger", 1, 500); }, 1000);
        });
        // Lengths of 0, -4 and INT_MIN each give a single sample at 500.
        EXPECT_EQ(o.seen, audioPulses(1000, 1.0f, {{500, 501}})) << "N = " << n;
    }
    DspRun r(L"QW_GUISet2Trig", 64);
    r.set("Length", INT_MAX, 0).set("Trigger", 1, 500);
    r.run(5000);
    // INT_MAX keeps the output at 1 from 500 to the end of the 5000-sample run.
    EXPECT_EQ(r.seen(), audioPulses(5000, 1.0f, {{500, 5000}}));
}

TEST(GUISet2Trig, IgnoreFirstSkipsTheFirstUpdateOnly)
{
    const auto o = sameAtEveryBlock([](int block) {
        return set2Run(
            block,
            [](DspRun& r) {
                r.set("Ignore First", 1, 0).set("Length", 100, 0).set("Trigger", 1, 50).set("Trigger", 0, 400);
                r.set("Trigger", 1, 800);
            },
            1500);
    });
    // The true at 50 is the skipped first update. The false at 400 fires, because any update
    // pulses, and so does the true at 800.
    EXPECT_EQ(o.seen, audioPulses(1500, 1.0f, {{400, 500}, {800, 900}}));
}

TEST(GUISet2Trig, IgnoreFirstTurnedOnAfterPulsesStillSkipsTheNextUpdate)
{
    // Updates that pulse while it is off leave the first flag set.
    const auto o = sameAtEveryBlock([](int block) {
        return set2Run(
            block,
            [](DspRun& r) {
                r.set("Length", 100, 0).set("Trigger", 1, 50).set("Trigger", 0, 400);
                r.set("Ignore First", 1, 700).set("Trigger", 1, 800).set("Trigger", 0, 1100);
            },
            1500);
    });
    // Traced: 50 and 400 pulse while Ignore First is off. It turns on at 700, so the update at 800
    // is skipped and 1100 pulses.
    EXPECT_EQ(o.seen, audioPulses(1500, 1.0f, {{50, 150}, {400, 500}, {1100, 1200}}));
}

TEST(GUISet2Trig, InvertedItRestsAt1AndDipsTo0)
{
    const auto o = sameAtEveryBlock([](int block) {
        return set2Run(
            block, [](DspRun& r) { r.set("Invert", 1, 0).set("Length", 30, 0).set("Trigger", 1, 300); }, 1000);
    });
    std::vector<float> expected(1000, 1.0f);
    std::fill(expected.begin() + 300, expected.begin() + 330, 0.0f);
    // Inverted, rest is 1 and the 30-sample pulse at 300 is a dip to 0 from 300 to 329.
    EXPECT_EQ(o.seen, expected);
}

// At rest the output takes the new resting level at the sample the invert
// changes, without waiting for a pulse.
TEST(GUISet2Trig, InvertChangedAtRestMovesTheRestingLevelThere)
{
    const auto o = sameAtEveryBlock([](int block) {
        return set2Run(
            block,
            [](DspRun& r) {
                r.set("Length", 30, 0).set("Invert", 1, 1000).set("Trigger", 1, 1500).set("Invert", 0, 2000);
            },
            2500);
    });
    // Expected, traced: 0 until 1000, then 1 at rest from the invert. The trigger at 1500 dips to
    // 0 for 30 samples, and the invert off at 2000 returns the rest to 0.
    std::vector<float> expected(2500, 0.0f);
    std::fill(expected.begin() + 1000, expected.begin() + 2000, 1.0f);
    std::fill(expected.begin() + 1500, expected.begin() + 1530, 0.0f);
    EXPECT_EQ(o.seen, expected);
}

TEST(GUISet2Trig, ATriggerDuringAPulseRestartsItAndALengthChangeWaits)
{
    const auto restarted = sameAtEveryBlock([](int block) {
        return set2Run(
            block, [](DspRun& r) { r.set("Length", 500, 0).set("Trigger", 1, 100).set("Trigger", 0, 403); }, 1500);
    });
    // The update at 403 falls inside the pulse from 100 and restarts the count, ending 500 samples
    // later at 903.
    EXPECT_EQ(restarted.seen, audioPulses(1500, 1.0f, {{100, 903}}));

    const auto changed = sameAtEveryBlock([](int block) {
        return set2Run(
            block,
            [](DspRun& r) {
                r.set("Length", 500, 0).set("Trigger", 1, 100).set("Length", 20, 300).set("Trigger", 1, 1000);
            },
            1500);
    });
    // Length 20 arrives at 300, inside the first pulse, which still runs its 500 samples to 600;
    // the pulse at 1000 is 20 long.
    EXPECT_EQ(changed.seen, audioPulses(1500, 1.0f, {{100, 600}, {1000, 1020}}));
}

TEST(GUISet2Trig, SleepsAfterEveryPulse)
{
    for (int block : kBlocks)
    {
        const auto r = runOf(
            L"QW_GUISet2Trig", block,
            [](DspRun& d) {
                // 2001 is not a multiple of most block sizes, so the last pulse starts mid-block.
                d.set("Length", 100, 0).set("Trigger", 1, 100).set("Trigger", 0, 1000).set("Trigger", 1, 2001);
            },
            3000);
        expectSleepAfterEachPulse(*r, {{100, 200}, {1000, 1100}, {2001, 2101}});
    }
}

// Interface half: watched pins 0-9 (float, int, text, bool, blob, twice), Trigger 10.
TEST(GUISet2TrigGUI, IgnoresFiveNotificationsThenToggles)
{
    qwtest::UiTable t{L"QW_GUISet2Trig"};
    t.start = false;
    // Traced through the rows, the values written to pin 10 alternate true, false, true, false,
    // true. They do not follow the false or true the host itself sets on pin 10 just before.
    t.rows = {
        qwtest::deliver(0, f32(1.0f)),
        qwtest::deliver(2, text(L"a")),
        qwtest::deliver(4, {1, 2}),
        qwtest::deliver(6, i32(3)),
        qwtest::deliver(8, b8(true)).because("the fifth notification"),
        qwtest::deliver(9, {}, {{10, b8(true)}}).because("the sixth writes true"),
        qwtest::deliver(3, b8(false), {{10, b8(false)}}),
        qwtest::deliver(3, b8(false), {{10, b8(true)}}).because("every notification toggles, changed or not"),
        qwtest::deliver(10, b8(false)).because("the host sets the toggle's pin (its start value, say)"),
        qwtest::deliver(5, f32(kNaN), {{10, b8(false)}}).because("sent whatever the pin holds"),
        qwtest::deliver(10, b8(true)),
        qwtest::deliver(1, i32(INT_MIN), {{10, b8(true)}}),
    };
    qwtest::runUiTable(t);
}

// ---------------------------------------------------------------------------
// QW_GUISampleRate

TEST(GUISampleRate, SendsTheHostRateAtGraphStart)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        DspRun r(L"QW_GUISampleRate", 64, rate);
        r.run(1000);
        // One update at time 0, carrying the rate both as a number and as its float bytes, and
        // then the processor sleeps.
        EXPECT_EQ(r.updates("Sample Rate"), (std::vector<Update>{{0, rate, f32(rate)}})) << rate;
        EXPECT_TRUE(r.processor().asleep());
    }
    DspRun none(L"QW_GUISampleRate", 64, 0.0f);
    none.run(1000);
    // A host rate of 0 sends no update at all.
    EXPECT_TRUE(none.updates("Sample Rate").empty()) << "a rate of 0 is what the pin holds already";
}

// Fallback 0, Sample Rate 1, Rate 2.
TEST(GUISampleRate, InterfaceHalfPassesTheRateOnOrTheFallback)
{
    qwtest::UiTable t{L"QW_GUISampleRate"};
    t.start = false;
    // Traced: any rate of 0 or less, -infinity included, sends the last fallback (44100, later
    // 22050). A positive rate or NaN is copied, and a rate equal to the one last sent sends
    // nothing.
    t.rows = {
        qwtest::deliver(0, f32(44100.0f)).because("the fallback alone updates nothing"),
        qwtest::deliver(1, f32(0.0f), {{2, f32(44100.0f)}}),
        qwtest::deliver(1, f32(48000.0f), {{2, f32(48000.0f)}}),
        qwtest::deliver(0, f32(22050.0f)),
        qwtest::deliver(1, f32(48000.0f)).because("unchanged: nothing to send"),
        qwtest::deliver(1, f32(-1.0f), {{2, f32(22050.0f)}}),
        qwtest::deliver(1, f32(96000.0f), {{2, f32(96000.0f)}}),
        qwtest::deliver(1, f32(kNaN), {{2, f32(kNaN)}}).because("not a number is not 0 or less: copied"),
        qwtest::deliver(1, f32(-kInf), {{2, f32(22050.0f)}}),
    };
    qwtest::runUiTable(t);
}
} // namespace
