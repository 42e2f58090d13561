// Audio gates and latches, switches and crossfaders, and the one-dimensional
// morph through the built bundle, at several block sizes.
#include "control_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using qwtest::Recording;
using qwtest::sameAtBlocks;
using qwtest::SignalRun;

// Returns a Signal that gives level at any sample inside one of the half-open spans [a, b) and 0
// elsewhere; for example, {{10, 20}} is high for samples 10 to 19 and low again at 20. The span
// list is captured by value, so the Signal still works after the caller's vector is gone.
qwtest::Signal gateBetween(std::vector<std::pair<int64_t, int64_t>> on, float level = 1.0f)
{
    return [on, level](int64_t t) {
        for (auto [a, b] : on)
            if (t >= a && t < b)
                return level;
        return 0.0f;
    };
}
qwtest::Signal ramp()
{
    // Repeats every 1000 samples and covers 0.5 to 1.499; for example, t = 1200 gives 0.7. It
    // never equals 0 or the 0.25 idle level, so an exact comparison can tell the active input from
    // the idle one.
    return [](int64_t t) { return 0.001f * static_cast<float>(t % 1000) + 0.5f; };
}

// Which input each sample of a seen output came from: 'a' active, 'i' idle.
std::string sources(const std::vector<float>& seen, float idle)
{
    // One character per sample. The comparison is exact, so it works only while the active input
    // never takes the idle value.
    std::string s;
    for (float v : seen)
        s += v == idle ? 'i' : 'a';
    return s;
}

// Each case's expected string is 'a' from the first rise of the gate up to activeUntil and 'i'
// everywhere else. This assumes the output passes Idle before any gate has risen.
TEST(OFFDelay, HoldsTheActiveInputAfterTheGateFalls)
{
    struct Case
    {
        const char* what;
        // Milliseconds. At 48000 Hz, 10 ms is 480 samples, which is where the 20 + 480 and 310 +
        // 480 in the table come from.
        float holdMs;
        std::vector<std::pair<int64_t, int64_t>> gate;
        int64_t activeUntil; // first sample from the idle input after the last gate
    };
    // In the re-rise case, the first hold would end at 500, which is after the second rise at 300.
    // The output therefore stays active from 10 to 310 + 480 = 790 without a break.
    const std::vector<Case> cases = {
        {"10 ms at 48 kHz is 480 samples", 10.0f, {{10, 20}}, 20 + 480},
        {"a negative hold acts as 0", -3.0f, {{10, 20}}, 20},
        {"a NaN hold acts as 0", std::numeric_limits<float>::quiet_NaN(), {{10, 20}}, 20},
        {"a re-rise restarts the hold", 10.0f, {{10, 20}, {300, 310}}, 310 + 480},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The builder makes a fresh SignalRun for whatever block size sameAtBlocks passes in, so
        // no module state carries from one block size to the next.
        const Recording r = sameAtBlocks([&](int block) {
            SignalRun run(L"QW_OFFDelay", 48000.0f, block);
            run.set("Hold", c.holdMs)
                .constant("Idle", 0.25f)
                .stream("Active", ramp())
                .stream("Gate", gateBetween(c.gate));
            run.constant("Gate", 0.0f, 1000);
            return run.run(1200);
        });
        const auto seen = r.seen("Output");
        std::string expected;
        for (int64_t t = 0; t < 1200; ++t)
            expected += (t >= c.gate.front().first && t < c.activeUntil) ? 'a' : 'i';
        EXPECT_EQ(sources(seen, 0.25f), expected);
        EXPECT_EQ(r.lastChange("Output", false), 1000) << "static once the idle input passes and the gate is static";
    }
}

TEST(OFFDelay, HugeHoldsSaturate)
{
    // Each hold converts to far more samples than a 32-bit count holds. For example, 2147483647 ms
    // at 192 samples per ms is about 4.1e11 samples.
    for (float ms : {3e38f, std::numeric_limits<float>::infinity(), 2147483647.0f})
    {
        SignalRun run(L"QW_OFFDelay", 192000.0f, 64);
        run.set("Hold", ms).constant("Idle", 0.25f).constant("Active", 1.0f).stream("Gate", gateBetween({{1, 2}}));
        const auto r = run.run(256);
        // The gate fell at sample 2, so sample 255 is only 253 samples later, but it must still
        // carry Active's 1.0.
        EXPECT_EQ(r.seen("Output").back(), 1.0f) << "still holding";
    }
}

TEST(FlipFlopAudio, TogglesOnceAtEachRisingCrossing)
{
    // Rises pass the threshold at samples 1 (0.4 to 0.6) and 4 (0.4 to 0.5, where reaching 0.5
    // exactly counts). The falls at 3 and 6 do nothing.
    const std::vector<float> clock = {0.4f, 0.6f, 0.6f, 0.4f, 0.5f, 0.7f, 0.0f};
    const Recording r = sameAtBlocks([&](int block) {
        SignalRun run(L"QW_FlipFlopAudio", 48000.0f, block);
        run.set("Threshold", 5).set("Level", 8);
        run.stream("Clock", [&](int64_t t) { return t < 7 ? clock[t] : 0.0f; });
        return run.run(7);
    });
    // The expected values read Threshold 5 as a 0.5 crossing and Level 8 as an output of 0.8.
    // Traced through: the output toggles up at sample 1, holds while the clock stays above or
    // falls, and toggles back to 0 at sample 4.
    const std::vector<float> expected = {0, 0.8f, 0.8f, 0.8f, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(r.out("Output")[i], expected[i]) << i;

    SignalRun negative(L"QW_FlipFlopAudio", 48000.0f, 7);
    negative.set("Threshold", -5).set("Level", std::numeric_limits<double>::quiet_NaN());
    // The clock steps from -1 up to 0 at sample 1, which is a rise when the negative threshold is
    // taken as 0.
    negative.stream("Clock", [](int64_t t) { return t == 0 ? -1.0f : 0.0f; });
    const auto n = negative.run(3);
    EXPECT_EQ(n.out("Output")[1], 0.0f) << "threshold 0: 0.0 is above it; a NaN level gives 0";
}

TEST(MemoryReset, LevelsFlipEverySampleEdgesOnlyAtCrossings)
{
    for (bool edges : {false, true})
    {
        // QW_MemoryReset reacts to the levels of Set and Reset, while QW_MemoryReset2 reacts only
        // to their rising crossings.
        SCOPED_TRACE(edges ? "QW_MemoryReset2" : "QW_MemoryReset");
        const Recording r = sameAtBlocks([&](int block) {
            SignalRun run(edges ? L"QW_MemoryReset2" : L"QW_MemoryReset", 48000.0f, block);
            run.stream("Reset Signal", [](int64_t) { return 0.25f; });
            run.stream("Set Signal", [](int64_t) { return 0.75f; });
            run.stream("Set", [](int64_t t) { return t >= 2 ? 1.0f : 0.0f; });
            run.stream("Reset", [](int64_t t) { return t >= 2 ? 1.0f : 0.0f; });
            return run.run(8);
        });
        const auto& out = r.out("Output");
        for (int i = 0; i < 8; ++i)
        {
            // Before sample 2 neither Set nor Reset is high, so the output is the 0.25 reset
            // signal. From sample 2 both stay high: the level variant alternates, giving 0.75 on
            // even samples and 0.25 on odd ones, while the edge variant sees one crossing and
            // gives 0.75 from then on.
            const float expected = i < 2 ? 0.25f : (edges ? (i == 2 ? 0.75f : 0.75f) : (i % 2 == 0 ? 0.75f : 0.25f));
            EXPECT_EQ(out[i], expected) << i;
        }
    }
}

TEST(MemoryReset, OutputStreamsAsThePassedInputAndSleepsWhenAllIsStatic)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_MemoryReset2", 48000.0f, block);
        run.constant("Reset Signal", 0.25f).stream("Set Signal", ramp());
        // The Set pulse at 100 makes the output follow the streaming Set Signal. The Reset pulse
        // at 300 switches it to the constant 0.25, which is why one report is streaming at 100 and
        // another static at 300.
        run.stream("Set", gateBetween({{100, 110}})).stream("Reset", gateBetween({{300, 310}}));
        // At sample 400, Set, Reset and Set Signal all turn constant. Reset Signal already is, so
        // every input is static, and the test expects a sleep request.
        run.constant("Set", 0.0f, 400).constant("Reset", 0.0f, 400).constant("Set Signal", 0.5f, 400);
        return run.run(1000);
    });
    const auto ch = r.changes("Output");
    ASSERT_GE(ch.size(), 3u);
    EXPECT_EQ(r.lastChange("Output", true), 100);
    EXPECT_EQ(r.lastChange("Output", false), 300);
    EXPECT_FALSE(r.sleepRequests.empty()) << "all four inputs static";
    // Sample 200 lies between the set and reset pulses, so it must equal the ramp, 0.7.
    EXPECT_EQ(r.seen("Output")[200], ramp()(200));
    EXPECT_EQ(r.seen("Output")[500], 0.25f);
}

// --- switches ---

// g after each of k fade steps of 0.01 from `from`.
std::vector<float> fadeSteps(float from, int k, bool up)
{
    std::vector<float> g;
    float x = from;
    // The gain is accumulated in float and clamped, as a fading module would do, rather than
    // computed as i × 0.01, because repeated float additions need not land exactly on 1. For
    // example, from 0 going up, k = 3 gives 0.01, 0.02, 0.03.
    for (int i = 0; i < k; ++i)
    {
        x = up ? std::min(1.0f, x + 0.01f) : std::max(0.0f, x - 0.01f);
        g.push_back(x);
    }
    return g;
}

TEST(AudioSwitch, FadesByOneHundredthPerSample)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch", 48000.0f, block);
        // Mode 1 fades. On first arrives at sample 50, so every earlier sample must be 0.
        run.set("Mode", 1).stream("Input", ramp()).set("On", 1, 50);
        return run.run(300);
    });
    const auto& out = r.out("Output");
    const auto g = fadeSteps(0.0f, 250, true);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(out[i], 0.0f) << "off by the first, hard change";
    // The first gain step already applies on the sample where On changes: sample 50 uses g[0] =
    // 0.01.
    EXPECT_FLOAT_EQ(out[50], ramp()(50) * 0.01f);
    EXPECT_FLOAT_EQ(out[51], ramp()(51) * 0.02f);
    for (int i = 50; i < 300; ++i)
        ASSERT_FLOAT_EQ(out[i], ramp()(i) * g[i - 50]) << i;
    // Sample 150 uses g[100], the first value clamped to exactly 1. Sample 149 uses g[99], the sum
    // of 100 float steps, which the test expects to stay just below 1.
    EXPECT_EQ(out[150], ramp()(150)) << "the 101st sample passes the input";
    EXPECT_LT(out[149], ramp()(149));
}

TEST(AudioSwitch, AReversalContinuesFromTheReachedGain)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch", 48000.0f, block);
        run.set("Mode", 1).constant("Input", 1.0f).set("On", 1, 10).set("On", 0, 60);
        return run.run(200);
    });
    const auto& out = r.out("Output");
    // Fifty up steps, on samples 10 to 59, reach a gain of about 0.5. The fall must continue from
    // that value rather than restart from 1.
    auto g = fadeSteps(0.0f, 50, true);
    const auto down = fadeSteps(g.back(), 100, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(out[60 + i], down[i]) << i;
    EXPECT_EQ(r.seen("Output")[199], 0.0f);
    EXPECT_GT(r.lastChange("Output", false), 60) << "off at the end of the fade, not before";
    // Falling from about 0.5 takes about 50 steps, so the static report must land between 60 and
    // 115.
    EXPECT_LT(r.lastChange("Output", false), 60 + 55) << "half the fade back";
}

TEST(AudioSwitch, HardOffIsStaticZerosAtOnce)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch", 48000.0f, block);
        // Mode 0 is hard switching. The input passes through sample 29, zeros start at 30, and the
        // output is reported static there.
        run.set("Mode", 0).set("On", 1).stream("Input", ramp()).set("On", 0, 30);
        return run.run(100);
    });
    EXPECT_EQ(r.lastChange("Output", false), 30);
    EXPECT_EQ(r.out("Output")[29], ramp()(29));
    EXPECT_EQ(r.out("Output")[30], 0.0f);
    EXPECT_EQ(r.seen("Output")[99], 0.0f);
}

TEST(AudioSwitch2To1, AStaticBIsStaticWhereTheFadeEnds)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch2To1", 48000.0f, block);
        run.set("Mode", 1).stream("A", ramp()).constant("B", 0.3f).set("Select B", 1, 40);
        return run.run(300);
    });
    const auto g = fadeSteps(0.0f, 200, true);
    int64_t end = 0;
    // end is the index of the first gain exactly 1. If 100 float steps stay below 1, as
    // FadesByOneHundredthPerSample expects, end is 100 and the report is due at 140.
    while (g[end] != 1.0f)
        ++end;
    EXPECT_EQ(r.lastChange("Output", false), 40 + end);
    for (int i = 40; i < 40 + end; ++i)
        ASSERT_FLOAT_EQ(r.out("Output")[i], (1.0f - g[i - 40]) * ramp()(i) + g[i - 40] * 0.3f) << i;
    EXPECT_EQ(r.seen("Output")[299], 0.3f);
}

TEST(AudioSwitch1To2, RoutesAndReportsEachOutput)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch1To2", 48000.0f, block);
        // The switch is hard, with To B set at sample 20. B carries static zeros from 0 until it
        // starts streaming at 20, and A turns static at 20.
        run.set("Mode", 0).stream("Input", ramp()).set("To B", 1, 20);
        return run.run(60);
    });
    EXPECT_EQ(r.out("A")[10], ramp()(10));
    EXPECT_EQ(r.out("B")[10], 0.0f);
    EXPECT_EQ(r.out("A")[30], 0.0f);
    EXPECT_EQ(r.out("B")[30], ramp()(30));
    EXPECT_EQ(r.lastChange("A", false), 20);
    EXPECT_EQ(r.lastChange("B", false), 0);
    EXPECT_EQ(r.lastChange("B", true), 20);
}

TEST(AudioSwitchST, ChannelByChannel)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitchST", 48000.0f, block);
        run.set("Mode", 0).set("On", 1).stream("Left", ramp()).constant("Right", 0.5f);
        return run.run(40);
    });
    EXPECT_EQ(r.out("Left Out")[20], ramp()(20));
    EXPECT_EQ(r.seen("Right Out")[20], 0.5f);
    // Left Out passes the streaming ramp for the whole run and is expected to give -1. Right Out
    // passes the constant 0.5 and must be static from 0.
    EXPECT_EQ(r.lastChange("Left Out", false), -1);
    EXPECT_EQ(r.lastChange("Right Out", false), 0);

    const Recording x = sameAtBlocks([](int block) {
        SignalRun run(L"QW_AudioSwitch2To1ST", 48000.0f, block);
        // With B selected hard, Left passes the constant B Left of 0.1 and is static from 0. Right
        // passes the streaming B Right ramp.
        run.set("Mode", 0).set("Select B", 1).stream("A Left", ramp()).constant("B Left", 0.1f);
        run.stream("B Right", ramp());
        return run.run(40);
    });
    EXPECT_EQ(x.seen("Left")[20], 0.1f);
    EXPECT_EQ(x.out("Right")[20], ramp()(20));
    EXPECT_EQ(x.lastChange("Left", false), 0);
    EXPECT_EQ(x.lastChange("Right", false), -1);
}

TEST(AudioSwitches, TurningAwayFromAStaticInputIsReadAtItsSample)
{
    // Static inputs of 0.5 (the selectors' B inputs 0) reach the outputs by
    // the first, hard change at 0. At kAt the switch turns away from them,
    // from there or once more after turning away at kFirst: hard, the outputs
    // give 0 from kAt on; fading, 0.5 x g until g reaches 0. Either way they
    // are reported static where they reach 0, so a reader sees the zeros, at
    // any block size.
    constexpr int64_t kFirst = 300, kAt = 700, kLength = 1200;
    struct Switch
    {
        const wchar_t* id;
        std::vector<const char*> held, zero; // inputs at 0.5 and at 0
        const char* select;
        double away; // the select value that turns away from the held inputs
        std::vector<const char*> outputs;
    };
    // For the 1To2 switches, only the A outputs are checked, because turning to B is what moves
    // the held inputs away from them.
    const Switch switches[] = {
        {L"QW_AudioSwitch", {"Input"}, {}, "On", 0, {"Output"}},
        {L"QW_AudioSwitchST", {"Left", "Right"}, {}, "On", 0, {"Left Out", "Right Out"}},
        {L"QW_AudioSwitch1To2", {"Input"}, {}, "To B", 1, {"A"}},
        {L"QW_AudioSwitch1To2ST", {"Left", "Right"}, {}, "To B", 1, {"A Left", "A Right"}},
        {L"QW_AudioSwitch2To1", {"A"}, {"B"}, "Select B", 1, {"Output"}},
        {L"QW_AudioSwitch2To1ST", {"A Left", "A Right"}, {"B Left", "B Right"}, "Select B", 1, {"Left", "Right"}},
    };
    const auto falling = fadeSteps(1.0f, 200, false);
    // steps counts the down steps from 1 to the first exact 0. Sample kAt already uses falling[0],
    // so the output first reaches 0 at kAt + steps − 1.
    const int64_t steps = std::find(falling.begin(), falling.end(), 0.0f) - falling.begin() + 1;
    for (const Switch& sw : switches)
        for (const int mode : {0, 1})
            for (const bool again : {false, true})
            {
                // Turning away again finds g at 0 already: a fade ends at once.
                const int64_t silent = mode == 0 || again ? kAt : kAt + steps - 1;
                const int64_t from = again ? kFirst : kAt; // the first sample that is not 0.5
                const std::string what = gmpi_sdk::toUtf8(sw.id) + (mode == 0 ? ", hard" : ", fading") +
                                         (again ? ", turned away before" : "");
                sameAtBlocks(
                    [&](int block) {
                        SignalRun run(sw.id, 48000.0f, block);
                        for (const char* in : sw.held)
                            run.constant(in, 0.5f);
                        for (const char* in : sw.zero)
                            run.constant(in, 0.0f);
                        // The switch starts facing the held inputs, so they pass from the first
                        // sample.
                        run.set(sw.select, 1 - sw.away).set("Mode", mode);
                        if (again)
                            run.set(sw.select, sw.away, kFirst);
                        // In the again case the select already holds sw.away, and this repeated
                        // value at kAt is still expected to produce the static report at kAt.
                        run.set(sw.select, sw.away, kAt);
                        const Recording r = run.run(kLength);
                        for (const char* name : sw.outputs)
                        {
                            const std::string where = what + ", " + name + ", blocks of " + std::to_string(block);
                            const auto seen = r.seen(name);
                            // from − 1 is the last sample that must still pass the held 0.5.
                            EXPECT_EQ(seen[from - 1], 0.5f) << where;
                            if (mode == 1 && !again)
                            {
                                // Sample kAt uses falling[0], so kAt + 10 uses falling[10].
                                EXPECT_FLOAT_EQ(r.out(name)[kAt + 10], 0.5f * falling[10]) << where;
                            }
                            // Any non-zero sample at or after silent fails the check.
                            const auto sound =
                                std::find_if(seen.begin() + silent, seen.end(), [](float v) { return v != 0.0f; });
                            EXPECT_EQ(sound, seen.end()) << where << ": sound at " << sound - seen.begin();
                            int64_t last = -1;
                            bool streaming = true;
                            // The scan keeps the time and streaming flag of the last report for
                            // this output. That report must be static and fall at silent.
                            for (const auto& c : r.reports)
                                if (c.pin == r.pins.at(name))
                                {
                                    last = c.time;
                                    streaming = c.streaming;
                                }
                            EXPECT_TRUE(last == silent && !streaming) << where << ": last report at " << last;
                        }
                        // 4096 is larger than the whole 1200-sample run, while 1 and 64 split it
                        // into many blocks.
                        return r;
                    },
                    {1, 64, 4096});
            }
}

TEST(AudioSwitches, ZerosBeforeTheFirstBoolValue)
{
    for (const wchar_t* id : {L"QW_AudioSwitch", L"QW_AudioSwitch1To2ST", L"QW_AudioSwitch2To1", L"QW_Morph1D"})
    {
        SCOPED_TRACE(gmpi_sdk::toUtf8(id));
        qwhost::ProcessingHost host;
        auto p = host.create(qwtest::bundle("signalkit"), id);
        std::vector<int> outs;
        for (int k = 0; k < p->pinCount(); ++k)
            if (p->pinInfo(k).datatype == gmpi::MP_AUDIO)
            {
                if (p->pinInfo(k).direction == gmpi::MP_OUT)
                {
                    outs.push_back(k);
                    // The outputs are prefilled with 7 so that any sample the module leaves
                    // unwritten shows up. The module gets no startGraph and no pin values before
                    // the run.
                    std::fill_n(p->output(k), 64, 7.0f);
                }
                else
                {
                    // The audio inputs stream 0.5. The outputs must still be 0 because no bool or
                    // enumeration value has arrived yet.
                    p->setStreaming(k, true);
                    std::fill_n(p->input(k), 64, 0.5f);
                }
            }
        p->run(64);
        for (int k : outs)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(p->output(k)[i], 0.0f) << "pin " << k << " sample " << i;
    }
}

// --- morph ---

TEST(Morph1D, WeightsByPosition)
{
    struct Case
    {
        int inputs, law;
        float position, expected, tolerance;
    };
    // Inputs carry 1, 10, 100...: the output spells out the weights.
    const std::vector<Case> cases = {
        {3, 0, 0.5f, 10.0f, 1e-5f},                            // 0, 1, 0
        {3, 0, 0.25f, 5.5f, 1e-5f},                            // 0.5, 0.5, 0
        {3, 0, 0.0f, 1.0f, 1e-5f},                             // 1, 0, 0
        {3, 0, 7.0f, 100.0f, 1e-4f},                           // clamped to 1
        {3, 0, -2.0f, 1.0f, 1e-5f},                            // clamped to 0
        {1, 0, 0.7f, 1.0f, 1e-6f},                             // one input: weight 1
        {3, 1, 0.5f, 10.0f, 1e-4f},                            // exponential: t = 1 gives 1, t = 0 gives 0
        {3, 1, 1.0f, 100.0f, 1e-4f}, {0, 0, 0.5f, 0.0f, 0.0f}, // no inputs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("inputs " + std::to_string(c.inputs) + " law " + std::to_string(c.law) + " p " +
                     std::to_string(c.position));
        qwhost::ProcessingHost host;
        // This sets the number of duplicated inputs. With 0 the loop below sets nothing, and the
        // output is expected to be 0.
        host.autoDuplicateCount = c.inputs;
        host.sampleRate = 48000.0f;
        auto p = host.create(qwtest::bundle("signalkit"), L"QW_Morph1D");
        p->startGraph();
        p->setInt(p->pin("Law"), c.law);
        p->setConstant(p->pin("Position"), c.position);
        // The duplicated audio inputs start at pin 3, and pin k carries 10^(k − 3). For example,
        // position 0.25 over 3 inputs sits half way between the first two, 0.5 × 1 + 0.5 × 10 =
        // 5.5.
        for (int k = 3; k < p->pinCount(); ++k)
            p->setConstant(k, std::pow(10.0f, static_cast<float>(k - 3)));
        const auto seen = qwtest::play(*p, p->pin("Output"), 16, 7);
        EXPECT_NEAR(seen[15], c.expected, c.tolerance);
    }
}

TEST(Morph1D, ExponentialEndsAreZeroAndOne)
{
    qwhost::ProcessingHost host;
    host.autoDuplicateCount = 2;
    auto p = host.create(qwtest::bundle("signalkit"), L"QW_Morph1D");
    p->startGraph();
    p->setInt(p->pin("Law"), 1);
    p->setConstant(p->pin("Position"), 0.0f);
    // At position 0, inputs 1 and 0 give 1, and swapping them gives 0, so all the weight is on the
    // first input.
    p->setConstant(3, 1.0f);
    p->setConstant(4, 0.0f);
    EXPECT_NEAR(qwtest::play(*p, p->pin("Output"), 8, 8)[7], 1.0f, 1e-6f);
    p->setConstant(3, 0.0f);
    p->setConstant(4, 1.0f);
    EXPECT_NEAR(qwtest::play(*p, p->pin("Output"), 8, 8)[7], 0.0f, 1e-6f);
}

// A host whose list puts pins of another datatype or direction between the
// inputs: the morph blends only the audio inputs, at the ids the host gave them.
TEST(Morph1D, SkipsHostPinsOfOtherKinds)
{
    // Pin ids follow the listed order: Position 0, Law 1, Output 2, A 3, Gain 4, Spare 5, B 6.
    auto bundle = qwtest::bundleDescribedAs("signalkit",
                                            "module QW_Morph1D 0\n"
                                            "pin in audio \"Position\" default=0\n"
                                            "pin in enum \"Law\" default=0 list=\"Linear,Exponential\"\n"
                                            "pin out audio \"Output\"\n"
                                            "pin in audio \"A\" default=0\n"
                                            "pin in float \"Gain\" default=0\n"
                                            "pin out audio \"Spare\"\n"
                                            "pin in audio \"B\" default=0\n");
    qwhost::ProcessingHost host;
    host.sampleRate = 48000.0f;
    auto p = host.create(bundle, L"QW_Morph1D");
    // The float Gain (4) and the audio output Spare (5) are not built, so A and B keep the host's
    // ids 3 and 6.
    EXPECT_EQ(qwtest::builtPinIds(*p), (std::vector<int>{0, 1, 2, 3, 6}));
    p->startGraph();
    p->setConstant(0, 0.5f); // half way between the two inputs
    p->setConstant(3, 1.0f);
    // Gain is not a built pin, so 1000 here must leave the result at 0.5 × 1 + 0.5 × 10 = 5.5.
    p->setFloat(4, 1000.0f);
    p->setConstant(6, 10.0f);
    EXPECT_NEAR(qwtest::play(*p, 2, 8, 8)[7], 5.5f, 1e-5f);
}

TEST(Morph1D, StreamingPositionIsRepeatableAcrossBlocks)
{
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_Morph1D", 48000.0f, block);
        // The position sweeps from -0.2 to 1.29 every 150 samples, so it leaves [0, 1] on both
        // sides under the exponential law.
        run.set("Law", 1).stream("Position", [](int64_t t) { return 0.01f * static_cast<float>(t % 150) - 0.2f; });
        run.processor().setConstant(3, 1.0f);
        // The inputs 1 and -1 have opposite signs, and every output sample must still be finite.
        run.processor().setConstant(4, -1.0f);
        return run.run(300);
    });
    for (float v : r.out("Output"))
        ASSERT_TRUE(std::isfinite(v));
    // The output must be reported streaming from sample 0 on.
    EXPECT_EQ(r.lastChange("Output", true), 0);
}
} // namespace
