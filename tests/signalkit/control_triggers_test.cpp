// Triggers, value latches and logic through the built bundle; the interface
// half of the program-change trigger through the patch stand-in.
#include "control_run.h"
#include "patch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
using qwtest::changesOf;
using qwtest::Recording;
using qwtest::sameAtBlocks;
using qwtest::SignalRun;
using qwtest::Trace;

TEST(Set2Trigger, PulseOfTheLengthAtTheSetSample)
{
    // The lambda builds a fresh run from the block size it is handed, so every setting is made
    // inside it.
    const Recording r = sameAtBlocks([](int block) {
        SignalRun run(L"QW_Set2Trigger", 48000.0f, block);
        // Writing Int at sample 10 starts the pulse; Level 5 comes out as 0.5 and Length 3 covers
        // samples 10, 11 and 12, which the two loops below check.
        run.set("Ignore Initial", 1).set("Level", 5).set("Length", 3).set("Int", 4, 10);
        return run.run(64);
    });
    const auto& out = r.out("Trigger");
    for (int i = 10; i < 13; ++i)
        EXPECT_FLOAT_EQ(out[i], 0.5f) << i;
    // ASSERT stops at the first sample still high after the pulse, so one stray value gives one
    // failure rather than fifty.
    for (int i = 13; i < 64; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // The reports the module made: not streaming at 10 (a new level) and at 13.
    SignalRun one(L"QW_Set2Trigger", 48000.0f, 64);
    // A run of its own at a single block of 64, with the same settings, so that its processor's
    // streaming reports can be read.
    one.set("Ignore Initial", 1).set("Level", 5).set("Length", 3).set("Int", 4, 10);
    one.run(64);
    std::vector<int64_t> reported;
    // Reports at time 0 are skipped and only those marking the output as not streaming are kept:
    // the new level at 10 and the pulse's end at 13.
    for (const auto& s : one.processor().streamingReports)
        if (s.time > 0 && !s.streaming)
            reported.push_back(s.time);
    EXPECT_EQ(reported, (std::vector<int64_t>{10, 13}));
}

TEST(Set2Trigger, ANewLevelDuringThePulseIsTakenFromItsSample)
{
    // A pulse of 100 samples at 5 V from sample 10 (to 109); the level
    // becomes 2 V at `at`. Each sample of the pulse is the level in force at
    // it, both as written and as a host that trusts the static reports reads
    // it, which needs a report at the change.
    struct Case
    {
        const char* what;
        int64_t at;
    };
    // With the pulse on samples 10 to 109, the first two changes land inside it and the last two
    // after it, where the new level must not bring the output back up.
    const Case cases[] = {
        {"mid-pulse", 50},
        {"on the pulse's last sample", 109},
        {"after the pulse", 110},
        {"after the pulse, in its block", 130},
    };
    for (const Case& k : cases)
        sameAtBlocks(
            [&](int block) {
                SignalRun run(L"QW_Set2Trigger", 48000.0f, block);
                run.set("Ignore Initial", 1).set("Level", 5).set("Length", 100).set("Int", 4, 10);
                run.set("Level", 2, k.at);
                const Recording r = run.run(300);
                const std::string where = std::string(k.what) + ", blocks of " + std::to_string(block);
                const auto seen = r.seen("Trigger");
                const auto& written = r.out("Trigger");
                for (int64_t t = 0; t < 300; ++t)
                {
                    // For at = 50: samples 0 to 9 expect 0, 10 to 49 expect 0.5, 50 to 109 expect
                    // 0.2 and 110 on 0; for at = 110 or 130 the 0.2 branch is never reached inside
                    // the pulse.
                    const float expected = t < 10 || t >= 110 ? 0.0f : t < k.at ? 0.5f : 0.2f;
                    const size_t i = static_cast<size_t>(t);
                    // seen is the output as read from the module's reports and written is the
                    // buffer itself; both must match the expected level.
                    if (seen[i] != expected || written[i] != expected)
                    {
                        ADD_FAILURE() << where << " at " << t << ": seen " << seen[i] << ", written " << written[i]
                                      << ", not " << expected;
                        // Only the first wrong sample of each case and block size is reported.
                        break;
                    }
                }
                return r;
            },
            {1, 64, 4096});
}

TEST(Set2Trigger, IgnoredStartValuesThenChangesAndMidiFire)
{
    for (bool ignore : {true, false})
    {
        SCOPED_TRACE(ignore ? "ignoring" : "not ignoring");
        SignalRun run(L"QW_Set2TriggerBool", 48000.0f, 7);
        // Float set to 2 at sample 20 fires a pulse one sample long, seen as a change to 1 at 20
        // and back to 0 at 21.
        run.set("Ignore Initial", ignore ? 1 : 0).set("Float", 2, 20);
        // A note-on through the MIDI pin at sample 40 fires the same one-sample pulse.
        run.processor().sendMidi(run.pin("MIDI"), {0x90, 60, 100}, 40);
        run.run(64);
        Trace expected = {{20, 1}, {21, 0}, {40, 1}, {41, 0}};
        // Without Ignore Initial the start values fire too, adding a pulse at sample 0 ahead of
        // the others.
        if (!ignore)
            expected.insert(expected.begin(), {{0, 1}, {1, 0}});
        EXPECT_EQ(changesOf(run.processor(), "Trigger"), expected);
    }
}

TEST(Set2TriggerBool, APulseOnTheLastSampleEndsOneLater)
{
    SignalRun run(L"QW_Set2TriggerBool", 48000.0f, 64);
    // Bool set at sample 63, the last of the first block, so the pulse's end at 64 falls in the
    // second block of the 128-sample run.
    run.set("Ignore Initial", 1).set("Bool", 1, 63);
    run.run(128);
    EXPECT_EQ(changesOf(run.processor(), "Trigger"), (Trace{{63, 1}, {64, 0}}));
}

TEST(Set2Trigger, HostileLengthAndBigBlobs)
{
    SignalRun run(L"QW_Set2Trigger", 48000.0f, 64);
    // Length INT_MIN is taken as 1, so the pulse at sample 5 lasts one sample; Level 10 reads as
    // 1.0.
    run.set("Ignore Initial", 1).set("Level", 10).set("Length", INT_MIN).set("Int", 1, 5);
    const auto r = run.run(64);
    EXPECT_EQ(r.out("Trigger")[5], 1.0f);
    EXPECT_EQ(r.out("Trigger")[6], 0.0f) << "a length below 1 counts as 1";

    // Blobs are noted, never stored: no allocation in process.
    for (const wchar_t* id : {L"QW_Set2Trigger", L"QW_Set2TriggerBool"})
    {
        // A bare host, so the blob can be sent straight to the processor's Blob pin.
        qwhost::ProcessingHost host;
        auto p = host.create(qwtest::bundle("signalkit"), id);
        p->startGraph();
        p->run(64);
        // An 808-byte blob at sample 3 of the second run; the allocation check below covers only
        // that run.
        p->setBlob(p->pin("Blob"), std::vector<uint8_t>(808, 0x5A), 3);
        p->run(64);
        EXPECT_EQ(p->allocationsInLastProcess(), 0);
        // The blob must still leave a trace: at least one update or streaming report.
        EXPECT_FALSE(p->updates.empty() && p->streamingReports.empty());
    }
}

TEST(ValueLatches, TakeTheValueOnATrueTrigger)
{
    SignalRun i(L"QW_TriggerIntDSP", 48000.0f, 7);
    // The true trigger at 10 latches 5; the falses at 11 and 13 latch nothing, so the 6 written at
    // 12 waits for the true at 20, and the true at 30 finds 6 again.
    i.set("Value", 5).set("Trigger", 1, 10).set("Trigger", 0, 11).set("Value", 6, 12).set("Trigger", 0, 13);
    i.set("Trigger", 1, 20).set("Trigger", 0, 21).set("Trigger", 1, 30);
    i.run(40);
    EXPECT_EQ(changesOf(i.processor(), "Output"), (Trace{{10, 5}, {20, 6}}));
    int sent = 0;
    // Updates on Output after time 0 are counted, so the repeated 6 at sample 30 must not have
    // been sent.
    for (const auto& u : i.processor().updates)
        sent += u.pin == i.pin("Output") && u.time > 0;
    EXPECT_EQ(sent, 2) << "an equal value is sent once";

    SignalRun f(L"QW_TriggerFloatDSP", 48000.0f, 7);
    f.set("Value", 0.25).set("Trigger", 1, 3);
    f.run(8);
    EXPECT_EQ(changesOf(f.processor(), "Output"), (Trace{{3, 0.25}}));

    qwhost::ProcessingHost host;
    auto s = host.create(qwtest::bundle("signalkit"), L"QW_TriggerStringDSP");
    s->startGraph();
    // Pin 0 takes the text, pin 1 the trigger and pin 2 sends the latched text; the euro sign
    // checks that non-ASCII text comes through unchanged.
    s->setText(0, L"abc\u20ac", 0);
    s->setBool(1, true, 2);
    s->run(8);
    ASSERT_FALSE(s->updates.empty());
    EXPECT_EQ(s->updates.back().asText(), L"abc\u20ac");
}

TEST(ValueLatches, TheTextLatchSendsChangesWithoutAllocating)
{
    // Texts of ordinary length and one far beyond, each given in the first
    // block; the triggers come later, when nothing may allocate.
    for (size_t length : {size_t{0}, size_t{5}, size_t{1024}, size_t{1025}, size_t{20000}})
    {
        // Lengths 1024 and 1025 lie on either side of 1024 characters, and 20000 far past them.
        std::wstring text(length, L'x');
        for (size_t i = 0; i < length; i += 3)
            text[i] = L"a\u20ac\U0001F600"[i % 3];
        qwhost::ProcessingHost host;
        host.blockSize = 64;
        auto p = host.create(qwtest::bundle("signalkit"), L"QW_TriggerStringDSP");
        p->startGraph();
        p->setText(0, L"first", 0);
        // The true trigger at 1 sends "first"; the text written at 2 is only held until a trigger
        // comes.
        p->setBool(1, true, 1);
        p->setText(0, text, 2);
        p->run(64);
        // Times are absolute samples, so offsets in the second block are at - 64; the false one
        // sample later lets the next true fire again.
        for (int at : {70, 80, 90}) // the same text three times: sent once
        {
            p->setBool(1, true, at - 64);
            p->setBool(1, false, at - 63);
        }
        // Switching to "first" at 100 and back to the text at 110 makes each a new value, so both
        // are sent at their triggers, 101 and 111.
        p->setText(0, L"first", 100 - 64);
        p->setBool(1, true, 101 - 64);
        p->setBool(1, false, 102 - 64);
        p->setText(0, text, 110 - 64);
        p->setBool(1, true, 111 - 64);
        p->run(64);
        std::vector<std::pair<int64_t, std::wstring>> sent;
        for (const auto& u : p->updates)
            if (u.pin == 2 && u.time > 0)
                sent.emplace_back(u.time, u.asText());
        const std::vector<std::pair<int64_t, std::wstring>> expected = {
            {1, L"first"}, {70, text}, {101, L"first"}, {111, text}};
        EXPECT_EQ(sent, expected) << "length " << length;
        // Every text reached the module in the first block, so nothing after it may allocate,
        // whatever its length.
        EXPECT_EQ(p->allocationsAfterFirstBlock(), 0) << "length " << length;
    }
}

TEST(ValueLatches, TheBlobLatchSendsEveryTrigger)
{
    qwhost::ProcessingHost host;
    auto p = host.create(qwtest::bundle("signalkit"), L"QW_TriggerBlobDSP");
    p->startGraph();
    p->setBlob(0, {1, 2, 3});
    // The blob is sent at both true triggers, 1 and 3, though its bytes never change, unlike the
    // text latch, which sends an equal value once.
    p->setBool(1, true, 1);
    p->setBool(1, false, 2);
    p->setBool(1, true, 3);
    p->run(8);
    std::vector<int64_t> times;
    for (const auto& u : p->updates)
        if (u.pin == 2 && u.data == std::vector<uint8_t>{1, 2, 3})
            times.push_back(u.time);
    EXPECT_EQ(times, (std::vector<int64_t>{1, 3}));
}

TEST(BlockStart2Trigger, APulseAtEveryBlock)
{
    qwhost::ProcessingHost host;
    auto p = host.create(qwtest::bundle("signalkit"), L"QW_BlockStart2Trigger");
    // 192 samples in blocks of 64: a one-sample pulse at 0, 64 and 128.
    p->runFor(64 * 3, 64);
    Trace expected;
    for (int b = 0; b < 3; ++b)
        expected.insert(expected.end(), {{64 * b, 1}, {64 * b + 1, 0}});
    EXPECT_EQ(changesOf(*p, "Trigger"), expected);
}

// --- the program-change trigger: both halves in a patch ---

struct PC2TrigPatch
{
    qwhost::Patch patch;
    // The program-change module in the patch; its processor and its gui half are reached
    // separately.
    qwhost::PatchModule* m = nullptr;
    // The interface module whose Output feeds the module's Program pin; setting it sends a new
    // program value.
    qwhost::GuiModule* source = nullptr;

    PC2TrigPatch(qwhost::Echo echo, float ms, bool inverted)
    {
        patch.processing.sampleRate = 48000.0f;
        patch.gui.echo = echo;
        m = &patch.add(qwtest::bundle("signalkit"), L"QW_PC2Trig");
        source = &patch.addGui(qwtest::bundle("panelkit"), L"QW_GUI_Fixed_Int");
        patch.connect(*source, "Output", *m->gui, "Program");
        patch.start();
        // Processing pin 0 takes the pulse length in milliseconds and pin 1 the inverted flag.
        m->processor->setFloat(0, ms);
        m->processor->setBool(1, inverted);
        // One block runs before any value is sent, so the pulses measured by fire start at sample
        // 64.
        patch.run(64);
    }
    // The pulse after a new program value, as the output is seen.
    std::vector<float> fire(int value, int blocks)
    {
        // The new value goes in through the source's pin 0 and reaches the processor through the
        // connection made above.
        source->setInt(0, value);
        std::vector<float> seen;
        for (int b = 0; b < blocks; ++b)
        {
            patch.run(64);
            // Pin 2 is the trigger output; its 64 samples from the block just run are copied into
            // seen.
            const float* out = m->processor->output(2);
            seen.insert(seen.end(), out, out + 64);
        }
        return seen;
    }
};

TEST(PC2Trig, OneMillisecondGivesFortySevenSamples)
{
    for (auto echo : {qwhost::Echo::Inside, qwhost::Echo::None})
        for (bool inverted : {false, true})
        {
            SCOPED_TRACE(std::string(echo == qwhost::Echo::Inside ? "echo" : "no echo") +
                         (inverted ? ", inverted" : ""));
            PC2TrigPatch t(echo, 1.0f, inverted);
            // Two blocks, 128 samples, hold the whole pulse and the idle level after it.
            const auto seen = t.fire(3, 2);
            const float active = inverted ? 0.0f : 1.0f;
            // The first 47 samples after the value hold the active level and every later one the
            // idle level; inverted swaps 1 and 0.
            for (int i = 0; i < 128; ++i)
                if (i < 47)
                    ASSERT_EQ(seen[i], active) << i;
                else
                    ASSERT_EQ(seen[i], 1.0f - active) << i;
            EXPECT_EQ(t.m->processor->streamingReports.back().streaming, false);
            // The pulse starts at sample 64, so its end 47 samples in is reported at 111.
            EXPECT_EQ(t.m->processor->streamingReports.back().time, 64 + 47);
            // The next value fires again.
            const auto again = t.fire(4, 1);
            EXPECT_EQ(again[0], active);
        }
}

TEST(PC2Trig, ZeroOrHostileLengths)
{
    PC2TrigPatch zero(qwhost::Echo::None, 0.0f, false);
    // With zero milliseconds no pulse appears in the block.
    const auto seen = zero.fire(1, 1);
    for (float v : seen)
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(zero.m->processor->streamingReports.back().streaming) << "as specified: streams until a pin change";

    // Negative, NaN, huge and infinite lengths: the first sample is high only where ms > 0 holds,
    // false for -1 and NaN, true for 3e38 and infinity.
    for (float ms : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 3e38f, std::numeric_limits<float>::infinity()})
    {
        PC2TrigPatch t(qwhost::Echo::None, ms, false);
        const auto s = t.fire(1, 1);
        EXPECT_EQ(s[0], ms > 0 ? 1.0f : 0.0f) << ms;
    }
}

// --- logic ---

TEST(LogicGate, AndOrInvertOverTheHostsInputs)
{
    struct Case
    {
        int inputs, mode;
        bool invert;
        std::vector<bool> values;
        bool expected;
    };
    // Mode 0 is AND and 1 is OR; invert negates the result after the mode.
    const std::vector<Case> cases = {
        {1, 0, false, {true}, true},
        {1, 1, true, {true}, false},
        {4, 0, false, {true, true, false, true}, false},
        {4, 0, false, {true, true, true, true}, true},
        {4, 1, false, {false, false, true, false}, true},
        {4, 1, false, {false, false, false, false}, false},
        {4, 1, true, {false, false, false, false}, true},
        {4, 0, true, {true, true, false, true}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inputs) + " inputs, mode " + std::to_string(c.mode));
        qwhost::ProcessingHost host;
        // autoDuplicateCount sets how many input pins the host makes; they follow Mode, Invert and
        // Output from pin id 3.
        host.autoDuplicateCount = c.inputs;
        auto p = host.create(qwtest::bundle("signalkit"), L"QW_LogicGate");
        ASSERT_EQ(p->pinCount(), 3 + c.inputs);
        p->startGraph();
        p->setInt(0, c.mode);
        p->setBool(1, c.invert);
        for (int k = 0; k < c.inputs; ++k)
            p->setBool(3 + k, c.values[k]);
        p->run(4);
        const Trace t = changesOf(*p, "Output");
        // An output that never changed is read as false.
        EXPECT_EQ(t.empty() ? 0.0 : t.back().second, c.expected ? 1.0 : 0.0);
    }
}

TEST(LogicGate, AModeOrInvertChangeAloneRecomputes)
{
    qwhost::ProcessingHost host;
    host.autoDuplicateCount = 2;
    auto p = host.create(qwtest::bundle("signalkit"), L"QW_LogicGate");
    p->startGraph();
    // Of the two inputs only pin 3 is true, so AND at the start gives false with no change; OR at
    // 2 gives true, invert at 4 false, AND inverted at 6 true.
    p->setBool(3, true, 0);
    p->setInt(0, 1, 2);     // OR: true
    p->setBool(1, true, 4); // inverted: false
    p->setInt(0, 0, 6);     // AND inverted: true
    p->run(8);
    EXPECT_EQ(changesOf(*p, "Output"), (Trace{{2, 1}, {4, 0}, {6, 1}}));
}

TEST(LogicGate, NoInputsNeverChanges)
{
    qwhost::ProcessingHost host;
    // Zero inputs: the mode and invert changes below must produce no output change.
    host.autoDuplicateCount = 0;
    auto p = host.create(qwtest::bundle("signalkit"), L"QW_LogicGate");
    p->startGraph();
    p->setInt(0, 0, 1);
    p->setBool(1, true, 2);
    p->run(4);
    EXPECT_TRUE(changesOf(*p, "Output").empty());
}

// A host whose list puts pins of another datatype or direction between the
// inputs: the gate takes its inputs at the ids the host gave them and skips the rest.
TEST(LogicGate, SkipsHostPinsOfOtherKinds)
{
    auto bundle = qwtest::bundleDescribedAs("signalkit",
                                            "module QW_LogicGate 0\n"
                                            "pin in enum \"Mode\" default=0 list=\"AND,OR\"\n"
                                            "pin in bool \"Invert\" default=0\n"
                                            "pin out bool \"Output\"\n"
                                            "pin in bool \"A\" default=0\n"
                                            "pin in float \"Level\" default=0\n"
                                            "pin out bool \"Spare\"\n"
                                            "pin in bool \"B\" default=0\n");
    qwhost::ProcessingHost host;
    auto p = host.create(bundle, L"QW_LogicGate");
    // Level, a float, and Spare, an output, sit at ids 4 and 5 and are not built; B keeps id 6.
    EXPECT_EQ(qwtest::builtPinIds(*p), (std::vector<int>{0, 1, 2, 3, 6}));
    p->startGraph();
    p->setBool(3, true);
    p->setFloat(4, 0.5f); // not an input of the gate: would read as true
    p->run(4);
    const Trace t = changesOf(*p, "Output");
    EXPECT_EQ(t.empty() ? 0.0 : t.back().second, 0.0) << "A and not B";
    // B becomes true through its own id 6, not through a position counted among the gate's inputs.
    p->setBool(6, true);
    p->run(4);
    const Trace after = changesOf(*p, "Output");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().second, 1.0) << "A and B";
}

TEST(BoolInverter, Negates)
{
    SignalRun run(L"QW_BoolInverter", 48000.0f, 7);
    // Input starts false, so the output is true from sample 0, then follows the negation at 5 and
    // 9.
    run.set("Input", 1, 5).set("Input", 0, 9);
    run.run(12);
    EXPECT_EQ(changesOf(run.processor(), "Output"), (Trace{{0, 1}, {5, 0}, {9, 1}}));
}
} // namespace
