// The frame pitch shifters, mono and stereo, through the built bundle: frame
// sizes by rate (read from the tail of four frames), the pitch heard at the
// output, held and moving, level correction on matching halves, a silent
// stereo channel, recorded outputs; and their kernels on their own: the lag
// search, the spreading weights and the crossfade level correction against
// hand-worked values. Runs at blocks of 1, 7 and 64.
#include "mp_sdk_common.h"
#include "pitch_kernels.h"
#include "signal_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using qw::fm::fcmpl;
using qwtest::Recording;
using qwtest::SignalRun;

// --- kernels ---

TEST(PitchKernels, FrameSizeByRateAndExponent)
{
    struct Case
    {
        float rate;
        int exponent;
        int n;
    };
    const Case cases[] = {
        {44100.0f, 5, 512},   {48000.0f, 20, 8192},   {96000.0f, 13, 16384}, {192000.0f, 9, 2048},
        {88200.0f, 11, 4096}, {176400.0f, 13, 32768}, {50000.0f, 11, 0},     {32000.0f, 11, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qw::pitch::frameSize(qw::pitch::rateFactor(c.rate), c.exponent), c.n) << c.rate << " " << c.exponent;
}

TEST(PitchKernels, LagSearchFindsTheLagItWasBuiltWith)
{
    constexpr int kMask = 4095;
    std::vector<float> line(4096);
    const auto noise = qwtest::noise(11);
    for (int i = 0; i < 4096; ++i)
        line[size_t(i)] = noise(i);
    const int newest = 100; // the search wraps below index 0
    const int lag = 77;
    std::vector<float> value;
    std::vector<int32_t> back;
    for (int p = 0; p < 32; ++p)
    {
        back.push_back(40 + 33 * p);
        value.push_back(line[size_t((newest - back.back() - lag) & kMask)]);
    }
    std::vector<float> cost(512);
    EXPECT_EQ(qw::pitch::bestLag(line.data(), kMask, newest, value.data(), back.data(), 32, 512, cost.data()), lag);

    // A line that repeats every 50 entries (away from its wrap) matches at
    // 27, 77, 127, ...: the smallest of the equal lags wins.
    const int middle = 3000;
    for (int i = 0; i < 4096; ++i)
        line[size_t(i)] = noise(i % 50);
    for (int p = 0; p < 32; ++p)
        value[size_t(p)] = line[size_t(middle - back[size_t(p)] - lag)];
    EXPECT_EQ(qw::pitch::bestLag(line.data(), kMask, middle, value.data(), back.data(), 32, 512, cost.data()), 27);
    // Every lag equal: 0.
    std::fill(line.begin(), line.end(), 0.25f);
    EXPECT_EQ(qw::pitch::bestLag(line.data(), kMask, newest, value.data(), back.data(), 32, 512, cost.data()), 0);
}

TEST(PitchKernels, SpreadingWeights)
{
    float w[4];
    qw::pitch::spreadWeights(0.5f, w);
    EXPECT_FLOAT_EQ(w[0], -0.125f);
    EXPECT_FLOAT_EQ(w[1], 0.625f);
    EXPECT_FLOAT_EQ(w[2], 0.625f);
    EXPECT_FLOAT_EQ(w[3], -0.125f);
    qw::pitch::spreadWeights(0.0f, w);
    EXPECT_EQ(w[1], 1.0f);
    EXPECT_EQ(w[0] + w[2] + w[3], 0.0f);
    for (float u : {0.0f, 0.1f, 0.25f, 0.3333f, 0.75f, 0.9f, 0.999f})
    {
        qw::pitch::spreadWeights(u, w);
        EXPECT_NEAR(double(w[0]) + w[1] + w[2] + w[3], 1.0, 1e-6) << u;
    }
}

TEST(PitchKernels, LevelCorrectionOfOppositeHalves)
{
    // t = 0, 1/4, 1/2, 3/4: S1 = sum (1 - t) + t = 4, S2 = sum |1 - 2t| = 2,
    // q = 0.5; g = 1 / (1 - 3.3 t (1 - t)).
    const float gains[4] = {1.0f, 1.0f / (1.0f - 3.3f * 0.1875f), 1.0f / (1.0f - 3.3f * 0.25f),
                            1.0f / (1.0f - 3.3f * 0.1875f)};
    EXPECT_NEAR(gains[1], 2.6230, 1e-4);
    EXPECT_NEAR(gains[2], 5.7143, 1e-4);
    float a[4] = {1, 1, 1, 1}, b[4] = {-1, -1, -1, -1};
    const auto c = qw::pitch::compensateChannel(a, b, 4, 0);
    EXPECT_DOUBLE_EQ(c.s1, 4.0);
    EXPECT_DOUBLE_EQ(c.s2, 2.0);
    EXPECT_EQ(c.q, 0.5f);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_FLOAT_EQ(a[m], gains[m]) << m;
        EXPECT_FLOAT_EQ(b[m], -gains[m]) << m;
    }

    // Matching halves change nothing; stereo decides per channel: the left
    // pair matches, the right pair is opposite.
    float same[4] = {1, 1, 1, 1}, other[4] = {1, 1, 1, 1};
    EXPECT_EQ(qw::pitch::compensateChannel(same, other, 4, 0).q, 1.0f);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(same[m] + other[m], 2.0f);
    fcmpl sa[4], sb[4];
    for (int m = 0; m < 4; ++m)
    {
        sa[m] = {0.5f, 1.0f};
        sb[m] = {0.5f, -1.0f};
    }
    qw::pitch::compensateAM(sa, sb, 4);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ(sa[m].re, 0.5f);
        EXPECT_EQ(sb[m].re, 0.5f);
        EXPECT_FLOAT_EQ(sa[m].im, gains[m]);
        EXPECT_FLOAT_EQ(sb[m].im, -gains[m]);
    }
}

// --- through the bundle ---

struct Shifter
{
    std::wstring id;
    std::vector<std::string> ins, outs;
};
const Shifter kMono{L"QW_PitchShifter2", {"Signal"}, {"Output"}};
const Shifter kStereo{L"QW_PitchShifter2ST", {"Left", "Right"}, {"Left Out", "Right Out"}};

// Noise into the first input from 0, static from `stop`; the frame size
// reads as the tail's length (four frames).
Recording runTail(const Shifter& s, float rate, int exponent, int block, int64_t stop, int64_t length)
{
    SignalRun run(s.id, rate, block);
    run.set("Frame Size", exponent).stream(s.ins[0], qwtest::noise(2, 0.5)).constant(s.ins[0], 0.0f, stop);
    return run.run(length);
}

TEST(PitchShifter2, FrameSizeIsAQuarterOfTheTail)
{
    struct Case
    {
        float rate;
        int exponent;
        int64_t n;
    };
    const Case cases[] = {{44100.0f, 5, 512}, {48000.0f, 20, 8192}, {96000.0f, 13, 16384}, {192000.0f, 9, 2048}};
    constexpr int64_t stop = 3000;
    for (const Shifter& s : {kMono, kStereo})
        for (const Case& c : cases)
        {
            const Recording r = qwtest::sameAtBlocks(
                [&](int block) { return runTail(s, c.rate, c.exponent, block, stop, stop + 4 * c.n + 100); });
            for (const auto& out : s.outs)
            {
                EXPECT_EQ(r.lastChange(out, true), 0) << out;
                EXPECT_EQ(r.lastChange(out, false), stop + 4 * c.n) << out << ", N = " << c.n;
                const auto& y = r.out(out);
                for (size_t t = size_t(stop + 4 * c.n); t < y.size(); ++t)
                    ASSERT_EQ(y[t], 0.0f) << t;
            }
        }
}

TEST(PitchShifter2, NeverRunsAtOtherRates)
{
    for (const Shifter& s : {kMono, kStereo})
    {
        SignalRun run(s.id, 50000.0f, 64);
        run.stream(s.ins[0], qwtest::sine(1000.0, 50000.0)).set("Frame Size", 10, 500).constant(s.ins[0], 0.0f, 3000);
        run.stream(s.ins[0], qwtest::noise(1), 4000);
        const Recording r = run.run(20000);
        for (const auto& out : s.outs)
        {
            for (const auto& c : r.changes(out))
                EXPECT_FALSE(c.streaming) << c.time;
            for (float v : r.out(out))
                ASSERT_EQ(v, 0.0f);
        }
    }
}

TEST(PitchShifter2, ExponentChangeEmptiesTheBuffersAndEndsATail)
{
    // During the tail: silent from the change on.
    const Recording tail = qwtest::sameAtBlocks([&](int block) {
        SignalRun run(L"QW_PitchShifter2", 48000.0f, block);
        run.set("Frame Size", 11).stream("Signal", qwtest::noise(3)).constant("Signal", 0.0f, 5000);
        run.set("Frame Size", 10, 6000);
        return run.run(12000);
    });
    EXPECT_EQ(tail.lastChange("Output", false), 6000);
    for (size_t t = 6000; t < 12000; ++t)
        ASSERT_EQ(tail.out("Output")[t], 0.0f) << t;
    EXPECT_NE(tail.out("Output")[5999], 0.0f);

    // While streaming: the new frames start from an empty ring, so the first
    // frame's worth of output is silence, and sound follows.
    constexpr int64_t n = 4096;
    const Recording on = qwtest::sameAtBlocks([&](int block) {
        SignalRun run(L"QW_PitchShifter2", 48000.0f, block);
        run.set("Frame Size", 11).stream("Signal", qwtest::noise(3)).set("Frame Size", 12, 7000);
        return run.run(7000 + 3 * n);
    });
    const auto& y = on.out("Output");
    EXPECT_NE(y[6999], 0.0f);
    for (int64_t t = 7000; t < 7000 + n; ++t)
        ASSERT_EQ(y[size_t(t)], 0.0f) << t;
    double energy = 0;
    for (int64_t t = 7000 + n; t < 7000 + 3 * n; ++t)
        energy += double(y[size_t(t)]) * y[size_t(t)];
    EXPECT_GT(energy, 100.0);
    EXPECT_EQ(on.lastChange("Output", true), 0);
    EXPECT_LE(on.lastChange("Output", false), 0) << "streams on through the change";
}

// A 1 kHz sine into the first (or the given) input with the pitch held.
Recording runSine(const Shifter& s, float rate, float pitch, bool antiAlias, int block, int64_t length,
                  size_t input = 0)
{
    SignalRun run(s.id, rate, block);
    run.set("Frame Size", 11).set("Anti-Alias", antiAlias ? 1 : 0).constant("Pitch", pitch);
    run.stream(s.ins[input], qwtest::sine(1000.0, rate, 0.5));
    return run.run(length);
}

TEST(PitchShifter2, PitchHeardAtTheOutput)
{
    struct Case
    {
        float pitch;
        double heard; // Hz
    };
    const Case cases[] = {{0.0f, 1000.0}, {0.1f, 2000.0}, {-0.1f, 500.0}, {0.15f, 2000.0}, {-0.15f, 500.0}};
    for (const Shifter& s : {kMono, kStereo})
        for (float rate : {48000.0f, 96000.0f})
            for (bool aa : {false, true})
                for (const Case& c : cases)
                {
                    const int64_t n = rate > 50000.0f ? 4096 : 2048;
                    const int64_t length = 4 * n + 16384;
                    const Recording r =
                        qwtest::sameAtBlocks([&](int block) { return runSine(s, rate, c.pitch, aa, block, length); });
                    const double f = qwtest::peakFrequency(r.out(s.outs[0]), rate, 4 * n, length);
                    EXPECT_NEAR(f, c.heard, 0.01 * c.heard)
                        << gmpi_sdk::toUtf8(s.id) << " at " << rate << ", pitch " << c.pitch << ", aa " << aa;
                    if (s.outs.size() > 1)
                    {
                        for (float v : r.out(s.outs[1]))
                            ASSERT_EQ(v, 0.0f) << "the silent channel stays silent";
                    }
                }
}

TEST(PitchShifter2, StereoChannelsStayApart)
{
    // The sine on the right, silence on the left: mirrored.
    const int64_t length = 4 * 2048 + 16384;
    const Recording r =
        qwtest::sameAtBlocks([&](int block) { return runSine(kStereo, 48000, 0.1f, false, block, length, 1); });
    for (float v : r.out("Left Out"))
        ASSERT_EQ(v, 0.0f);
    EXPECT_NEAR(qwtest::peakFrequency(r.out("Right Out"), 48000, 4 * 2048, length), 2000.0, 20.0);
    // Both channels the same: the same samples as mono on each.
    const Recording mono = runSine(kMono, 48000, 0.1f, false, 64, length);
    SignalRun both(kStereo.id, 48000, 64);
    both.set("Frame Size", 11).constant("Pitch", 0.1f);
    both.stream("Left", qwtest::sine(1000.0, 48000, 0.5)).stream("Right", qwtest::sine(1000.0, 48000, 0.5));
    const Recording st = both.run(length);
    const auto& m = mono.out("Output");
    for (size_t t = 0; t < m.size(); ++t)
    {
        ASSERT_NEAR(st.out("Left Out")[t], m[t], 1e-6) << t;
        ASSERT_EQ(st.out("Left Out")[t], st.out("Right Out")[t]) << t;
    }
}

TEST(PitchShifter2, LevelCorrectionLeavesMatchingHalvesAlone)
{
    constexpr int64_t n = 2048;
    for (const Shifter& s : {kMono, kStereo})
        for (bool aa : {false, true})
        {
            auto scenario = [&](bool correct) {
                return qwtest::sameAtBlocks([&](int block) {
                    SignalRun run(s.id, 48000, block);
                    run.set("Frame Size", 11).set("Anti-Alias", aa ? 1 : 0).set("Level Correction", correct ? 1 : 0);
                    for (const auto& in : s.ins)
                        run.stream(in, [](int64_t) { return 0.5f; });
                    return run.run(8 * n);
                });
            };
            const Recording off = scenario(false), on = scenario(true);
            for (const auto& out : s.outs)
            {
                for (int64_t t = 4 * n; t < 8 * n; ++t)
                    ASSERT_EQ(on.out(out)[size_t(t)], off.out(out)[size_t(t)]) << t;
                EXPECT_NEAR(off.out(out)[size_t(6 * n)], 0.5f, 1e-5);
            }
        }
}
} // namespace

namespace
{
// The pitch: held, then stepping into the middle of half frames, then
// swept, then held again.
float movingPitch(int64_t t)
{
    if (t < 6000)
        return 0.05f;
    if (t < 12000)
        return (t / 700) % 2 ? -0.04f : 0.03f;
    if (t < 18000)
        return 0.08f * static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(t) / 3000.0));
    return -0.02f;
}

// For frames of n: a square wave between -0.08 and 0.08 that rises at 11/16
// of one half frame and falls there in the next, after the sum of the half
// frame's ratios is foreseen (at 5/8): the frames placed for it land with
// their tops up to 0.37 half frames past their starts, or as far further
// back.
float lateMoves(int64_t n, int64_t t)
{
    const int64_t half = n / 2;
    const bool late = t % half >= half * 11 / 16;
    const bool even = (t / half) % 2 == 0;
    return late == even ? 0.08f : -0.08f;
}
} // namespace

// Half frames of 256 samples (N = 512 at 48 kHz): at blocks of 2048 most lag
// searches run whole where their half frame starts; at blocks of 1, 7 and 64
// each is done ahead over the calls before it, and frames whose tops lie
// past their starts are made as their input comes. The same lags and the
// same frames, so the same samples.
TEST(PitchShifter2, SearchDoneAheadChoosesAsTheWholeSearch)
{
    const qwtest::Signal pitches[] = {movingPitch, [](int64_t t) { return lateMoves(512, t); }};
    for (const Shifter& s : {kMono, kStereo})
        for (int extras : {0, 1})
            for (const auto& pitch : pitches)
                qwtest::sameAtBlocks(
                    [&](int block) {
                        SignalRun run(s.id, 48000.0f, block);
                        run.set("Frame Size", 9).set("Anti-Alias", extras).set("Level Correction", extras);
                        run.stream("Pitch", pitch);
                        for (size_t k = 0; k < s.ins.size(); ++k)
                            run.stream(s.ins[k], qwtest::noise(int(20 + k), 0.5));
                        return run.run(24000);
                    },
                    {2048, 1, 7, 64});
}

namespace
{
// FNV-1a of the bits of every output sample, the outputs in pin order.
uint64_t hashOf(const Recording& r, const std::vector<std::string>& outs)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto& out : outs)
        for (float v : r.out(out))
        {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// One recorded run: a rate, a frame exponent (frames of n) and, by
// anti-aliasing + 2 x level correction, the hash of the mono and the stereo
// shifter's outputs over 6n samples (noise in, blocks of 37).
struct Recorded
{
    float rate;
    int exponent;
    int64_t n;
    uint64_t mono[4], stereo[4];
};

void expectRecorded(const Recorded& c, const std::function<float(int64_t n, int64_t t)>& pitch, const char* what)
{
    for (const Shifter& s : {kMono, kStereo})
        for (int options = 0; options < 4; ++options)
        {
            SignalRun run(s.id, c.rate, 37);
            run.set("Frame Size", c.exponent).set("Anti-Alias", options & 1).set("Level Correction", options >> 1);
            const int64_t n = c.n;
            run.stream("Pitch", [n, &pitch](int64_t t) { return pitch(n, t); });
            for (size_t k = 0; k < s.ins.size(); ++k)
                run.stream(s.ins[k], qwtest::noise(uint32_t(40 + k), 0.5));
            const uint64_t h = hashOf(run.run(6 * n), s.outs);
            const uint64_t expected = (s.id == kMono.id ? c.mono : c.stereo)[options];
            EXPECT_EQ(h, expected) << what << ", " << gmpi_sdk::toUtf8(s.id) << " at " << c.rate << ", N = " << c.n
                                   << ", anti-alias " << (options & 1) << ", level correction " << (options >> 1)
                                   << std::hex << ": 0x" << h;
        }
}

// Held at 0.05; or stepping only before 5/8 of a half frame (to -0.06 at
// 3/10 of the fourth, to 0.09 at 11/20 of the sixth), so the sum of each
// half frame's ratios comes out as foreseen.
float heldPitch(int64_t, int64_t)
{
    return 0.05f;
}
float earlyStepPitch(int64_t n, int64_t t)
{
    const int64_t half = n / 2;
    if (t < 3 * half + 3 * half / 10)
        return 0.05f;
    if (t < 5 * half + 11 * half / 20)
        return -0.06f;
    return 0.09f;
}

// The pitch for a frame of n: held, stepped late in a half frame and early
// in another, swept, then held.
float pitchFor(int64_t n, int64_t t)
{
    const int64_t half = n / 2;
    if (t < 5 * half + 9 * half / 10)
        return 0.05f;
    if (t < 7 * half + half / 5)
        return -0.06f;
    if (t < 9 * half)
        return 0.09f * static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(t) / (1.3 * half)));
    return 0.02f;
}
} // namespace

// While the sum of each half frame's ratios comes out as foreseen, the
// samples are those of the shifters that made every frame whole at its half
// frame's start and searched with the ratios as they came (hashes recorded
// from that code): made entry by entry over the half frame, with the first
// half made ahead where level correction needs it whole, the samples are the
// same to the bit, with and without anti-aliasing and level correction, at
// frames of 512 to 16384.
TEST(PitchShifter2, HeldPitchGivesTheSamplesOfFramesMadeWholeAtTheStart)
{
    const Recorded held[] = {
        {48000.0f,
         11,
         2048,
         {0xc9c4a048d8545144ull, 0xd1739d9d9198e4c3ull, 0x1bb0070f9e6b9db7ull, 0x8684db65e3939859ull},
         {0x14a37914f71ab191ull, 0x93ab48c0c69dd5fcull, 0x437ccff36d81c6b8ull, 0xc0890cdfb51ec7f5ull}},
        {192000.0f,
         10,
         4096,
         {0xf827b6759a535abfull, 0x3e3f5a9e151ea12full, 0x8dd714053da6563bull, 0xbbc177fadb396bcull},
         {0x93372678dd7b3e5full, 0x489ff8c408e027faull, 0x5e00cfa3e8b4d14dull, 0xe30bfeca6c876969ull}},
        {96000.0f,
         13,
         16384,
         {0x628f4ca035ade58full, 0xedf3a87bd1298090ull, 0x323bd55b7e4703a6ull, 0x352a015d6c930f71ull},
         {0x93495c9cd73aa85full, 0xc6211cd9455321abull, 0x3753013192e88a43ull, 0x81bafd4d92545c23ull}},
        {44100.0f,
         9,
         512,
         {0x13fb0f1dfab7d0aaull, 0xe914bcdd014659f0ull, 0x8ec7856e6152030eull, 0x4681b1baf4edce93ull},
         {0xf5a6014aad84c8d3ull, 0x5cdcd7a0f4e14c24ull, 0x533d55fb629faabdull, 0x52e73953ed51c331ull}},
    };
    for (const Recorded& c : held)
        expectRecorded(c, heldPitch, "held");
    const Recorded early[] = {
        {48000.0f,
         11,
         2048,
         {0xf3f4ffcaf934aeb1ull, 0x3364ddcbf41e1688ull, 0x11d080de59e4e5a7ull, 0x18bba0781a723d0eull},
         {0x86f9855fd0ee6e8eull, 0x283415ce9fe55d79ull, 0x94bb214342c4a190ull, 0xafca2b2d17dddd7bull}},
        {192000.0f,
         10,
         4096,
         {0xc5ccf0003efecae1ull, 0xd4452c5a23be1eeull, 0x5d3f06994a36ddb3ull, 0xac274527df1cfad0ull},
         {0x73335b0deb47f646ull, 0xd75bd8a1700e6b01ull, 0xf27acc68e354f32bull, 0x74fbcabf9efd7871ull}},
        {44100.0f,
         9,
         512,
         {0x756f523b3bf066f3ull, 0x92eeccd765c15d62ull, 0x626bdd8f27614c0bull, 0xfee597490d9fc4a2ull},
         {0x2784b688c7a67deull, 0xcc7ff10653e45797ull, 0x68557524fd97b36dull, 0xa57ee5b8dd740dbaull}},
    };
    for (const Recorded& c : early)
        expectRecorded(c, earlyStepPitch, "stepping early in half frames");
}

// The samples while the pitch moves after the sum of a half frame's ratios
// is foreseen (searched and placed for the foreseen sum; hashes recorded from
// this code): stepped late in a half frame and early in another, swept; and
// rising and falling late in every half frame, so that frames land with
// their tops past their starts.
TEST(PitchShifter2, MovingPitchGivesTheRecordedSamples)
{
    const Recorded moving[] = {
        {48000.0f,
         11,
         2048,
         {0xfc57858b8456753eull, 0x7926b3f2e00e0463ull, 0x144ca30fa97c87aeull, 0xa43a0845a705d543ull},
         {0x3fd8d42521134fa2ull, 0xb372a9ffff3b149dull, 0x349e0c59123f017dull, 0x14567db109d70c91ull}},
        {192000.0f,
         10,
         4096,
         {0xf3585c50d45d34d8ull, 0xc066d121fdf3f999ull, 0x472d1e9c5bcc5459ull, 0xce3c772d77ed59c4ull},
         {0xc90adc760ddc9b21ull, 0x7020f94b2351a887ull, 0x262283f6d7dbdff0ull, 0x12f9970f0ac2214aull}},
    };
    for (const Recorded& c : moving)
        expectRecorded(c, pitchFor, "stepped and swept");
    const Recorded late[] = {
        {48000.0f,
         11,
         2048,
         {0x25c0fbf425532343ull, 0xe07390aeab8d05ull, 0xbfa055c6d43bda27ull, 0x9c1232ecd9849d07ull},
         {0xa884577e867dc7b7ull, 0x2341462be7cca3bcull, 0xc5eb3d7f7da942d5ull, 0x1c4897eb43419889ull}},
        {192000.0f,
         10,
         4096,
         {0xb2c80f722267ecc0ull, 0xa8c90715d24b024bull, 0xf6832621b2431478ull, 0xefdb7d0300496322ull},
         {0xae2cfd429a909097ull, 0x51bc577432dbd439ull, 0xe6205d40b25162fbull, 0xfc80fc45d237ba41ull}},
    };
    for (const Recorded& c : late)
        expectRecorded(c, lateMoves, "moving late");
}

namespace
{
// --- the pitch heard while it moves ---

// How the pitch input moves, for frames of n at a rate: stepping every 90 ms
// through four values; a slow sine (0.3 Hz) and a fast one (5 Hz); the
// square wave of lateMoves.
enum Motion
{
    kStepped,
    kSlowSine,
    kFastSine,
    kLate
};
const char* const kMotionNames[] = {"stepped", "slow sine", "fast sine", "moving late"};

float motionPitch(int motion, int64_t n, float rate, int64_t t)
{
    const double seconds = double(t) / rate;
    switch (motion)
    {
    case kStepped:
    {
        static const float steps[] = {0.03f, -0.04f, 0.06f, 0.0f};
        return steps[static_cast<int64_t>(seconds / 0.09) % 4];
    }
    case kSlowSine:
        return 0.02f + 0.03f * static_cast<float>(std::sin(6.283185307179586 * 0.3 * seconds));
    case kFastSine:
        return 0.02f + 0.02f * static_cast<float>(std::sin(6.283185307179586 * 5.0 * seconds));
    default:
        return lateMoves(n, t);
    }
}

// The ratio a pitch sample asks for: 2^(10 x sample), one octave at most.
double ratioOf(float pitch)
{
    return std::exp2(std::min(std::max(10.0 * double(pitch), -1.0), 1.0));
}

// A voiced sound: a fundamental at f0 with its second and third harmonics
// (0.3 and 0.15 of it), which leave it two zero crossings a cycle.
qwtest::Signal voiced(double f0, double rate)
{
    return [f0, rate](int64_t t) {
        const double phi = 6.283185307179586 * f0 * double(t) / rate;
        return static_cast<float>(0.4 * (std::sin(phi) + 0.3 * std::sin(2 * phi) + 0.15 * std::sin(3 * phi)));
    };
}

// The rising zero crossings of y in [from, to), each at its linearly
// interpolated time; one counts only after y went below -0.05 since the last.
std::vector<double> risingCrossings(const std::vector<float>& y, int64_t from, int64_t to)
{
    std::vector<double> at;
    bool armed = false;
    for (int64_t t = from + 1; t < to; ++t)
    {
        const float a = y[size_t(t - 1)], b = y[size_t(t)];
        if (a < -0.05f)
            armed = true;
        if (armed && a < 0.0f && b >= 0.0f)
        {
            at.push_back(double(t - 1) + double(a) / double(a - b));
            armed = false;
        }
    }
    return at;
}

struct Heard
{
    double pitch = 0; // the largest |heard / asked - 1| of any frame
    double step = 0;  // the largest sample-to-sample step over the largest the asked pitch gives
};

// The shifter at `rate` with frames of n, the voiced sound at 220 Hz in, the
// pitch moving by `motion`, over `seconds`: frame by frame (windows of n,
// every n/2 from 3n on), the frequency heard (cycles between the first and
// the last rising crossing, over the time between them) against the one
// asked for (220 Hz times the mean ratio over that time of the pitch N - 1
// samples earlier: the output between t and t + 1 reads the input at the
// ratio of sample t + 1 - N), and the largest step between neighbouring
// samples against the largest step of the input times the window's largest
// ratio.
Heard heardWhileMoving(const Shifter& s, float rate, int exponent, int64_t n, int options, int motion, double seconds)
{
    const double f0 = 220.0;
    const int64_t length = int64_t(seconds * rate);
    SignalRun run(s.id, rate, 64);
    run.set("Frame Size", exponent).set("Anti-Alias", options & 1).set("Level Correction", options >> 1);
    const auto pitch = [motion, n, rate](int64_t t) { return motionPitch(motion, n, rate, t); };
    run.stream("Pitch", pitch);
    const qwtest::Signal in = voiced(f0, rate);
    for (const auto& name : s.ins)
        run.stream(name, in);
    const Recording r = run.run(length);
    double inStep = 0;
    for (int64_t t = 1; t < int64_t(rate); ++t)
        inStep = std::max(inStep, std::fabs(double(in(t)) - in(t - 1)));
    std::vector<double> ratio(size_t(length), 1.0); // ratio[t]: read between t and t + 1
    for (int64_t t = n - 1; t < length; ++t)
        ratio[size_t(t)] = ratioOf(pitch(t + 1 - n));
    Heard h;
    for (const auto& out : s.outs)
    {
        const auto& y = r.out(out);
        for (int64_t from = 3 * n; from + n <= length; from += n / 2)
        {
            const std::vector<double> at = risingCrossings(y, from, from + n);
            if (at.size() < 3)
            {
                ADD_FAILURE() << "too few cycles at " << from;
                continue;
            }
            double asked = 0; // cycles between the first and the last crossing
            const double a = at.front(), b = at.back();
            for (int64_t t = int64_t(std::floor(a)); t <= int64_t(std::floor(b)); ++t)
                asked += f0 / rate * ratio[size_t(t)] * (std::min(b, double(t + 1)) - std::max(a, double(t)));
            h.pitch = std::max(h.pitch, std::fabs(double(at.size() - 1) / asked - 1.0));
            double step = 0, most = 0;
            for (int64_t t = from + 1; t < from + n; ++t)
            {
                step = std::max(step, std::fabs(double(y[size_t(t)]) - y[size_t(t - 1)]));
                most = std::max(most, ratio[size_t(t - 1)]);
            }
            h.step = std::max(h.step, step / (inStep * most));
        }
    }
    return h;
}
} // namespace

// The pitch heard frame by frame on a voiced sound while the pitch moves is
// the one asked for within 0.15 % (0.023 % at most where the search took the
// ratios as they came), and no sample-to-sample step is larger than the
// input's at the pitch asked for by more than there (where level correction
// lifts a crossfade: 2.02 % at most).
TEST(PitchShifter2, PitchHeardWhileItMoves)
{
    struct Case
    {
        float rate;
        int exponent;
        int64_t n;
        double seconds;
    };
    const Case cases[] = {{48000.0f, 11, 2048, 2.0}, {192000.0f, 11, 8192, 1.0}};
    for (const Case& c : cases)
        for (const Shifter& s : {kMono, kStereo})
            for (int options : {0, 3})
                for (int motion : {kStepped, kSlowSine, kFastSine, kLate})
                {
                    const Heard h = heardWhileMoving(s, c.rate, c.exponent, c.n, options, motion, c.seconds);
                    const std::string what = gmpi_sdk::toUtf8(s.id) + " at " + std::to_string(int(c.rate)) +
                                             ", N = " + std::to_string(c.n) + ", options " + std::to_string(options) +
                                             ", " + kMotionNames[motion];
                    EXPECT_LE(h.pitch, 0.0015) << what;
                    EXPECT_LE(h.step, 1.021) << what;
                }
}

// Audio near the float limit: the cubic reads (whose terms overflow a float
// long before the value does), the anti-aliased spreading sums, the level
// correction gains (up to 5.7) and the crossfade saturate instead of giving
// infinity or not a number.
TEST(PitchShifter2, AudioNearTheFloatLimitSaturates)
{
    constexpr int64_t n = 512;
    for (const Shifter& s : {kMono, kStereo})
        for (int options = 0; options < 4; ++options)
        {
            // Noise at 0.5 to 1 of the largest float: finite everywhere, and
            // as loud as the input.
            SignalRun loud(s.id, 48000.0f, 64);
            loud.set("Frame Size", 9).set("Anti-Alias", options & 1).set("Level Correction", options >> 1);
            loud.constant("Pitch", 0.05f);
            for (size_t k = 0; k < s.ins.size(); ++k)
            {
                const qwtest::Signal noise = qwtest::noise(uint32_t(7 + k));
                loud.stream(s.ins[k], [noise](int64_t t) {
                    const float x = noise(t);
                    return std::copysign(FLT_MAX * (0.5f + 0.5f * std::fabs(x)), x);
                });
            }
            const Recording r = loud.run(8 * n);
            for (const auto& out : s.outs)
            {
                float most = 0.0f;
                for (size_t t = 0; t < r.out(out).size(); ++t)
                {
                    const float y = r.out(out)[t];
                    ASSERT_TRUE(std::isfinite(y)) << out << " options " << options << " at " << t;
                    most = std::max(most, std::fabs(y));
                }
                EXPECT_GE(most, 0.5f * FLT_MAX) << out << " options " << options;
            }

            // A level held (its negative on the right) gives what 1 held
            // gives, times the level, once the frames hold only input (every
            // lag then costs 0). At 0.8 of the largest float no entry of a
            // frame goes beyond the float range (those that read across the
            // two cells emptied at a start overshoot the input a little) but
            // every cubic read's terms overflow: to float precision. At the largest float the spreading sums
            // overflow too, and the entries beyond the range saturate: within
            // what that costs the crossfade (0.0625 of the weight of the top
            // 8 entries, 8 / 256 at most), saturated.
            auto held = [&](float level) {
                SignalRun run(s.id, 48000.0f, 64);
                run.set("Frame Size", 9).set("Anti-Alias", options & 1).set("Level Correction", options >> 1);
                run.constant("Pitch", 0.03f);
                for (size_t k = 0; k < s.ins.size(); ++k)
                {
                    const float v = k ? -level : level;
                    run.stream(s.ins[k], [v](int64_t) { return v; });
                }
                return run.run(8 * n);
            };
            const Recording one = held(1.0f);
            for (const float level : {0.8f * FLT_MAX, FLT_MAX})
            {
                const Recording large = held(level);
                const double tolerance = level == FLT_MAX ? 2e-3 : 1e-6;
                for (const auto& out : s.outs)
                    for (int64_t t = 4 * n; t < 8 * n; ++t)
                    {
                        const double expected = std::min(
                            std::max(double(one.out(out)[size_t(t)]) * level, -double(FLT_MAX)), double(FLT_MAX));
                        const float y = large.out(out)[size_t(t)];
                        ASSERT_TRUE(std::fabs(y) <= FLT_MAX);
                        ASSERT_NEAR(y / level, expected / level, tolerance)
                            << out << " options " << options << " at " << t << ", level " << level;
                    }
            }
        }
}

// Level correction of halves of opposite sign near the float limit: the input
// steps from 0.9 of the largest float to its negative while the pitch is an
// octave up, so an outgoing half reads after the step and the incoming one
// before it; their gains (about 1.7 in the middle of the fade) take both
// beyond the float range, one each way, and the crossfade of the two
// saturated halves stays finite.
TEST(PitchShifter2, OppositeHalvesNearTheFloatLimitStayFinite)
{
    constexpr int64_t n = 512;
    for (const Shifter& s : {kMono, kStereo})
        for (int aa : {0, 1})
            for (int64_t step = 3 * n; step < 4 * n; step += 61)
            {
                SignalRun run(s.id, 48000.0f, 64);
                run.set("Frame Size", 9).set("Anti-Alias", aa).set("Level Correction", 1).constant("Pitch", 0.1f);
                for (const auto& in : s.ins)
                    run.stream(in, [step](int64_t t) { return t < step ? 0.9f * FLT_MAX : -0.9f * FLT_MAX; });
                const Recording r = run.run(6 * n);
                for (const auto& out : s.outs)
                    for (size_t t = 0; t < r.out(out).size(); ++t)
                        ASSERT_TRUE(std::isfinite(r.out(out)[t])) << out << " anti-alias " << aa << ", step at " << step
                                                                  << ": " << r.out(out)[t] << " at " << t;
            }
}
