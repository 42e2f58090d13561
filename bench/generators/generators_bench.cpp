// Cost per sample of the oscillators, noises, the random LFO and the glides:
// each module through its real process call (blocks of 64, no events) beside
// a bare loop of the same arithmetic over plain arrays; and the Dirac
// oscillator's first open (which fills the shared sine table) against a
// later one (bareDiracOpen: the same call finding the table filled). Compare
// moduleX with bareX of the same arguments.
#include "../bench_support.h"
#include "dirac_table.h"
#include "processing_host.h"
#include "quarter_sine.h"
#include "qw_fm.h"
#include "qw_rnd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every module and bare loop runs blocks of this many samples, and each benchmark reports
// iterations times kBlock items, so the rates read as samples per second.
constexpr int kBlock = 64;
constexpr float kRate = 48000.0f;

using qwbench::noise;

// Pin settings that prepare applies in this order: text values through setFromText, held audio
// inputs through setConstant, then streaming inputs with their buffers filled.
struct Settings
{
    std::vector<std::pair<std::string, std::string>> values; // control pins, as text
    std::vector<std::pair<std::string, float>> held;         // audio inputs held
    std::vector<std::pair<std::string, float>> streaming;    // audio inputs streaming around a value
};

// The host is configured before create, and one block is run after all pins are set so the module
// takes in every pin event before timing starts; after that each timed call sees an empty event
// list.
std::unique_ptr<qwhost::Processor> prepare(qwhost::ProcessingHost& host, const wchar_t* id, const Settings& s)
{
    host.record = false;
    host.sampleRate = kRate;
    host.blockSize = kBlock;
    auto p = host.create(qwbench::bundle("signalkit"), id);
    p->startGraph(0);
    std::string why;
    for (auto& [name, text] : s.values)
        p->setFromText(p->pin(name), text, why);
    for (auto& [name, v] : s.held)
        p->setConstant(p->pin(name), v);
    for (auto& [name, v] : s.streaming)
    {
        p->setStreaming(p->pin(name), true);
        // Each streaming buffer gets v scaled by 1 + 0.01 * noise(i), so consecutive samples
        // differ slightly while staying near v.
        for (int i = 0; i < kBlock; ++i)
            p->input(p->pin(name))[i] = v * (1.0f + 0.01f * noise(i));
    }
    p->run(kBlock); // the pin events; from here on the module sees none
    return p;
}

// host is declared before p, so p is destroyed first.
void runModule(benchmark::State& state, const wchar_t* id, const Settings& s)
{
    qwhost::ProcessingHost host;
    auto p = prepare(host, id, s);
    qwbench::timeProcess(state, *p, kBlock);
}

// A bare block loop: block(control, out) over a control buffer around `centre`.
template <class Block> void runBare(benchmark::State& state, float centre, Block block)
{
    // The control buffer is filled once, outside the timed loop; only the block call is measured.
    float ctl[kBlock], out[kBlock];
    for (int i = 0; i < kBlock; ++i)
        ctl[i] = centre * (1.0f + 0.01f * noise(i));
    for (auto _ : state)
    {
        block(ctl, out);
        // Only the last output sample is marked as used; ClobberMemory keeps the compiler from
        // dropping the stores to out.
        benchmark::DoNotOptimize(out[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// --- sine: argument 0 a static pitch, 1 a pitch streaming at audio rate ---

void moduleSineOsc(benchmark::State& state)
{
    // A pitch of 0.5 gives the exponent 10 * 0.5 - 5 = 0, so both cases run near 440 Hz.
    Settings s{{{"On", "1"}}, {}, {}};
    if (state.range(0))
        s.streaming = {{"Pitch", 0.5f}};
    else
        s.held = {{"Pitch", 0.5f}};
    runModule(state, L"QW_SineOsc", s);
}

void bareSineOsc(benchmark::State& state)
{
    const bool audioRate = state.range(0) != 0;
    const float factor = 440.0f / kRate;
    // The static increment is 2^0 * 440 / 48000, about 0.00917 turn per sample; the cap of 0.25
    // turn also holds for the streaming case.
    float phase = 0.0f, previous = 0.0f, increment = std::min(0.25f, std::exp2(0.0f) * factor);
    // Zero buffers read and clamped every sample as the module reads its modulation inputs; with
    // both at 0, x is just the phase.
    static const float pm[kBlock] = {}, fb[kBlock] = {}; // the modulation inputs, held at 0
    runBare(state, 0.5f, [&](const float* pitch, float* out) {
        for (int i = 0; i < kBlock; ++i)
        {
            if (audioRate)
                increment =
                    std::min(0.25f, qw::fm::exp2Fast(std::clamp(10.0f * pitch[i] - 5.0f, -126.0f, 127.0f)) * factor);
            const float x = phase + std::clamp(pm[i], -1.0f, 1.0f) + std::clamp(fb[i], 0.0f, 1.0f) * previous;
            // x - floor(x) wraps the modulated phase into [0, 1) before the sine lookup.
            previous = out[i] = qw::osc::sineOfTurn(x - std::floor(x));
            phase += increment;
            // Since the phase is below 1 and the increment at most 0.25, one subtraction brings it
            // back into [0, 1).
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
    });
}

// --- pulse: argument = the harmonic limit, at about 19 Hz ---

void modulePulseOsc(benchmark::State& state)
{
    runModule(
        state, L"QW_PulseOsc",
        {{{"Gate", "1"}, {"Harmonics", std::to_string(state.range(0))}, {"Amplitude", "5"}}, {{"Pitch", 0.05f}}, {}});
}

// Folds a turn g onto a quarter wave: u is g's fraction, v its distance to the nearest whole turn,
// and min(0.5 - v, v) * 128 spans 0 to 32; the second half turn is negated. For g = 0.3, u = v =
// 0.3, the index is 0.2 * 128 = 25.6 and the result is positive.
float sineOf(float g)
{
    const float u = g - std::floor(g);
    const float v = std::min(1.0f - u, u);
    const float s = qw::osc::quarterSine(std::min(0.5f - v, v) * 128.0f);
    return u >= 0.5f ? -s : s;
}

void barePulseOsc(benchmark::State& state)
{
    // exp2Acc(0.05 * 10 - 5) is 2^-4.5, so f is about 19.4 Hz and the increment about 0.000405
    // turn per sample.
    const float f = 440.0f * qw::fm::exp2Acc(0.05f * 10.0f - 5.0f);
    // N is the harmonic count, capped below the Nyquist limit (about 1233 at this f) and by the
    // argument; A and B are its whole and fractional parts, C = 0.25 / N. For argument 5: A = 5, B
    // = 0, C = 0.05.
    const float N = std::min(kRate * 0.5f / f - 1.0f, static_cast<float>(state.range(0)));
    const float A = std::floor(N), B = N - A, C = 0.5f * 0.5f / N, increment = f / kRate;
    float phase = 0.0f;
    runBare(state, 0.05f, [&](const float*, float* out) {
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = phase;
            const float d = qw::osc::quarterSine(std::min(x, 1.0f - x) * 64.0f);
            // Where the denominator d is exactly 0 (phase 0), the limit 2C(A + B) is used, 0.5 for
            // N = 5.
            out[i] = d == 0.0f ? 2.0f * C * (A + B)
                               : C * ((B * sineOf(x * (A + 1.5f)) + (1.0f - B) * sineOf(x * (A + 0.5f))) / d - 1.0f);
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
    });
}

// --- Dirac, anti-aliased: argument = the period in samples ---

void moduleDiracOsc(benchmark::State& state)
{
    // The period argument reaches the Pitch pin as period * 0.1, with the amplitude held at 0.5.
    runModule(state, L"QW_DiracOsc",
              {{{"On", "1"}, {"Anti-Alias", "1"}, {"Pitch Mode", "2"}},
               {{"Pitch", static_cast<float>(state.range(0)) * 0.1f}, {"Amplitude", 0.5f}},
               {}});
}

void bareDiracOsc(benchmark::State& state)
{
    static std::vector<float> table(qw::dirac::kEntries);
    // The table is filled on every benchmark run, outside the timed loop.
    qw::dirac::fill(table.data());
    // For a period of 100: increment 0.005, M = 50, K = 101, norm = 0.01.
    const double P = static_cast<double>(state.range(0)), increment = 0.5 / P;
    const int32_t M = static_cast<int32_t>(P * 0.5);
    const uint32_t K = static_cast<uint32_t>(2 * M + 1);
    const float norm = 1.0f / static_cast<float>(2 * M);
    double phase = 0.0;
    runBare(state, 0.5f, [&](const float* a, float* out) {
        for (int i = 0; i < kBlock; ++i)
        {
            const uint32_t j = static_cast<uint32_t>(phase * qw::dirac::kEntries) & qw::dirac::kMask;
            // Where j is a multiple of kHalf the ratio is not read and K is used directly;
            // otherwise the numerator index K * j wraps through kMask.
            const float k = (j & (qw::dirac::kHalf - 1)) == 0 ? float(K) : table[(K * j) & qw::dirac::kMask] / table[j];
            // a is the control buffer around 0.5, standing for the held Amplitude.
            out[i] = a[i] * k * norm;
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
        }
    });
}

// The first open fills the 1 MB table; a later one finds it filled.
void moduleDiracOpen(benchmark::State& state)
{
    // Each iteration creates a fresh host and module, bundle lookup included, and destroys both
    // before the next.
    for (auto _ : state)
    {
        qwhost::ProcessingHost host;
        auto p = host.create(qwbench::bundle("signalkit"), L"QW_DiracOsc");
        benchmark::DoNotOptimize(p.get());
    }
}

void bareDiracOpen(benchmark::State& state)
{
    qwhost::ProcessingHost host;
    // One module is created before timing and kept alive, so every timed creation comes after it.
    auto first = host.create(qwbench::bundle("signalkit"), L"QW_DiracOsc");
    for (auto _ : state)
    {
        auto p = host.create(qwbench::bundle("signalkit"), L"QW_DiracOsc");
        benchmark::DoNotOptimize(p.get());
    }
}

// --- noise: argument 0 white, 1 pink ---

void moduleNoiseGen(benchmark::State& state)
{
    runModule(state, L"QW_NoiseGen", {{{"Type", std::to_string(state.range(0))}, {"Seed", "1"}, {"On", "1"}}, {}, {}});
}

void bareNoiseGen(benchmark::State& state)
{
    const bool pink = state.range(0) != 0;
    // A 32-bit xorshift seeded with 1; a nonzero state stays nonzero, so white output x / 2^32 -
    // 0.5 lies in [-0.5, 0.5).
    uint32_t x = 1, c = 0, rows[7] = {};
    runBare(state, 0.0f, [&](const float*, float* out) {
        for (int i = 0; i < kBlock; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            if (!pink)
            {
                out[i] = static_cast<float>(x * (1.0 / 4294967296.0) - 0.5);
                continue;
            }
            const uint32_t r = x & ((1u << 29) - 1);
            // The state is replaced by r, or by a fixed nonzero value when r is 0, since xorshift
            // never leaves a zero state.
            x = r ? r : 2463534242u;
            uint32_t sum = r;
            // Row k is refreshed when the low k + 1 bits of c are zero: row 0 every 2 samples, row
            // 6 every 128. Eight values each below 2^29 sum below 2^32, so sum cannot overflow and
            // the output lies in [-1, 1).
            for (int k = 0; k < 7; ++k)
            {
                if ((c & ((2u << k) - 1)) == 0)
                    rows[k] = r;
                sum += rows[k];
            }
            out[i] = static_cast<float>(sum * (1.0 / 2147483648.0) - 1.0);
            // c wraps at 256, a multiple of 128, so every row's schedule continues across the
            // wrap.
            c = (c + 1) & 255;
        }
    });
}

void moduleNoiseGen2(benchmark::State& state)
{
    runModule(state, L"QW_NoiseGen2", {{{"Type", std::to_string(state.range(0))}, {"Seed", "5"}, {"On", "1"}}, {}, {}});
}

void bareNoiseGen2(benchmark::State& state)
{
    const bool pink = state.range(0) != 0;
    // Seeded with 5, the module's Seed pin value.
    qw::rnd::RndIterator rnd(5);
    float s1 = 0.0f, s2 = 0.0f;
    runBare(state, 0.0f, [&](const float*, float* out) {
        if (!pink)
        {
            for (int i = 0; i < kBlock; ++i)
                out[i] = rnd.nextHalfBipolar();
            return;
        }
        for (int i = 0; i < kBlock; ++i)
        {
            const float w = rnd.nextBipolar();
            // s = w + a(s - w) is a one-pole smoother, a * s + (1 - a) * w; the two poles 0.96 and
            // 0.655 are then mixed and scaled.
            s1 = w + 0.96f * (s1 - w);
            s2 = w + 0.655f * (s2 - w);
            out[i] = 2.5f * (s1 + 0.25f * s2);
        }
    });
}

// --- random LFO, 100 points a second from a streaming rate ---

void moduleRndLFO(benchmark::State& state)
{
    runModule(state, L"QW_RndLFO", {{{"On", "1"}, {"Seed", "3"}, {"Amplitude", "5"}}, {}, {{"Rate", 5.0f}}});
}

void bareRndLFO(benchmark::State& state)
{
    qw::rnd::RndIterator rnd(3);
    // Four points of which the curve runs from p[1] to p[2] as t goes from 0 to 1.
    float p[4] = {rnd.nextBipolar(), rnd.nextBipolar(), rnd.nextBipolar(), rnd.nextBipolar()};
    float t = 0.0f;
    const float inverse = 1.0f / kRate, gain = 0.5f;
    runBare(state, 5.0f, [&](const float* rate, float* out) {
        for (int i = 0; i < kBlock; ++i)
        {
            const float r = 10.0f * rate[i];
            // A rate of 5 gives r = 50 and 100 points per second; negative r stops the curve, and
            // r above 10000 is capped at 20000 per second.
            const float perSecond = r < 0.0f ? 0.0f : (r > 10000.0f ? 20000.0f : 2.0f * r);
            const float u = 1.0f - t;
            const float A = p[1] + 0.5f * t * (p[2] - p[0]), B = p[1] + t * (p[2] - p[1]);
            const float C = p[2] - 0.5f * u * (p[3] - p[1]);
            out[i] = gain * (u * (u * A + t * B) + t * (u * B + t * C));
            // At 100 per second t grows by 100 / 48000 per sample, so a new point is drawn every
            // 480 samples; 20000 / 48000 is below 1, so one wrap step suffices.
            t += perSecond * inverse;
            if (t >= 1.0f)
            {
                t -= 1.0f;
                p[0] = p[1], p[1] = p[2], p[2] = p[3], p[3] = rnd.nextBipolar();
            }
        }
    });
}

// --- glides: a streaming target, constant time 0.1 s ---

void moduleGlider(benchmark::State& state)
{
    // seconds() reads a Time of 0.01 as 0.1 s; Glider2's rise and fall give 0.1 s and 0.2 s.
    runModule(state, L"QW_Glider", {{{"Mode", "0"}}, {{"Time", 0.01f}}, {{"Signal", 0.5f}}});
}

void moduleGlider2(benchmark::State& state)
{
    runModule(state, L"QW_Glider2",
              {{{"Mode", "0"}}, {{"Rise Time", 0.01f}, {"Fall Time", 0.02f}}, {{"Signal", 0.5f}}});
}

// The glide's step with what it reads every sample: the target, the time or
// times (10 x value seconds, not a number as 0) and the gate, each from its
// input's buffer (a static input's buffer holds its value at every sample).
void glideLoop(benchmark::State& state, bool twoTimes)
{
    // Buffers holding each static value at every sample; DoNotOptimize keeps the compiler from
    // folding them into constants.
    float rise[kBlock], fall[kBlock], gate[kBlock];
    std::fill_n(rise, kBlock, 0.01f);
    std::fill_n(fall, kBlock, twoTimes ? 0.02f : 0.01f);
    std::fill_n(gate, kBlock, 0.0f);
    benchmark::DoNotOptimize(&rise[0]);
    benchmark::DoNotOptimize(&fall[0]);
    benchmark::DoNotOptimize(&gate[0]);
    // v == v is false only for a NaN, which becomes 0.
    auto orZero = [](float v) { return v == v ? v : 0.0f; };
    auto seconds = [&](float v) { return std::max(0.0f, 10.0f * orZero(v)); };
    float y = 0.0f, p = 0.0f, step = 0.0f;
    runBare(state, 0.5f, [&](const float* target, float* out) {
        float yy = y, pp = p, st = step;
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = orZero(target[i]);
            const float tr = seconds(rise[i]);
            const float tf = twoTimes ? seconds(fall[i]) : tr;
            // With both times 0 or the gate at 0.5 or above the output jumps to the target; the
            // gate buffer holds 0, so the timed path glides.
            if ((tr == 0.0f && tf == 0.0f) || orZero(gate[i]) >= 0.5f)
                yy = x;
            else if (yy != x)
            {
                const float T = yy < x ? tr : tf;
                // The step is recomputed only when the target differs from the previous sample's:
                // from 0 towards 0.5 over 0.1 s it is 0.5 / 4800, about 0.000104. A time of 0
                // makes the step infinite, and the min or max below then lands on x.
                if (x != pp)
                    st = std::fabs(x - yy) / (T * kRate);
                // Clamping to x keeps the glide from overshooting the target.
                yy = x > yy ? std::min(yy + st, x) : std::max(yy - st, x);
            }
            pp = x;
            out[i] = yy;
        }
        y = yy, p = pp, step = st;
        benchmark::DoNotOptimize(&out[0]); // every sample stored, as the module stores it
    });
}

void bareGlider(benchmark::State& state)
{
    glideLoop(state, false);
}

void bareGlider2(benchmark::State& state)
{
    glideLoop(state, true);
}
} // namespace

// Arguments: 0 a held pitch, 1 a streaming one.
BENCHMARK(moduleSineOsc)->Arg(0)->Arg(1);
BENCHMARK(bareSineOsc)->Arg(0)->Arg(1);
BENCHMARK(modulePulseOsc)->Arg(5)->Arg(1000);
BENCHMARK(barePulseOsc)->Arg(5)->Arg(1000);
// Periods of 100 and 100000 samples.
BENCHMARK(moduleDiracOsc)->Arg(100)->Arg(100000);
BENCHMARK(bareDiracOsc)->Arg(100)->Arg(100000);
// Creation takes far longer than one block, so these report in microseconds.
BENCHMARK(moduleDiracOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(bareDiracOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(moduleNoiseGen)->Arg(0)->Arg(1);
BENCHMARK(bareNoiseGen)->Arg(0)->Arg(1);
BENCHMARK(moduleNoiseGen2)->Arg(0)->Arg(1);
BENCHMARK(bareNoiseGen2)->Arg(0)->Arg(1);
BENCHMARK(moduleRndLFO);
BENCHMARK(bareRndLFO);
BENCHMARK(moduleGlider);
BENCHMARK(bareGlider);
BENCHMARK(moduleGlider2);
BENCHMARK(bareGlider2);
