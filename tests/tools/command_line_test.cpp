// What a newcomer types into the built qwhost: a module's pins, enumeration
// items by name, wrong names and identifiers, help, and files that cannot be
// read or written, each with the message and exit code it must give.
#include "test_support.h"
#include "wav_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kTestkit = std::string(QW_TEST_BUNDLE_DIR) + "/testkit.so";
const std::string kSignalkit = std::string(QW_BUNDLE_DIR) + "/signalkit.so";
const std::string kShapekit = std::string(QW_BUNDLE_DIR) + "/shapekit.so";
const std::string kPanelkit = std::string(QW_BUNDLE_DIR) + "/panelkit.so";
const std::string kSamplekit2 = std::string(QW_BUNDLE_DIR) + "/samplekit2.so";
// The fixture skin folder in the source tree. In AModuleFileThatCannotBeUsedFailsTheCommand, a
// draw without --skin is expected to look for images here.
const std::string kTestSkin = std::string(QW_SOURCE_DIR) + "/tests/fixtures/skin";

// 2: the command line is at fault; 1: a file, bundle or module failed.
constexpr int kUsage = 2, kFailed = 1;

class CommandLine : public qwtest::CommandTest
{
protected:
    // One command, the exit code it must give, and text its standard error must contain. An empty
    // `says` matches any error output, because find("") returns 0, so only the code is checked.
    struct Row
    {
        std::vector<std::string> args;
        int code;
        std::string says; // on standard error
    };

    void expectRows(const std::vector<Row>& rows) const
    {
        for (const Row& row : rows)
        {
            // The joined arguments only label a failure, so the failing row can be seen.
            std::string joined;
            for (auto& a : row.args)
                joined += " " + a;
            const Result r = qwhost(row.args);
            EXPECT_EQ(r.code, row.code) << joined << "\n" << r.err;
            EXPECT_NE(r.err.find(row.says), std::string::npos) << joined << "\n" << r.err;
        }
    }

    std::string writeWav(const std::string& name, const std::vector<std::vector<float>>& channels) const
    {
        return qwtest::writeWav(file(name), channels);
    }

    static std::vector<float> readWav(const std::string& path)
    {
        // Only the first channel is returned; a file with no channels gives an empty vector.
        const qw::WavFile32 w = qwtest::readWav(path);
        return w.data.empty() ? std::vector<float>() : w.data[0];
    }
};

// ---------------------------------------------------------------------------
// qwhost pins

TEST_F(CommandLine, PinsPrintsEachPinAsTheDescriptionGivesIt)
{
    struct Case
    {
        std::string bundle, id, printed;
    };
    // From tests/testkit/testkit.meta and signalkit/filters/filters.meta.
    const Case cases[] = {
        {kTestkit, "QW_TestProbe",
         "QW_TestProbe, processing half (subtype 0): 15 pin(s)\n"
         "   0  in   audio  Signal     default 0\n"
         "   1  in   float  Value      default 1\n"
         "   2  in   int    Command    default 0; range 0 to 0\n"
         "   3  in   bool   Flag       default 0\n"
         "   4  in   text   Text       default \"\"\n"
         "   5  in   blob   Blob       default \"\"\n"
         "   6  in   midi   MIDI In\n"
         "   7  in   enum   Mode       default 0 (Gain); items 0 Gain, 1 Hold\n"
         "   8  out  audio  Output\n"
         "   9  out  float  Value Out\n"
         "  10  out  text   Text Out\n"
         "  11  out  midi   MIDI Out\n"
         "  12  out  bool   Flag Out\n"
         "  13  out  blob   Blob Out\n"
         "  14  out  int    Count Out\n"},
        {kTestkit, "QW_TestPins",
         "QW_TestPins, processing half (subtype 0): 2 pin(s)\n"
         "  0  out  int    Sum\n"
         "  1  in   int    Term  default 0; auto-duplicating (Term 1, Term 2, ...)\n"},
        {kTestkit, "QW_TestPair",
         "QW_TestPair, processing half (subtype 0): 4 pin(s)\n"
         "  0  in   float  Gain    default 0.5; parameter\n"
         "  1  in   audio  Signal  default 0\n"
         "  2  out  audio  Output\n"
         "  3  out  float  Peak    parameter\n"
         "\n"
         "QW_TestPair, user-interface half (subtype 2): 6 pin(s)\n"
         "  0  in   float  Gain       default 0.5; parameter\n"
         "  1  in   float  Peak       default 0; parameter\n"
         "  2  in   float  Set Gain   default 0.5\n"
         "  3  in   int    Send       default 0\n"
         "  4  out  float  Peak Seen\n"
         "  5  out  int    Reply\n"},
        {kTestkit, "QW_TestDrawnPlain", "QW_TestDrawnPlain, user-interface half (subtype 2): 0 pin(s)\n"},
        {kSignalkit, "QW_Biquad2",
         "QW_Biquad2, processing half (subtype 0): 7 pin(s)\n"
         "  0  in   float  Reset        default 0; range 0 to 1\n"
         "  1  in   enum   Filter Type  default 0 (Low Pass); items 0 Low Pass, 1 High Pass, 2 Band Pass, 3 Band "
         "Reject\n"
         "  2  in   audio  Signal       default 0\n"
         "  3  in   audio  Cutoff       default 100\n"
         "  4  in   float  Q            default 0.707\n"
         "  5  in   int    Sections     default 1\n"
         "  6  out  audio  Output\n"},
    };
    // The whole output must match exactly. Names are padded to the longest name plus two spaces:
    // "Count Out" has 9 characters, so "Signal" gets 5 spaces. Indices are right-aligned by the
    // widest index: "   0" with 15 pins, "  0" with 2. Each half of QW_TestPair is padded on its
    // own, and a blank line separates them.
    for (const Case& c : cases)
    {
        const Result r = qwhost({"pins", c.bundle, c.id});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.printed);
    }
    // A list with values of its own, and a range.
    const Result osc = qwhost({"pins", kShapekit, "QW_ShapeOsc2"});
    // Only this line is checked. The default 10 is printed with the name of the item whose value
    // is 10, not the item at position 10.
    EXPECT_NE(osc.out.find("  in   enum   Interpolation    default 10 (Linear); items 0 None, 10 Linear, "
                           "20 Local Cubic, 30 Natural Spline\n"),
              std::string::npos)
        << osc.out;
    // A range list prints as "0 to 15", and its default gets no item name.
    const Result midi = qwhost({"pins", kSignalkit, "QW_MIDISwitch1Many"});
    EXPECT_NE(midi.out.find("  0  in   enum   Output         default 0; items 0 to 15\n"), std::string::npos)
        << midi.out;
    EXPECT_NE(midi.out.find("  3  out  midi   MIDI Out       auto-duplicating (MIDI Out 1, MIDI Out 2, ...)\n"),
              std::string::npos)
        << midi.out;
}

// ---------------------------------------------------------------------------
// Values, names and identifiers

TEST_F(CommandLine, AnEnumerationTakesItsItemsByNameOrValueAndNothingElse)
{
    const std::string probeItems = "its items: 0 Gain, 1 Hold";
    const std::string interpolation = "0 None, 10 Linear, 20 Local Cubic, 30 Natural Spline";
    const std::string png = file("x.png");
    expectRows({
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=Hold", "--seconds", "0.001"}, 0, ""},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=1", "--seconds", "0.001"}, 0, ""},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=2"}, kUsage, "'2' is none of " + probeItems},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=-1"}, kUsage, "'-1' is none of " + probeItems},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=hold"}, kUsage, "whole number; " + probeItems},
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Mode=Hold@0.0005", "--seconds", "0.001"}, 0, ""},
        // The list's own values, not the items' positions.
        {{"run", kShapekit, "QW_ShapeOsc2", "--pin", "Interpolation=1"}, kUsage, "none of its items: " + interpolation},
        {{"run", kShapekit, "QW_ShapeOsc2", "--pin", "Interpolation=Natural Spline", "--seconds", "0.001"}, 0, ""},
        {{"draw", kShapekit, "QW_ShapeEditor6", "--size", "30x20", "--out", png, "--pin", "Interpolation=5"},
         kUsage,
         "pin 'Interpolation': '5' is none of its items: " + interpolation},
        {{"ui", kPanelkit, "QW_GUIFloatLog", "--steps", "Base=3"}, kUsage, "'3' is none of its items: 0 2, 1 e, 2 10"},
        // A range list.
        {{"run", kSignalkit, "QW_MIDISwitch1Many", "--pin", "Output=16"}, kUsage, "'16' is none of its items: 0 to 15"},
        {{"run", kSignalkit, "QW_MIDISwitch1Many", "--pin", "Output=15", "--seconds", "0.001"}, 0, ""},
    });
    // The one draw row fails on its pin value, so no PNG may be written.
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(CommandLine, AnItemNameGivesItsValue)
{
    // A band-pass by name filters as by value, and unlike the default low-pass.
    auto filtered = [&](const std::string& type) {
        const std::string out = file("bq.wav");
        const Result r = qwhost(
            {"run", kSignalkit, "QW_Biquad2", "--pin", "Filter Type=" + type, "--seconds", "0.05", "--out", out});
        EXPECT_EQ(r.code, 0) << type << "\n" << r.err;
        return readWav(out);
    };
    const std::vector<float> byName = filtered("Band Pass");
    ASSERT_FALSE(byName.empty());
    // The name "Band Pass" must give exactly the samples of value 2 and differ from value 0, the
    // low pass.
    EXPECT_EQ(byName, filtered("2"));
    EXPECT_NE(byName, filtered("0"));
    // Items with values of their own: the value goes, not the item's position.
    auto oscillator = [&](const std::string& interpolation) {
        const std::string out = file("osc.wav");
        const Result r =
            qwhost({"run", kShapekit, "QW_ShapeOsc2", "--pin", "On=1", "--pin", "Shape=(-5,-5)(-2,4)(1,-1)(5,-5)",
                    "--pin", "Interpolation=" + interpolation, "--seconds", "0.01", "--out", out});
        EXPECT_EQ(r.code, 0) << interpolation << "\n" << r.err;
        return readWav(out);
    };
    const std::vector<float> spline = oscillator("Natural Spline");
    // "Natural Spline" must act as value 30, and must differ from Linear (value 10).
    EXPECT_EQ(spline, oscillator("30"));
    EXPECT_NE(spline, oscillator("Linear"));

    // Interface modules: the logarithm's base "10" is the third item (value 2),
    // "2" the first (value 0): a name is read as a name first.
    struct Case
    {
        std::string base;
        double log100;
    };
    // Base "10" (value 2) gives log10(100) = 2. Base "2" is taken as the item named "2" (value 0)
    // and gives log2(100) ≈ 6.644, not 2. Base "e" gives ln(100) ≈ 4.605.
    for (const Case& c : {Case{"10", 2.0}, Case{"2", std::log2(100.0)}, Case{"e", std::log(100.0)}})
    {
        const Result r = qwhost({"ui", kPanelkit, "QW_GUIFloatLog", "--steps", "Base=" + c.base + "; Value=100"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string sent = "\tsent Result L = ";
        // rfind takes the last "sent Result L" line, the value after every step has run; stod
        // reads the number at the start of the rest.
        const auto at = r.out.rfind(sent);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NEAR(std::stod(r.out.substr(at + sent.size())), c.log100, 1e-5) << c.base << "\n" << r.out;
    }
}

TEST_F(CommandLine, AWrongPinNameListsTheModulesPins)
{
    // The pins are listed in the description's order.
    const std::string probePins =
        "(its pins: Signal, Value, Command, Flag, Text, Blob, MIDI In, Mode, Output, "
        "Value Out, Text Out, MIDI Out, Flag Out, Blob Out, Count Out)";
    const std::string drawnPins = "(its pins: Position, Colour, Label)";
    const std::string png = file("x.png");
    const std::string wav = writeWav("in.wav", {std::vector<float>(10, 0.5f)});
    // --midi names are checked against the same pin list. For the auto-duplicating Term, the
    // existing copies are listed and "Term 3" is not. Label and Start are real pins, but --sample
    // and --save need a blob or sample pin, so the message names the required kind.
    expectRows({
        {{"run", kTestkit, "QW_TestProbe", "--pin", "Gain=1"}, kUsage, "no pin named 'Gain' " + probePins},
        {{"run", kTestkit, "QW_TestProbe", "--midi", "Midi=90 3C 64@0"}, kUsage, "no pin named 'Midi' " + probePins},
        {{"run", kTestkit, "QW_TestPins", "--pin", "Term 3=1"}, kUsage, "(its pins: Sum, Term 1, Term 2)"},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "9x9", "--out", png, "--pin", "Color=FF000000"},
         kUsage,
         "no pin named 'Color' " + drawnPins},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "9x9", "--out", png, "--sample", "Label=" + wav},
         kUsage,
         "no blob pin named 'Label' " + drawnPins},
        {{"ui", kTestkit, "QW_TestDrawn", "--steps", "Colour=FF000000; Labl=x"}, kUsage, "'Labl' " + drawnPins},
        {{"ui", kSamplekit2, "QW_S2_FadeOutSample", "--save", "Start=" + file("f.wav"), "--steps", "Start=0"},
         kUsage,
         "no sample pin named 'Start' (its pins: Sample, Start, End, Trigger, Exponential)"},
    });
}

TEST_F(CommandLine, UnknownModulesAndHalvesAreCommandLineFaults)
{
    // A bundle without the description beside it, and one whose description
    // leaves out a module it registers.
    const std::string bare = file("bare.so"), partial = file("partial.so");
    // Both are copies of the test bundle. bare.meta is never written; partial.meta describes only
    // QW_TestHalve, so registered modules such as QW_TestProbe and QW_TestPair have no
    // description.
    fs::copy_file(kTestkit, bare);
    fs::copy_file(kTestkit, partial);
    std::ofstream(file("partial.meta")) << "module QW_TestHalve 0\npin in audio \"Signal\"\npin out audio \"Output\"\n";
    const std::string png = file("x.png");
    // An unknown module or a missing half is a usage error (2). A bundle whose description is
    // missing or incomplete, or one that will not load, fails with 1.
    expectRows({
        {{"run", kTestkit, "QW_NoSuchModule"}, kUsage, "has no module QW_NoSuchModule; 'qwhost list " + kTestkit},
        {{"draw", kTestkit, "QW_NoSuchModule", "--size", "9x9", "--out", png}, kUsage, "has no module QW_NoSuchModule"},
        {{"ui", kTestkit, "QW_NoSuchModule", "--steps", "A=1"}, kUsage, "has no module QW_NoSuchModule"},
        {{"pins", kTestkit, "QW_NoSuchModule"}, kUsage, "has no module QW_NoSuchModule"},
        {{"run", kTestkit, "QW_TestDrawn"},
         kUsage,
         "QW_TestDrawn of bundle '" + kTestkit + "' has no processing half, only a user-interface one"},
        {{"ui", kTestkit, "QW_TestProbe", "--steps", "Value=1"},
         kUsage,
         "has no user-interface half, only a processing one"},
        {{"pins", kTestkit}, kUsage, "pins: BUNDLE and ID are needed"},
        {{"run", bare, "QW_TestProbe"},
         kFailed,
         "bundle '" + bare + "' has no module description: '" + file("bare.meta") + "' is not beside it"},
        {{"ui", bare, "QW_TestDrawn", "--steps", "Label=x"}, kFailed, "has no module description"},
        {{"pins", bare, "QW_TestProbe"}, kFailed, "has no module description"},
        {{"run", partial, "QW_TestProbe"},
         kFailed,
         "bundle '" + partial +
             "' registers QW_TestProbe as a processing "
             "module, but '" +
             file("partial.meta") + "' does not describe it"},
        {{"pins", partial, "QW_TestPair"}, kFailed, "registers QW_TestPair as a processing module"},
        {{"list", file("none.so")}, kFailed, "cannot load bundle"},
    });
    // The draw row for an unknown module must fail before writing its PNG.
    EXPECT_FALSE(fs::exists(png));
    // list needs no description.
    EXPECT_EQ(qwhost({"list", bare}).code, 0);
}

TEST_F(CommandLine, EveryCommandHasHelpAndTheUsageShowsEveryOption)
{
    const Result usage = qwhost({"--help"});
    ASSERT_EQ(usage.code, 0);
    // Matches option words such as --seconds or --gtest-free names like --out in the help text.
    const std::regex option("--[a-z][a-z-]*");
    for (const char* command : {"list", "pins", "run", "draw", "ui"})
    {
        const Result r = qwhost({command, "--help"});
        EXPECT_EQ(r.code, 0) << command << "\n" << r.err;
        // rfind(…, 0) == 0 means the output starts with "usage: qwhost COMMAND ".
        EXPECT_EQ(r.out.rfind(std::string("usage: qwhost ") + command + " ", 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_NE(usage.out.find(std::string("  qwhost ") + command + " "), std::string::npos) << command;
        // Every option a command's own help names.
        const std::string& help = r.out;
        std::set<std::string> options;
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
            options.insert(it->str());
        options.erase("--help");
        for (const std::string& o : options)
            EXPECT_TRUE(std::regex_search(usage.out, std::regex(o + "[^a-z-]")))
                << o << " of '" << command << "' is not in the usage:\n"
                << usage.out;
    }
    const Result shortHelp = qwhost({"list", "-h"});
    EXPECT_EQ(shortHelp.code, 0) << shortHelp.err;
    // -h must print exactly what --help prints.
    EXPECT_EQ(shortHelp.out, qwhost({"list", "--help"}).out);
    EXPECT_NE(usage.out.find("--echo inside|later|none"), std::string::npos);
    EXPECT_NE(usage.out.find("--clock manual|real"), std::string::npos);
}

TEST_F(CommandLine, ASampleFileNamesItsRealFault)
{
    // 50 frames in each of 2 channels, so ":1" is the last valid channel and ":2" and ":5" are
    // past it.
    const std::string stereo = writeWav("stereo.wav", {std::vector<float>(50, 0.25f), std::vector<float>(50, -0.5f)});
    {
        // The braces close the file before the rows read it.
        std::ofstream(file("text.wav")) << "not a wav";
    }
    const std::string channels = "'" + stereo + "' has 2 channel(s) (from 0 to 1); it has no channel ";
    expectRows({
        {{"ui", kSamplekit2, "QW_S2_FadeOutSample", "--steps", "Sample=" + stereo + ":5"}, kFailed, channels + "5"},
        {{"run", kSamplekit2, "QW_S2_SampleSaverDSP", "--sample", "Channel=" + stereo + ":2"}, kFailed, channels + "2"},
        {{"ui", kSamplekit2, "QW_S2_FadeOutSample", "--steps", "Sample=" + file("text.wav")},
         kFailed,
         "'" + file("text.wav") + "' is not a WAV file this host reads"},
        {{"ui", kSamplekit2, "QW_S2_FadeOutSample", "--steps", "Sample=" + stereo + ":1"}, 0, ""},
    });
}

// ---------------------------------------------------------------------------
// The sweep

TEST_F(CommandLine, WithoutAnInputTheSweepGoesToTheFirstAudioInputAlone)
{
    // The sweep as a one-channel file: what the gain probe (gain 1) passes through.
    const std::string sweep = file("sweep.wav");
    // The probe's Value defaults to 1, so its output is the sweep itself, written as a one-channel
    // file.
    ASSERT_EQ(qwhost({"run", kTestkit, "QW_TestProbe", "--seconds", "0.5", "--out", sweep}).code, 0);

    for (const std::string type : {"Low Pass", "Band Reject"})
    {
        const std::string fromSweep = file("a.wav"), fromFile = file("b.wav");
        const Result a = qwhost(
            {"run", kSignalkit, "QW_Biquad2", "--pin", "Filter Type=" + type, "--seconds", "0.5", "--out", fromSweep});
        ASSERT_EQ(a.code, 0) << a.err;
        // Biquad2's first audio input, Signal, takes the single sweep channel; Cutoff, the next
        // audio input, keeps its default, and qwhost says so on standard error.
        EXPECT_NE(a.err.find("the sweep has 1 channel(s); audio inputs from 'Cutoff' on keep their default"),
                  std::string::npos)
            << a.err;
        const Result b =
            qwhost({"run", kSignalkit, "QW_Biquad2", "--pin", "Filter Type=" + type, "--in", sweep, "--out", fromFile});
        ASSERT_EQ(b.code, 0) << b.err;
        const std::vector<float> y = readWav(fromSweep);
        // 22050 frames are the 0.5 seconds of run a at 44100 frames per second. Run b has no
        // --seconds and must give the same samples from the sweep file.
        ASSERT_EQ(y.size(), 22050u);
        EXPECT_EQ(y, readWav(fromFile)) << type;
        // Cutoff at its default, 1 kHz, not swept down to a few hertz: the
        // filter passes or rejects, and nothing grows past the sweep's -6 dBFS
        // by more than a resonance of Q 0.707 allows.
        float peak = 0.0f;
        for (float v : y)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.25f) << type;
        // −6 dBFS is about 0.5 in amplitude, so 0.6 allows about 1.6 dB above the sweep, and 0.25
        // requires that something passes.
        EXPECT_LT(peak, 0.6f) << type;
    }
}

// ---------------------------------------------------------------------------
// Files that cannot be written or are not there

TEST_F(CommandLine, FilesThatCannotBeWrittenAreToldBeforeTheRun)
{
    // A path inside the scratch folder whose folder "no" is never created.
    const std::string missing = file("no/such");
    const std::string why = "folder '" + missing + "' does not exist";
    const std::string wav = writeWav("in.wav", {std::vector<float>(100, 0.5f)});
    const Row rows[] = {
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "9x9", "--out", missing + "/x.png"},
         kFailed,
         "draw: cannot write '" + missing + "/x.png': " + why},
        {{"draw", kTestkit, "QW_TestDrawn", "--size", "9x9", "--out", dir_.string()},
         kFailed,
         "'" + dir_.string() + "' is a folder"},
        {{"ui", kSamplekit2, "QW_S2_FadeOutSample", "--steps", "Sample=" + wav + "; Trigger=true", "--save",
          "Sample=" + missing + "/f.wav"},
         kFailed,
         "ui: --save Sample=" + missing + "/f.wav: cannot write '" + missing + "/f.wav': " + why},
        {{"run", kTestkit, "QW_TestProbe", "--out", missing + "/y.wav"},
         kFailed,
         "cannot write output file '" + missing + "/y.wav': " + why},
    };
    for (const Row& row : rows)
    {
        const Result r = qwhost(row.args);
        EXPECT_EQ(r.code, row.code) << row.says << "\n" << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        // Empty standard output means the fault was reported before the run printed anything.
        EXPECT_TRUE(r.out.empty()) << "said only after the run:\n" << r.out;
    }
}

TEST_F(CommandLine, AModuleFileThatCannotBeUsedFailsTheCommand)
{
    // A folder name under the scratch folder that nothing creates; 871 checks that no failing
    // command created it.
    const std::string missing = file("gone");
    const std::string stereo = writeWav("in.wav", {std::vector<float>(20, 0.5f), std::vector<float>(20, 0.25f)});
    const std::string notThere = "folder '" + missing + "' does not exist, so nothing can be saved or read there";
    // Both saver modules write only when Save=1 arrives after the file name. Without --skin,
    // QW_Image looks in kTestSkin; with --skin dir_, it looks in dir_ instead.
    expectRows({
        {{"ui", kPanelkit, "QW_GUIStringSaver", "--steps", "Text=hi; File L=" + missing + "/note.txt; Save=1"},
         kFailed,
         "qwhost: QW_GUIStringSaver: file '" + missing + "/note.txt' ('" + missing + "/note.txt'): " + notThere},
        {{"ui", kPanelkit, "QW_GUIBlobSaver", "--steps", "Blob=abc; File R=" + missing + "/b.bin; Save=1"},
         kFailed,
         notThere},
        {{"run", kSamplekit2, "QW_S2_SampleSaverDSP", "--sample", "Channel=" + stereo, "--pin",
          "File=" + missing + "/s.wav", "--pin", "Trigger=1", "--seconds", "0.001"},
         kFailed,
         "qwhost: QW_S2_SampleSaverDSP: file '" + missing + "/s.wav'"},
        {{"draw", kPanelkit, "QW_Image", "--size", "64x64", "--pin", "Image=nothere.png", "--out", file("i.png")},
         kFailed,
         "qwhost: QW_Image: image 'nothere.png' not found (no file '" + kTestSkin + "/nothere.png')"},
        {{"draw", kPanelkit, "QW_Image", "--size", "64x64", "--pin", "Image=nothere.png", "--out", file("i.png"),
          "--skin", dir_.string()},
         kFailed,
         "image 'nothere.png' not found (no file '" + dir_.string() + "/nothere.png')"},
    });
    EXPECT_FALSE(fs::exists(missing));

    // The same work where it can be done succeeds and says nothing; a bitmap
    // without a mask beside it is no fault.
    const std::string note = file("note.txt");
    const Result saved =
        qwhost({"ui", kPanelkit, "QW_GUIStringSaver", "--steps", "Text=hi; File L=" + note + "; Save=1"});
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_TRUE(saved.err.empty()) << saved.err;
    // The saved file holds exactly the text sent, with no newline added.
    EXPECT_EQ(slurp(note), "hi");
    const fs::path skin = dir_ / "skin";
    fs::create_directory(skin);
    // plain.bmp is a copy of the fixture's button.bmp, alone in a folder of its own, so nothing
    // else sits beside it.
    fs::copy_file(std::string(QW_SOURCE_DIR) + "/tests/fixtures/skin/button.bmp", skin / "plain.bmp");
    for (const char* image : {"dial.png", "button.bmp", "plain.bmp"})
    {
        const Result drawn =
            qwhost({"draw", kPanelkit, "QW_Image", "--size", "64x64", "--pin", std::string("Image=") + image, "--out",
                    file("i.png"), "--skin", image == std::string("plain.bmp") ? skin.string() : kTestSkin});
        EXPECT_EQ(drawn.code, 0) << image << "\n" << drawn.err;
        EXPECT_TRUE(drawn.err.empty()) << image << "\n" << drawn.err;
    }
}
} // namespace
