// qwhost run, through the built command: its refusals, and real runs of the
// test bundle's gain probe (Output = Signal x Value) over files and the sweep.
#include "test_support.h"
#include "wav_files.h"

#include <gtest/gtest.h>

#include <cmath>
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

const std::string kTestkit = std::string(QW_TEST_BUNDLE_DIR) + "/testkit.so";

// Adds WAV helpers tied to the fixture's folder; qwhost(), file() and dir_ come from
// qwtest::CommandTest.
class RunCommand : public qwtest::CommandTest
{
protected:
    // The file lands in the fixture's folder through file(name), and the full path comes back
    // ready to pass on the command line.
    std::string writeWav(const std::string& name, const std::vector<std::vector<float>>& channels, int rate) const
    {
        return qwtest::writeWav(file(name), channels, rate);
    }
    static qw::WavFile32 readWav(const std::string& path) { return qwtest::readWav(path); }
};

// A slow sine at amplitude 0.8, so the samples vary from frame to frame and never reach ±1; e.g.
// v[157] is about sin(1.57) x 0.8, close to 0.8.
std::vector<float> ramp(int n)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = float(std::sin(i * 0.01) * 0.8);
    return v;
}

// ---------------------------------------------------------------------------
// Refusals

TEST_F(RunCommand, RefusalsNameWhatIsWrong)
{
    const std::string good = writeWav("good.wav", {ramp(10)}, 44100);
    // A well-formed file whose rate the command must refuse, naming "20000000 Hz".
    const std::string tooFast = writeWav("fast.wav", {ramp(10)}, 20000000);
    {
        // The temporary stream is closed at the end of this statement, so the text file is
        // complete before any run reads it.
        std::ofstream(file("text.wav")) << "not a wav";
    }
    // 2: the command line is at fault; 1: a file, bundle or module failed.
    constexpr int usage = 2, failed = 1;
    // One refusal: the arguments, the exit code expected and a piece of text that stderr must
    // contain.
    struct Case
    {
        std::vector<std::string> args;
        int code;
        std::string named; // the message must contain this
    };
    // Where `named` is a path, the message must repeat the path as given, not just say that a file
    // failed.
    const Case cases[] = {
        {{"run"}, usage, "BUNDLE and ID"},
        {{"run", kTestkit}, usage, "BUNDLE and ID"},
        {{"run", kTestkit, "QW_TestProbe", "extra"}, usage, "'extra'"},
        {{"run", file("nothere.so"), "QW_TestProbe"}, failed, file("nothere.so")},
        {{"run", kTestkit, "QW_NoSuchModule"}, usage, "QW_NoSuchModule"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Volume=1"}, usage, "'Volume'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Value=loud"}, usage, "'loud'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Value=nan"}, usage, "'nan'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Flag=maybe"}, usage, "'maybe'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Command=1.5"}, usage, "'1.5'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Value"}, usage, "'Value'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Value Out=1"}, usage, "'Value Out'"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "MIDI In=1"}, usage, "midi"},
        {{"run", kTestkit, "QW_TestProbe", "--in", file("missing.wav")}, failed, file("missing.wav")},
        {{"run", kTestkit, "QW_TestProbe", "--in", file("text.wav")}, failed, file("text.wav")},
        {{"run", kTestkit, "QW_TestProbe", "--in", dir_.string()}, failed, dir_.string()},
        {{"run", kTestkit, "QW_TestProbe", "--in", tooFast}, failed, "20000000 Hz"},
        {{"run", kTestkit, "QW_TestProbe", "--out", file("no/such/folder.wav")}, failed, file("no/such/folder.wav")},
        {{"run", kTestkit, "QW_TestProbe", "--rate", "fast"}, usage, "'fast'"},
        {{"run", kTestkit, "QW_TestProbe", "--rate", "0"}, usage, "--rate '0'"},
        {{"run", kTestkit, "QW_TestProbe", "--rate", "44100.5"}, usage, "'44100.5'"},
        {{"run", kTestkit, "QW_TestProbe", "--block", "0"}, usage, "--block '0'"},
        {{"run", kTestkit, "QW_TestProbe", "--block", "99999999999999999999"}, usage, "'99999999999999999999'"},
        {{"run", kTestkit, "QW_TestProbe", "--seconds", "-1"}, usage, "'-1'"},
        {{"run", kTestkit, "QW_TestProbe", "--seconds", "inf"}, usage, "'inf'"},
        {{"run", kTestkit, "QW_TestProbe", "--seconds", "1e-9"}, usage, "0 frames"},
        {{"run", kTestkit, "QW_TestProbe", "--seconds", "1e9"}, usage, "frames"},
        {{"run", kTestkit, "QW_TestProbe", "--seconds"}, usage, "--seconds needs a value"},
        {{"run", kTestkit, "QW_TestProbe", "--volume", "3"}, usage, "'--volume'"},
        {{"run", kTestkit, "QW_TestProbe", "--rate", "8000", "--rate", "8000"}, usage, "--rate is given twice"},
        {{"run", kTestkit, "QW_TestShared", "--in", good}, usage, "no audio input"},
        {{"run", kTestkit, "QW_TestPins", "--out", file("x.wav")}, usage, "no audio output"},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Signal=0.5", "--in", good}, usage, "no audio input"},
        // Two billion frames pass the format's 4 GiB: refused before the run starts.
        {{"run", kTestkit, "QW_TestProbe", "--rate", "10000000", "--seconds", "200", "--out", file("x.wav")},
         usage,
         "do not fit a WAV file"},
    };
    // `joined` serves only the failure messages, so a failing row shows its command line.
    for (const Case& c : cases)
    {
        std::string joined;
        for (auto& a : c.args)
            joined += " " + a;
        const Result r = qwhost(c.args);
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << joined << "\n" << r.err;
    }
    // Two rows pass --out x.wav but are refused, so the refusal must come before the output file
    // is created.
    EXPECT_FALSE(fs::exists(file("x.wav")));
}

// A value on the Blob pin that starts with '(' is read as a shape text, and each way it can fail
// to read gives its own reason after "pin 'Blob'".
TEST_F(RunCommand, AShapeTextThatDoesNotReadIsRefusedWithItsReason)
{
    struct Case
    {
        std::string value, reason;
    };
    // The rules shown: X runs from -5 to 5 and rises, Y stays within -5..5, and pairs follow each
    // other with nothing between them.
    const Case cases[] = {
        {"(-4,0)(5,0)", "the first X must be -5"},          {"(-5,0)(0,1)(0,2)(5,0)", "pair 3: X must rise"},
        {"(-5,0)(5,9)", "pair 2: Y lies outside -5..5"},    {"(-5,0)(2,0)", "the last X must be 5"},
        {"(-5,0) (5,0)", "pair 2 does not start with '('"}, {"(-5,0)(5)", "pair 2 is not (X,Y)"},
    };
    for (const Case& c : cases)
    {
        const Result r = qwhost({"run", kTestkit, "QW_TestProbe", "--pin", "Blob=" + c.value});
        EXPECT_EQ(r.code, 2) << c.value;
        EXPECT_NE(r.err.find("pin 'Blob'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.value << "\n" << r.err;
    }
    // A text that is not meant as a shape goes as its bytes.
    EXPECT_EQ(qwhost({"run", kTestkit, "QW_TestProbe", "--pin", "Blob=raw bytes"}).code, 0);
}

// Compares peak memory of a 1 s run and a 10 s run, so only memory that grows with the run's
// length is measured.
TEST_F(RunCommand, ALongRunStreamsInConstantMemory)
{
    // Ten times the frames of the short run; a host that kept the whole run
    // would need 4 bytes a frame more (about 80 MB here).
    auto peak = [this](const char* seconds) {
        // At 2 MHz, 1 s is 2,000,000 frames and 10 s is 20,000,000: the 18,000,000 extra frames
        // would cost about 72 MB at 4 bytes each, far over the 8 MB allowed.
        const Result r = qwhost({"run", kTestkit, "QW_TestProbe", "--rate", "2000000", "--seconds", seconds, "--block",
                                 "4096", "--out", file("long.wav")});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.peakKilobytes;
    };
    const long shortRun = peak("1");
    const long longRun = peak("10");
    // The difference is in kilobytes: 8 x 1024 kB is 8 MB.
    EXPECT_LT(longRun - shortRun, 8 * 1024) << shortRun << " kB, then " << longRun << " kB";
    const qw::WavFile32 w = readWav(file("long.wav"));
    // Both runs write long.wav, so this reads the 10 s run: 2,000,000 x 10 = 20,000,000 frames.
    EXPECT_EQ(w.frames, 20000000);
}

TEST_F(RunCommand, HelpTellsAboutTheSweep)
{
    // The general help must name run's syntax and describe the sweep that replaces a missing
    // input.
    const Result main = qwhost({"--help"});
    EXPECT_EQ(main.code, 0);
    EXPECT_NE(main.out.find("qwhost run BUNDLE ID"), std::string::npos);
    EXPECT_NE(main.out.find("logarithmic sine sweep 20 Hz - 20 kHz at -6 dBFS"), std::string::npos);
    const Result run = qwhost({"run", "--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("--seconds S"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Real runs

TEST_F(RunCommand, GainOverAFileWritesTheProductAndPrintsUpdates)
{
    // The left channel varies and the right is a constant 0.25; only the left may reach the
    // output.
    const std::vector<float> left = ramp(1000), right(1000, 0.25f);
    const std::string in = writeWav("in.wav", {left, right}, 22050);
    const std::string out = file("out.wav");
    const Result r = qwhost({"run", kTestkit, "QW_TestProbe", "--in", in, "--out", out, "--pin", "Value=0.5", "--pin",
                             "Text=hello", "--block", "7"});
    ASSERT_EQ(r.code, 0) << r.err;

    // The file's first channel feeds the one audio input; the rate and length are the file's.
    const qw::WavFile32 w = readWav(out);
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.channels, 1);
    ASSERT_EQ(w.frames, 1000);
    // Exact equality holds because the probe's product is a float product of the same two values.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(w.data[0][i], left[i] * 0.5f) << i;

    // The probe echoes its value and text inputs on outputs at sample 0.
    EXPECT_NE(r.out.find("0\t0.000000\tValue Out\t0.5\n"), std::string::npos) << r.out;
    // Printed lines are tab-separated: sample, time in seconds, pin name, value, with a text value
    // in quotes.
    EXPECT_NE(r.out.find("0\t0.000000\tText Out\t\"hello\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("# wrote " + out), std::string::npos) << r.out;
}

// Block sizes from one frame to far more than the file's 700 frames must all give the same
// samples.
TEST_F(RunCommand, BlockSizeDoesNotChangeTheOutput)
{
    const std::string in = writeWav("in.wav", {ramp(700)}, 48000);
    std::vector<std::vector<float>> outs;
    for (const char* block : {"1", "64", "256", "65536"})
    {
        const std::string out = file(std::string("out") + block + ".wav");
        const Result r =
            qwhost({"run", kTestkit, "QW_TestProbe", "--in", in, "--out", out, "--block", block, "--pin", "Value=-2"});
        ASSERT_EQ(r.code, 0) << block << ": " << r.err;
        outs.push_back(readWav(out).data.at(0));
    }
    // Every run is compared with the one-frame-block run.
    for (size_t k = 1; k < outs.size(); ++k)
        EXPECT_EQ(outs[k], outs[0]) << k;
}

TEST_F(RunCommand, SecondsAndRateOverrideTheFile)
{
    // A longer run than the file: the input is silent after its end.
    const std::string in = writeWav("in.wav", {std::vector<float>(100, 0.5f)}, 8000);
    const std::string out = file("out.wav");
    const Result r =
        qwhost({"run", kTestkit, "QW_TestProbe", "--in", in, "--out", out, "--rate", "16000", "--seconds", "0.01"});
    ASSERT_EQ(r.code, 0) << r.err;
    const qw::WavFile32 w = readWav(out);
    EXPECT_EQ(w.sampleRate, 16000);
    ASSERT_EQ(w.frames, 160);
    // Frame 99 is the file's last sample, and frame 100 is the first past its end, which reads as
    // silence.
    EXPECT_EQ(w.data[0][99], 0.5f);
    EXPECT_EQ(w.data[0][100], 0.0f);
    EXPECT_EQ(w.data[0][159], 0.0f);
}

// Signal held at 0.25 times Value 4 gives exactly 1.0 on every frame.
TEST_F(RunCommand, AnAudioInputGivenAValueIsHeldAtIt)
{
    const std::string out = file("out.wav");
    const Result r = qwhost({"run", kTestkit, "QW_TestProbe", "--pin", "Signal=0.25", "--pin", "Value=4", "--out", out,
                             "--seconds", "0.001"});
    ASSERT_EQ(r.code, 0) << r.err;
    const qw::WavFile32 w = readWav(out);
    // 0.001 s at the default 44100 Hz is 44.1 frames, and the run keeps 44.
    ASSERT_EQ(w.frames, 44);
    for (float v : w.data[0])
        ASSERT_EQ(v, 1.0f);
}

TEST_F(RunCommand, WithoutAnInputTheSweepRisesLogarithmically)
{
    const int rate = 48000;
    const double seconds = 0.5;
    const std::string out = file("sweep.wav");
    const Result r = qwhost({"run", kTestkit, "QW_TestProbe", "--out", out, "--rate", "48000", "--seconds", "0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    const qw::WavFile32 w = readWav(out);
    // 48000 x 0.5 = 24000 frames.
    ASSERT_EQ(w.frames, 24000);
    const std::vector<float>& s = w.data[0];

    // -6 dBFS peak.
    float peak = 0.0f;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    // -6 dBFS is 10^(-6/20), about 0.501 of full scale.
    EXPECT_NEAR(peak, std::pow(10.0, -6.0 / 20.0), 1e-3);
    // The sweep starts at phase zero, so its first sample is exactly 0.
    EXPECT_EQ(s[0], 0.0f);

    // Frequency f(t) = 20 x 1000^(t/T): the phase up to t is
    // 2 pi x 20 T / ln 1000 x (1000^(t/T) - 1), and a sine crosses zero twice a cycle.
    auto cycles = [&](double t) { return 20.0 * seconds / std::log(1000.0) * (std::pow(1000.0, t / seconds) - 1.0); };
    // Counts the sign changes between neighbouring samples in [from, to).
    auto crossings = [&](int from, int to) {
        int n = 0;
        for (int i = from + 1; i < to; ++i)
            n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
        return n;
    };
    // 4800 frames, 0.1 s at 48 kHz.
    const int tenth = rate / 10;
    // cycles(0.1) = 10 / ln 1000 x (1000^0.2 - 1), about 1.448 x 2.981 = 4.3 cycles, so about 8.6
    // crossings.
    EXPECT_NEAR(crossings(0, tenth), 2.0 * cycles(0.1), 2.0);
    // cycles(0.5) is about 1446 and cycles(0.4) about 362, so the last 0.1 s holds about 1084
    // cycles, some 2168 crossings.
    EXPECT_NEAR(crossings(4 * tenth, 24000), 2.0 * (cycles(seconds) - cycles(0.4)), 4.0);
    // The last 1 ms runs near 20 kHz: about 40 crossings.
    EXPECT_NEAR(crossings(24000 - 48, 24000), 2.0 * (cycles(seconds) - cycles(seconds - 0.001)), 3.0);
}
} // namespace
