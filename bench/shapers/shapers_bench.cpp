// Cost per sample of the level-response modules, the formula shaper, the
// Chebyshev harmonics and the dead-zone shaper: each module through its real
// process call (blocks of 64, no events), beside a bare loop of the same
// per-sample work. The level-response bare loops come with and without their
// frame evaluations (peak scan and gain), which gives the evaluations' share.
// formulaRebuild times one table of sin(x*pi*a): 2048 evaluations.
#include "../bench_support.h"
#include "bundle.h"
#include "formula_table.h"
#include "level_response.h"
#include "processing_host.h"
#include "qw_fm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kBlock = 64;

using qwbench::noise;

// A module streaming noise through blocks of 64 with no events.
void runModule(benchmark::State& state, const wchar_t* id, float rate, int copies, void (*setup)(qwhost::Processor&))
{
    qwhost::ProcessingHost host;
    host.record = false;
    host.sampleRate = rate;
    host.blockSize = kBlock;
    host.autoDuplicateCount = copies;
    auto p = host.create(qwhost::Bundle::load(QW_BUNDLE_DIR "/signalkit.so"), id);
    p->startGraph(0);
    setup(*p);
    // Pin 0 is taken as the signal input, and only that pin streams. Its block of noise is written
    // once and reused by every timed call.
    const int in = 0;
    p->setStreaming(in, true);
    for (int i = 0; i < kBlock; ++i)
        p->input(in)[i] = 0.7f * noise(i);
    // One block goes through the host before timing. After that, process is called directly with
    // no events, so the loop measures the module's own work.
    p->run(kBlock);
    gmpi::IMpPlugin2* plugin = p->plugin();
    const gmpi::MpEvent* noEvents = nullptr;
    // The last pin is read as the output. Only its final sample is kept alive, and ClobberMemory
    // makes the stores of the whole block count.
    float* out = p->output(p->pinCount() - 1);
    for (auto _ : state)
    {
        plugin->process(kBlock, noEvents);
        benchmark::DoNotOptimize(out[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void moduleLevResp(benchmark::State& state)
{
    runModule(state, L"QW_LevResp", 44100.0f, 2, [](qwhost::Processor& p) {
        p.setInt(p.pin("Frame Length"), 12); // 4096
    });
}

// N = 2048 at 44.1 kHz (exponent 11), N = 32768 at 192 kHz (exponent 13).
void moduleLevResp2(benchmark::State& state)
{
    // Any argument other than 32768 takes the 44.1 kHz setting with exponent 11.
    const bool large = state.range(0) == 32768;
    runModule(
        state, L"QW_LevResp2", large ? 192000.0f : 44100.0f, 2,
        large ? [](qwhost::Processor& p) { p.setInt(p.pin("Frame Length"), 13); }
              : [](qwhost::Processor& p) { p.setInt(p.pin("Frame Length"), 11); });
}

void moduleFormulaShaper(benchmark::State& state)
{
    runModule(state, L"QW_FormulaShaper", 44100.0f, 2, [](qwhost::Processor& p) {
        p.setText(p.pin("Formula"), L"sin(x*pi*a)");
        p.setFloat(p.pin("A"), 2.0f);
    });
}

void moduleChebyshev(benchmark::State& state)
{
    // Eight copies are used, as bareChebyshev computes eight orders per sample.
    runModule(state, L"QW_Chebyshev", 44100.0f, 8, [](qwhost::Processor&) {});
}

// The dead-zone shaper, its shift static at the default 0.1.
void moduleCenterShift(benchmark::State& state)
{
    runModule(state, L"QW_CenterShift", 44100.0f, 1, [](qwhost::Processor&) {});
}

// --- bare loops -----------------------------------------------------------

float input[kBlock];
// These buffers are shared by every bare loop, and each loop fills input with the same noise block
// before timing.
float output[kBlock];

void fillInput()
{
    for (int i = 0; i < kBlock; ++i)
        input[i] = 0.7f * noise(i);
}

// Overlap-add over two frame buffers, the frame windowed and scaled at each hop.
void levResp(benchmark::State& state, bool frames)
{
    constexpr int n = 4096, half = n / 2;
    // Being static keeps the 48 KB of frames and window off the stack. They start zeroed and carry
    // their contents into later runs.
    static float f[2][n], w[n];
    for (int i = 0; i < n; ++i)
        w[i] = (1.0f - qw::fm::cosTurns(float(i) / n)) * 0.5f;
    qw::levresp::Curve<4096> curve;
    curve.setAmount(10.0f);
    fillInput();
    int p = 0, c = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            if (p == 0 && frames)
            {
                // gain fills u and v, but neither is read.
                float peak = 0.0f, u, v;
                // At each hop the frame just completed is scanned for its peak and scaled by
                // window times gain. Then c flips, so that frame is read out as the other member
                // of the pair.
                for (int k = 0; k < n; ++k)
                    peak = std::max(peak, std::fabs(f[c][k]));
                const float g = curve.gain(peak, u, v);
                for (int k = 0; k < n; ++k)
                    f[c][k] *= w[k] * g;
                c = 1 - c;
            }
            // Each sample is read from both frames before it is written into both, so the output
            // is the overlap of the two frames' earlier contents.
            output[i] = f[1 - c][p] + f[c][p + half];
            f[1 - c][p] = input[i];
            f[c][p + half] = input[i];
            // p wraps at half = 2048, so with blocks of 64 the frame evaluation falls in one timed
            // iteration out of 32.
            p = p + 1 == half ? 0 : p + 1;
        }
        benchmark::DoNotOptimize(output[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// A delay line with a smooth-step gain cross-fade, the peak scanned every half frame.
void levResp2(benchmark::State& state, bool frames)
{
    // n is the benchmark argument (2048 or 32768) and sets the delay line's length. The gain
    // target moves every half frame.
    const int n = static_cast<int>(state.range(0)), half = n / 2;
    std::vector<float> line(static_cast<size_t>(n), 0.0f);
    qw::levresp::Curve<2048> curve;
    curve.setAmount(10.0f);
    fillInput();
    int p = 0;
    float g0 = 1.0f, g1 = 1.0f;
    const float inv = 1.0f / static_cast<float>(half);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const int q = p % half;
            // The peak scan covers the whole line, which is n comparisons per half frame, or 2 per
            // sample on average. The old target becomes the start gain g0, and the new gain
            // becomes g1.
            if (q == 0 && frames)
            {
                float peak = 0.0f, u, v;
                for (int k = 0; k < n; ++k)
                    peak = std::max(peak, std::fabs(line[size_t(k)]));
                g0 = g1;
                g1 = curve.gain(peak, u, v);
            }
            const float t = static_cast<float>(q) * inv;
            // The smooth step 3t² − 2t³ eases from g0 to g1 over the half frame. For example, q =
            // half/2 gives t = 0.5 and s = 0.5, the mean of both gains.
            const float s = (3.0f - 2.0f * t) * t * t;
            // line[p] is read before it is overwritten, so the output is the input delayed by n
            // samples.
            output[i] = ((1.0f - s) * g0 + s * g1) * line[size_t(p)];
            line[size_t(p)] = input[i];
            p = p + 1 == n ? 0 : p + 1;
        }
        benchmark::DoNotOptimize(output[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void bareLevResp(benchmark::State& state)
{
    levResp(state, true);
}
void bareLevRespNoFrames(benchmark::State& state)
{
    levResp(state, false);
}
void bareLevResp2(benchmark::State& state)
{
    levResp2(state, true);
}
void bareLevResp2NoFrames(benchmark::State& state)
{
    levResp2(state, false);
}

void bareFormulaShaper(benchmark::State& state)
{
    // Index 2048 is never written and stays 0. It is read only when x is exactly 1, where t =
    // 2047, k = 2047 and f = 0, so its weight is zero.
    static float table[2049];
    for (int i = 0; i < 2048; ++i)
        table[i] = std::sin(float(i) / 2047.0f * 6.2831853f);
    fillInput();
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            // The input limited to [-1, 1], NaN read as 0, as any table
            // shaper must before it indexes its table.
            const float x = input[i] > -1.0f ? (input[i] < 1.0f ? input[i] : 1.0f) : (input[i] <= -1.0f ? -1.0f : 0.0f);
            // This maps [-1, 1] onto [0, 2047]. For example, x = 0 gives t = 1023.5, k = 1023 and
            // f = 0.5, halfway between two entries.
            const float t = (x + 1.0f) * 0.5f * 2047.0f;
            const int k = static_cast<int>(t);
            const float f = t - static_cast<float>(k);
            output[i] = (1.0f - f) * table[k] + f * table[k + 1];
        }
        benchmark::DoNotOptimize(output[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void bareChebyshev(benchmark::State& state)
{
    static float outs[8][kBlock];
    fillInput();
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            // This is the Chebyshev recurrence on y = 2x: T0 = 1, T1 = y and T(k+1) = 2y·T(k) −
            // T(k−1). Each order is halved, so outs[0] equals the input. For x = 0.25, y = 0.5,
            // next = 1.0·0.5 − 1 = −0.5 and outs[1] = −0.25.
            const float y = 2.0f * input[i], twoY = 2.0f * y;
            float prev = 1.0f, c = y;
            outs[0][i] = c * 0.5f;
            for (int k = 1; k < 8; ++k)
            {
                const float next = twoY * c - prev;
                outs[k][i] = next * 0.5f;
                prev = c;
                c = next;
            }
        }
        benchmark::DoNotOptimize(outs[7][kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void bareCenterShift(benchmark::State& state)
{
    static float shift[kBlock]; // a static input's buffer: its value at every sample
    std::fill_n(shift, kBlock, 0.1f);
    fillInput();
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            // The output is the magnitude less the shift, floored at 0, with the input's sign. For
            // example, x = −0.25 gives −0.15, and any |x| ≤ 0.1 gives 0.
            const float x = input[i], m = std::max(0.0f, std::fabs(x) - shift[i]);
            output[i] = x < 0.0f ? -m : m;
        }
        benchmark::DoNotOptimize(output[kBlock - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void formulaRebuild(benchmark::State& state)
{
    qw::shapers::FormulaTable t;
    const std::wstring text = L"sin(x*pi*a)";
    const float a = 2.0f;
    // The formula and A are handed over once, with the last two arguments null. Each timed rebuild
    // then refills the whole table, counted as kEntries items.
    t.update(&text, &a, nullptr, nullptr);
    for (auto _ : state)
    {
        t.rebuild();
        benchmark::DoNotOptimize(t.table[1000]);
    }
    state.SetItemsProcessed(state.iterations() * qw::shapers::FormulaTable::kEntries);
}
} // namespace

BENCHMARK(moduleLevResp);
BENCHMARK(bareLevResp);
BENCHMARK(bareLevRespNoFrames);
// The argument is the frame length. moduleLevResp2 picks its rate and exponent from it, and the
// bare loops use it as the line length.
BENCHMARK(moduleLevResp2)->Arg(2048)->Arg(32768);
BENCHMARK(bareLevResp2)->Arg(2048)->Arg(32768);
BENCHMARK(bareLevResp2NoFrames)->Arg(2048)->Arg(32768);
BENCHMARK(moduleFormulaShaper);
BENCHMARK(bareFormulaShaper);
BENCHMARK(moduleChebyshev);
BENCHMARK(bareChebyshev);
BENCHMARK(moduleCenterShift);
BENCHMARK(bareCenterShift);
BENCHMARK(formulaRebuild);
