// Wave shapers through the built bundle: harmonics of the Chebyshev outputs,
// a table of transfer points worked out from each shaper's formula, the
// crusher's hold and quantiser, the freezer's edges, control changes over a
// static input (written as a reader that trusts the static reports sees
// them), and hostile values.
#include "audio_fixture.h"
#include "signal_run.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace
{
using qwtest::AudioModule;
constexpr double kPi = 3.14159265358979323846;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(Chebyshev, HarmonicsOfAHalfAmplitudeCosine)
{
    AudioModule m(L"QW_Chebyshev", 48000.0f, 4);
    m.start();
    m.streaming("Input", true);
    const double w = 2 * kPi * 441.0 / 48000.0;
    m.run(2000, 64, [&](int, int64_t t) { return static_cast<float>(0.5 * std::cos(w * double(t))); });
    ASSERT_EQ(m.out.size(), 4u);
    int k = 1;
    for (auto& [pin, y] : m.out)
    {
        for (int64_t t = 0; t < 2000; ++t)
            ASSERT_NEAR(y[size_t(t)], 0.5 * std::cos(k * w * double(t)), 1e-5) << "harmonic " << k << " at " << t;
        ++k;
    }
    for (int pin = 1; pin <= 4; ++pin)
        EXPECT_EQ(m.reports(m.p->pinInfo(pin).name).back().second, true);
}

TEST(Chebyshev, WithoutOutputsRunsNothing)
{
    AudioModule m(L"QW_Chebyshev", 44100.0f, 0);
    EXPECT_EQ(m.p->pinCount(), 1);
    m.start();
    m.streaming("Input", true);
    m.run(1024, 64, [](int, int64_t) { return 0.5f; });
    EXPECT_TRUE(m.p->updates.empty());
    EXPECT_TRUE(m.p->streamingReports.empty());
}

// One transfer point of a shaper: the input held streaming at x, the control
// (audio) or option pin at its value, the output after one block.
struct Point
{
    const wchar_t* id;
    const char* control; // pin name
    float c;
    float x;
    const char* output;
    double expected;
};

float transfer(const Point& pt)
{
    AudioModule m(pt.id);
    m.start();
    const int control = m.pin(pt.control);
    if (m.p->pinInfo(control).datatype == gmpi::MP_AUDIO)
        m.p->setConstant(control, pt.c);
    else if (m.p->pinInfo(control).datatype == gmpi::MP_BOOL)
        m.p->setBool(control, pt.c != 0.0f);
    else
        m.p->setFloat(control, pt.c);
    m.streaming("Input", true);
    m.run(64, 64, [&](int pin, int64_t) { return pin == m.pin("Input") ? pt.x : pt.c; });
    return m.output(pt.output).back();
}

// The smooth-step sine of the sine shaper's fast routine at a phase in turns.
double smoothStep(double phi)
{
    const double f = phi - std::floor(phi), w = std::fabs(2 * f - 0.5) - 1, a = std::fabs(w);
    return 2 * (3 - 2 * a) * w * w - 1;
}

TEST(WaveShapers, TransferPoints)
{
    const double fastAtEighth = smoothStep(0.125);
    const Point points[] = {
        {L"QW_CenterClip", "Threshold", 0.1f, 0.05f, "Output", 0.0},
        {L"QW_CenterClip", "Threshold", 0.1f, -0.2f, "Output", -0.2},
        {L"QW_CenterClip", "Threshold", 0.1f, 0.1f, "Output", 0.1},
        {L"QW_CenterClip", "Threshold", -0.1f, 0.05f, "Output", 0.05},
        {L"QW_CenterClip", "Threshold", -0.1f, 0.0f, "Output", 0.0},
        {L"QW_CenterShift", "Shift", 0.1f, 0.3f, "Output", 0.2},
        {L"QW_CenterShift", "Shift", 0.1f, -0.3f, "Output", -0.2},
        {L"QW_CenterShift", "Shift", 0.1f, 0.05f, "Output", 0.0},
        {L"QW_SoftClip", "Hardness", 0.0f, 0.3f, "Output", 0.3},
        {L"QW_SoftClip", "Hardness", 0.0f, -0.7f, "Output", -0.7},
        {L"QW_SoftClip", "Hardness", -3.0f, 0.7f, "Output", 0.7},
        {L"QW_SoftClip", "Hardness", 1.0f, 0.3f, "Output", 1.0},
        {L"QW_SoftClip", "Hardness", 1.0f, -0.3f, "Output", -1.0},
        {L"QW_SoftClip", "Hardness", 1.0f, 0.0f, "Output", 0.0},
        {L"QW_SoftClip", "Hardness", 5.0f, 0.3f, "Output", 1.0},
        {L"QW_SoftClip", "Hardness", 0.5f, 0.5f, "Output", 0.5 / (0.5 * 0.5 + 0.5)},
        {L"QW_SoftClip", "Hardness", 0.5f, 2.0f, "Output", 2.0 / (0.5 + 0.5 * 2.0)},
        {L"QW_SoftClip", "Hardness", 0.0f, 1e30f, "Output", 1e30},
        {L"QW_SoftClip", "Hardness", 1.0f, 1e-40f, "Output", 0.0},
        {L"QW_SignSplit", "Invert Negative", 0.0f, -0.4f, "Negative", -0.4},
        {L"QW_SignSplit", "Invert Negative", 0.0f, -0.4f, "Positive", 0.0},
        {L"QW_SignSplit", "Invert Negative", 1.0f, -0.4f, "Negative", 0.4},
        {L"QW_SignSplit", "Invert Negative", 1.0f, 0.3f, "Positive", 0.3},
        {L"QW_SignSplit", "Invert Negative", 1.0f, 0.3f, "Negative", 0.0},
        {L"QW_SineShaper", "Drive", 0.025f, 1.0f, "Output", 1.0},
        {L"QW_SineShaper", "Drive", 0.025f, 0.5f, "Output", std::sin(2 * kPi * 0.125)},
        {L"QW_SineShaper", "Drive", 0.025f, -1.0f, "Output", -1.0},
        {L"QW_SineShaper", "Drive", 1e30f, 1e30f, "Output", 0.0},
        {L"QW_DeNoiser", "Threshold dB", -20.0f, 0.15f, "Output", 0.05},
        {L"QW_DeNoiser", "Threshold dB", -20.0f, -0.15f, "Output", -0.05},
        {L"QW_DeNoiser", "Threshold dB", -20.0f, 0.05f, "Output", 0.0},
        {L"QW_DeNoiser", "Threshold dB", kNaN, 0.05f, "Output", 0.05},
        {L"QW_DeNoiser", "Threshold dB", kInf, 0.5f, "Output", 0.0},
    };
    for (const Point& pt : points)
        EXPECT_NEAR(transfer(pt), pt.expected, 1e-5 * std::max(1.0, std::fabs(pt.expected)))
            << gmpi_sdk::toUtf8(pt.id) << " " << pt.control << " " << pt.c << ", x " << pt.x;

    // The smooth-step routine: the same extremes, its own curve between them.
    for (auto [x, expected] : {std::pair<float, double>{1.0f, 1.0}, {0.5f, fastAtEighth}, {-1.0f, -1.0}})
    {
        AudioModule m(L"QW_SineShaper");
        m.start();
        m.p->setBool(m.pin("Accurate"), false);
        m.p->setConstant(m.pin("Drive"), 0.025f);
        m.streaming("Input", true);
        m.run(64, 64, [x = x](int, int64_t) { return x; });
        EXPECT_NEAR(m.output("Output").back(), expected, 1e-6) << "fast, x " << x;
    }
}

// Until its routine is chosen the sine shaper writes silence.
TEST(SineShaper, SilentUntilARoutineIsChosen)
{
    AudioModule m(L"QW_SineShaper");
    m.p->setConstant(m.pin("Drive"), 0.025f);
    m.streaming("Input", true);
    std::fill_n(m.p->output(m.pin("Output")), 256, 7.0f);
    m.run(64, 64, [](int, int64_t) { return 1.0f; });
    for (float y : m.output("Output"))
        ASSERT_EQ(y, 0.0f);
    m.p->setBool(m.pin("Accurate"), true);
    m.run(64, 64, [](int, int64_t) { return 1.0f; });
    EXPECT_NEAR(m.output("Output").back(), 1.0f, 1e-6);
}

// The crusher over a ramp: taken samples, held values.
std::vector<float> crush(float rate, int bits, const std::function<float(int64_t)>& x, int64_t total = 256)
{
    AudioModule m(L"QW_Crusher", 48000.0f);
    m.start();
    m.p->setFloat(m.pin("Rate"), rate);
    m.p->setInt(m.pin("Bits"), bits);
    m.streaming("Input", true);
    m.run(total, 7, [&](int, int64_t t) { return x(t); });
    return m.output("Output");
}

TEST(Crusher, QuantisesToTheMiddleOfEachStep)
{
    auto ramp = [](int64_t t) { return -1.5f + 3.0f * float(t) / 256.0f; }; // -1.5 .. 1.5
    const auto one = crush(0.0f, 1, ramp);
    for (int64_t t = 0; t < 256; ++t)
        EXPECT_NEAR(one[size_t(t)], ramp(t) >= 0.0f ? 0.5f : -0.5f, 1e-6) << t;
    EXPECT_NEAR(crush(0.0f, 1, [](int64_t) { return 1.0f; }).back(), 0.5f, 1e-6);
    EXPECT_NEAR(crush(0.0f, 1, [](int64_t) { return 7.0f; }).back(), 0.5f, 1e-6);

    const auto two = crush(0.0f, 2, ramp);
    for (int64_t t = 0; t < 256; ++t)
    {
        const float x = std::clamp(ramp(t), -1.0f, 1.0f);
        const double level = x < -0.5f ? -0.75 : (x < 0.0f ? -0.25 : (x < 0.5f ? 0.25 : 0.75));
        EXPECT_NEAR(two[size_t(t)], level, 1e-6) << t;
    }
    // Bits limited to [1, 32]; 32 passes the signal.
    for (int64_t t : {0, 100, 255})
    {
        EXPECT_NEAR(crush(0.0f, INT_MIN, ramp)[size_t(t)], one[size_t(t)], 0.0) << t;
        EXPECT_EQ(crush(0.0f, INT_MAX, ramp)[size_t(t)], ramp(t)) << t;
    }
}

TEST(Crusher, HoldsAtTheRate)
{
    auto ramp = [](int64_t t) { return float(t) / 1024.0f; };
    const auto quarter = crush(12000.0f, 32, ramp);
    for (int64_t t = 0; t < 256; ++t)
        ASSERT_EQ(quarter[size_t(t)], ramp(t / 4 * 4)) << t;
    // At or below 0, not a number and far above the rate: every sample.
    for (float rate : {0.0f, -5.0f, kNaN, 1e30f, kInf})
    {
        const auto all = crush(rate, 32, ramp);
        for (int64_t t = 0; t < 256; ++t)
            ASSERT_EQ(all[size_t(t)], ramp(t)) << "rate " << rate << " at " << t;
    }
}

TEST(Crusher, NonFiniteSamplesGiveFiniteSteps)
{
    const float xs[] = {kNaN, kInf, -kInf, 0.25f};
    for (int bits : {1, 8, 32})
    {
        const auto y = crush(
            0.0f, bits, [&](int64_t t) { return xs[t % 4]; }, 64);
        for (int64_t t = 0; t < 64; ++t)
            ASSERT_TRUE(std::isfinite(y[size_t(t)])) << bits << " bits at " << t;
        if (bits == 1)
        {
            EXPECT_NEAR(y[0], 0.5f, 1e-6); // NaN counts as 0
            EXPECT_NEAR(y[1], 0.5f, 1e-6);
            EXPECT_NEAR(y[2], -0.5f, 1e-6);
        }
    }
}

// Adds a failure at the first sample where the output as written, or as a
// reader that takes the value at each static report sees it, lies further
// than `tolerance` from expected(t).
void expectWrittenAndSeen(const qwtest::Recording& r, const std::string& output,
                          const std::function<double(size_t t)>& expected, double tolerance, const std::string& where)
{
    const auto& written = r.out(output);
    const auto seen = r.seen(output);
    for (size_t t = 0; t < written.size(); ++t)
    {
        const double e = expected(t);
        if (!(std::fabs(written[t] - e) <= tolerance && std::fabs(seen[t] - e) <= tolerance))
        {
            ADD_FAILURE() << where << " at " << t << ": written " << written[t] << ", seen " << seen[t] << ", not "
                          << e;
            return;
        }
    }
}

// A control change over a static input and over a streaming one: the input
// at x0 until 2500 and x1 from there, the control changing at 1500. Each piece
// of the output is expected both as written and as seen, at any block size.
struct ControlChange
{
    const wchar_t* id;
    const char* what;
    const char* output;
    float x0, x1;
    std::function<void(qwtest::SignalRun&)> controls; // their values at 0 and the change at 1500
    double before, after, next;                       // until 1500, from 1500, from 2500 (x1)
    bool waits; // over a static input the change waits for the input's next change
};

TEST(WaveShapers, AControlChangeOverAStaticInputIsWrittenAsItIsSeen)
{
    const auto text = [](const wchar_t* from, const wchar_t* to) {
        return [=](qwtest::SignalRun& run) {
            run.processor().setText(run.pin("Formula"), from, 0);
            run.processor().setText(run.pin("Formula"), to, 1500);
        };
    };
    const auto change = [](const char* pin, double from, double to, const wchar_t* formula = nullptr) {
        return [=](qwtest::SignalRun& run) {
            if (formula)
                run.processor().setText(run.pin("Formula"), formula, 0);
            run.set(pin, from).set(pin, to, 1500);
        };
    };
    const double sin8 = std::sin(2 * kPi / 8), sin16 = std::sin(2 * kPi / 16);
    const ControlChange cases[] = {
        // The negative part, negated from 1500 on.
        {L"QW_SignSplit", "invert on", "Negative", -0.4f, -0.2f, change("Invert Negative", 0, 1), -0.4, 0.4, 0.2,
         false},
        // Drive 0.025: phases of 0.125 and 0.0625 turns, by either routine.
        {L"QW_SineShaper", "accurate off", "Output", 0.5f, 0.25f, change("Accurate", 1, 0), sin8, smoothStep(0.125),
         smoothStep(0.0625), false},
        {L"QW_SineShaper", "accurate on", "Output", 0.5f, 0.25f, change("Accurate", 0, 1), smoothStep(0.125), sin8,
         sin16, false},
        // Every sample taken; 0.3 in the third of four steps (0.25), then the
        // upper of two (0.5); -0.3 in the lower (-0.5). The output is reported
        // on the input's changes only, so a static output keeps its value.
        {L"QW_Crusher", "bits 2 to 1", "Output", 0.3f, -0.3f, change("Bits", 2, 1), 0.25, 0.5, -0.5, true},
        {L"QW_FormulaShaper", "formula", "Output", -0.5f, -0.25f, text(L"x", L"x*x"), -0.5, 0.25, 0.0625, false},
        {L"QW_FormulaShaper", "a", "Output", -0.5f, -0.25f, change("A", 0.5, 1, L"x*a"), -0.25, -0.5, -0.25, false},
        {L"QW_FormulaShaper", "b", "Output", -0.5f, -0.25f, change("B", 0.5, 1, L"x*b"), -0.25, -0.5, -0.25, false},
        {L"QW_FormulaShaper", "odd", "Output", -0.5f, -0.25f, change("Odd Symmetric", 0, 1, L"x*x"), 0.25, -0.25,
         -0.0625, false},
    };
    for (const ControlChange& k : cases)
        for (bool streams : {false, true})
            qwtest::sameAtBlocks(
                [&](int block) {
                    qwtest::SignalRun run(k.id, 44100.0f, block);
                    k.controls(run);
                    if (streams)
                        run.stream("Input", [&](int64_t t) { return t < 2500 ? k.x0 : k.x1; });
                    else
                        run.constant("Input", k.x0).constant("Input", k.x1, 2500);
                    const qwtest::Recording r = run.run(3000);
                    const double pieces[] = {k.before, k.waits && !streams ? k.before : k.after, k.next};
                    expectWrittenAndSeen(
                        r, k.output,
                        [&](size_t t) {
                            return pieces[t < 1500 ? 0 : t < 2500 ? 1 : 2];
                        },
                        1e-5,
                        gmpi_sdk::toUtf8(k.id) + " " + k.what + (streams ? ", streaming" : ", static") +
                            ", blocks of " + std::to_string(block));
                    return r;
                },
                {1, 64, 4096});
}

TEST(Crusher, AnInputThatStopsDuringAHoldIsTakenWhereItStops)
{
    // Every fourth sample taken (a quarter of the rate) from a ramp that stops
    // at 1502 at 0.8, halfway through the hold taken at 1500, and streams again
    // from 2501. The output is reported static where the input stops: the
    // static input is taken there, so what is written is what is seen; a new
    // stream is taken at once and then every fourth sample again.
    const auto ramp = [](int64_t t) { return float(t) / 4096.0f; };
    qwtest::sameAtBlocks(
        [&](int block) {
            qwtest::SignalRun run(L"QW_Crusher", 44100.0f, block);
            run.set("Rate", 11025).set("Bits", 32);
            run.stream("Input", ramp).constant("Input", 0.8f, 1502).stream("Input", ramp, 2501);
            const qwtest::Recording r = run.run(3000);
            expectWrittenAndSeen(
                r, "Output",
                [&](size_t u) {
                    const auto t = int64_t(u);
                    return t < 1502 ? ramp(t / 4 * 4) : t < 2501 ? 0.8f : ramp(2501 + (t - 2501) / 4 * 4);
                },
                0.0, "blocks of " + std::to_string(block));
            EXPECT_EQ(r.lastChange("Output", false), 1502) << "blocks of " << block;
            EXPECT_EQ(r.lastChange("Output", true), 2501) << "blocks of " << block;
            return r;
        },
        {1, 64, 4096});
}

struct FreezeCase
{
    int polarity;
    int previous;
};

TEST(DeNoiser, ANewThresholdOverAStaticInputWaitsForTheInputsNextChange)
{
    // The input at 0.15 with the threshold at -20 dB (0.1); at 1500 it becomes
    // -40 dB (0.01), and at 2500 the input 0.3. The output is reported only
    // on the input's changes: over a static input the value it was reported
    // with holds, written and seen, at any block size, and the new threshold
    // counts from the next change; over a streaming input it counts at once.
    struct Case
    {
        const char* what;
        bool streams;
        float until2500, from2500; // 0.15 - T and 0.3 - T
    };
    const float t20 = 0.1f, t40 = 0.01f; // 10^(dB / 20)
    const Case cases[] = {
        {"static", false, 0.15f - t20, 0.3f - t40},
        {"streaming", true, 0.15f - t40, 0.3f - t40},
    };
    for (const Case& k : cases)
        qwtest::sameAtBlocks(
            [&](int block) {
                qwtest::SignalRun run(L"QW_DeNoiser", 44100.0f, block);
                run.set("Threshold dB", -20).set("Threshold dB", -40, 1500);
                if (k.streams)
                    run.stream("Input", [](int64_t t) { return t < 2500 ? 0.15f : 0.3f; });
                else
                    run.constant("Input", 0.15f).constant("Input", 0.3f, 2500);
                const qwtest::Recording r = run.run(3000);
                const std::string where = std::string(k.what) + ", blocks of " + std::to_string(block);
                const auto& written = r.out("Output");
                EXPECT_NEAR(written[0], 0.05, 1e-6) << where;
                EXPECT_NEAR(written[1500], k.until2500, 1e-6) << where;
                EXPECT_NEAR(written[2500], k.from2500, 1e-6) << where;
                expectWrittenAndSeen(
                    r, "Output",
                    [&](size_t t) {
                        return written[t < 1500 ? 0 : t < 2500 ? 1500 : 2500];
                    },
                    0.0, where);
                return r;
            },
            {1, 64, 4096});
}

TEST(Freezer, HoldsBetweenTheEdges)
{
    for (auto c : {FreezeCase{0, 0}, FreezeCase{0, 1}, FreezeCase{1, 0}, FreezeCase{1, 1}})
    {
        AudioModule m(L"QW_Freezer");
        m.start();
        m.p->setInt(m.pin("Polarity"), c.polarity);
        m.p->setInt(m.pin("Frozen Sample"), c.previous);
        m.streaming("Input", true);
        m.streaming("Gate", true);
        const int gatePin = m.pin("Gate");
        const float closed = c.polarity == 0 ? 1.0f : -1.0f, open = -closed;
        auto x = [](int64_t t) { return 0.001f * float(t + 1); };
        m.run(300, 7,
              [&](int pin, int64_t t) { return pin == gatePin ? (t >= 100 && t < 200 ? closed : open) : x(t); });
        const auto& y = m.output("Output");
        const float held = x(c.previous ? 99 : 100);
        for (int64_t t = 0; t < 300; ++t)
            ASSERT_EQ(y[size_t(t)], t >= 100 && t < 200 ? held : x(t)) << "polarity " << c.polarity << " at " << t;
        const auto r = m.reports("Output");
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[r.size() - 2], (std::pair<int64_t, bool>{100, false}));
        EXPECT_EQ(r.back(), (std::pair<int64_t, bool>{200, true}));
    }
}
} // namespace
