// The interface timers and key repeat through the built bundle, on the
// stand-in's manual clock, with the host's echo inside the send, later and
// none. Edges and times are worked out by hand from each mode's rules: a
// timer started at an interval first ticks one full interval later.
#include "patch.h"
#include "run_loop.h"
#include "sample_source.h"
#include "test_support.h"
#include "ui_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
using namespace qwtest;

// Appends b after a's own entries and returns the copy, so a + b keeps every send of a before
// every send of b, and neither argument changes.
UiSends operator+(UiSends a, const UiSends& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both outputs, the higher-numbered one first.
struct Outputs
{
    // Pin numbers of the module's two outputs; set and pulse always list high before low.
    int low, high;
    // Both outputs to v, higher pin first: kOut2.set(true) is {{5, true}, {4, true}}.
    UiSends set(bool v) const { return {{high, b8(v)}, {low, b8(v)}}; }
    // Four sends, each output true and then each false. For kOutK{4, 5} this reads "Output R =
    // true, Output = true, Output R = false, Output = false", the same block the command test
    // below expects per pulse.
    UiSends pulse() const { return set(true) + set(false); }
};

// Every table in this file comes from here, so each module under test gets a fresh table with the
// same manualClock value and no rows yet.
UiTable onClock(const wchar_t* id)
{
    UiTable t{id};
    t.manualClock = 1000.0;
    return t;
}

// ---------------------------------------------------------------- QW_GUITimer2

constexpr int kTrigR = 0, kTrig = 1, kMode = 2, kTime = 3;
// Outputs sit on pins 4 and 5, after kTime; each tick's sends go to pin 5 first.
constexpr Outputs kOut2{4, 5};

// name labels the trace of a failing run, mode is the value sent to kMode, and rows follow the
// common setup rows.
struct ModeTable
{
    const char* name;
    int mode;
    std::vector<UiRow> rows;
};

// One table per mode, time 300 ms.
TEST(GUITimer2, EachModeWithTime300)
{
    // A local copy so the rows below read o.set and o.pulse.
    const Outputs o = kOut2;
    // Times are worked by hand from a rise at 0. For "delay on": wait 299 reaches 299 ms with no
    // send, wait 1 reaches 300 and the tick sets both outputs true, and the next 1000 ms bring
    // nothing because the timer ticks once. A repeated true on kTrigR counts as a new rise, which
    // the "toggle" rows rely on.
    const std::vector<ModeTable> tables = {
        {"delay on",
         0,
         {
             deliver(kTrigR, b8(true)).because("the outputs stay false"),
             wait(299),
             wait(1, o.set(true)).because("the first tick"),
             wait(1000).because("one tick only"),
             deliver(kTrigR, b8(false), o.set(false)),
             deliver(kTrigR, b8(true)),
             wait(200),
             deliver(kTrigR, b8(false)).because("a fall before the tick cancels it"),
             wait(1000),
         }},
        {"delay off",
         1,
         {
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             wait(299),
             wait(1, o.set(false)),
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             wait(100),
             deliver(kTrig, b8(true)).because("a rise before the tick cancels it"),
             wait(1000),
         }},
        {"pulse on rise",
         2,
         {
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             wait(100),
             deliver(kTrig, b8(true)).because("no retrigger while true"),
             wait(199),
             wait(1, o.set(false)).because("the pulse counts from the first rise"),
             wait(1000),
             deliver(kTrig, b8(false)),
             deliver(kTrig, b8(true), o.set(true)),
             wait(300, o.set(false)),
             deliver(kTrig, b8(false)),
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTime, i32(100)),
             wait(50),
             deliver(kTrig, b8(false)),
             deliver(kTrig, b8(true)).because("no retrigger at a new time either"),
             wait(200),
             wait(50, o.set(false)),
         }},
        {"pulse on fall",
         3,
         {
             deliver(kTrig, b8(true)),
             deliver(kTrig, b8(false), o.set(true)),
             wait(150),
             deliver(kTrig, b8(true)),
             deliver(kTrig, b8(false)).because("no retrigger while true"),
             wait(149),
             wait(1, o.set(false)),
             wait(1000),
         }},
        {"delayed pulse",
         4,
         {
             deliver(kTrig, b8(true)),
             deliver(kTrig, b8(false)),
             wait(100),
             deliver(kTrig, b8(true)).because("ignored while a pulse is pending"),
             wait(199),
             wait(1, o.pulse()),
             wait(1000),
             deliver(kTrig, b8(true)),
             wait(100),
             deliver(kMode, i32(4)).because("a mode change cancels the pending pulse"),
             wait(1000),
             deliver(kTrig, b8(true)).because("and the next rise counts"),
             wait(300, o.pulse()),
         }},
        {"toggle",
         5,
         {
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             wait(1000).because("no timer"),
             deliver(kTrigR, b8(true), o.set(false)),
             deliver(kTrigR, b8(true), o.set(true)).because("every rise"),
         }},
        {"blink while high",
         6,
         {
             deliver(kTrig, b8(true), o.set(true)),
             wait(299),
             wait(1, o.set(false)),
             wait(300, o.set(true)),
             wait(300, o.set(false)),
             wait(300, o.set(true)),
             deliver(kTrig, b8(false), o.set(false)),
             wait(1000),
         }},
    };
    // Each mode gets its own table and so its own module, so no timer or output state carries from
    // one mode into the next.
    for (const ModeTable& m : tables)
    {
        SCOPED_TRACE(m.name);
        UiTable t = onClock(L"QW_GUITimer2");
        // Time goes in before mode, so every mode's rows start from a 300 ms interval.
        t.rows = {deliver(kTime, i32(300)), deliver(kMode, i32(m.mode))};
        // The mode's rows follow the two setup rows in order.
        t.rows.insert(t.rows.end(), m.rows.begin(), m.rows.end());
        runUiTable(t);
    }
}

// A new time takes effect at the next start: a rise while blinking moves the
// blink to it, and the old interval ticks no more.
TEST(GUITimer2, ARiseAtANewTimeMovesTheBlink)
{
    // Traced from the rise at 0: the time changes to 100 at 150 ms, nothing comes at 250, and at
    // 250 a rise on the right trigger restarts the blink. Sends then come at 350 (false), 450
    // (true) and 550 (false), and the old 300 ms tick at 300 ms never comes.
    UiTable t = onClock(L"QW_GUITimer2");
    t.rows = {
        deliver(kTime, i32(300)),
        deliver(kMode, i32(6)),
        deliver(kTrig, b8(true), kOut2.set(true)),
        wait(150),
        deliver(kTime, i32(100)),
        wait(100).because("the running blink keeps 300 ms"),
        deliver(kTrigR, b8(true)),
        wait(100, kOut2.set(false)),
        wait(50).because("every 100 ms from the rise on, and no more at 300 ms"),
        wait(50, kOut2.set(true)),
        wait(100, kOut2.set(false)),
    };
    runUiTable(t);
}

// Times below 2 ms run at 1 ms; 2 ms is 2 ms.
TEST(GUITimer2, TimesBelowTwoAreOneMillisecond)
{
    // Each of these times ticks at 1 ms: 0.4 ms passes with no send, and the next 0.6 ms reaches 1
    // ms and sends true. INT_MIN is the most negative input.
    for (int32_t time : {0, 1, -5, INT_MIN})
    {
        // Names the time in a failing run's trace.
        SCOPED_TRACE(time);
        // Mode is never delivered here, so these rows run in whatever mode the module starts with.
        UiTable t = onClock(L"QW_GUITimer2");
        t.rows = {
            deliver(kTime, i32(time)),
            deliver(kTrig, b8(true)),
            wait(0.4),
            wait(0.6, kOut2.set(true)),
        };
        runUiTable(t);
    }
    // The control case: at 2 ms nothing comes after 1 ms, and the tick lands at 2 ms.
    UiTable t = onClock(L"QW_GUITimer2");
    t.rows = {deliver(kTime, i32(2)), deliver(kTrig, b8(true)), wait(1), wait(1, kOut2.set(true))};
    runUiTable(t);
}

// Triggers count from initialize on: one that is true on the left pin then
// runs its rise, one on the right pin alone does nothing.
TEST(GUITimer2, InitializeRunsTheRiseOfTheLeftTrigger)
{
    // start is off, so the rows can deliver pins before the module is initialised and then run
    // initialize themselves.
    UiTable left = onClock(L"QW_GUITimer2");
    left.start = false;
    // In pulse-on-rise mode, the true on kTrig before initialize sends nothing; initialize then
    // sends the rise's true, and 300 ms later the pulse ends with false.
    left.rows = {
        deliver(kTime, i32(300)),
        deliver(kMode, i32(2)),
        deliver(kTrig, b8(true)).because("not yet initialised"),
        initialize(kOut2.set(true)),
        wait(300, kOut2.set(false)),
    };
    runUiTable(left);

    // The same setup, but the early true is on kTrigR. Initialize and the next 1000 ms send
    // nothing, and only a second true on kTrigR starts the pulse.
    UiTable right = onClock(L"QW_GUITimer2");
    right.start = false;
    right.rows = {
        deliver(kTime, i32(300)),
        deliver(kMode, i32(2)),
        deliver(kTrigR, b8(true)),
        initialize(),
        wait(1000),
        deliver(kTrigR, b8(true), kOut2.set(true)),
    };
    runUiTable(right);
}

// An output wired back to a trigger through a patch net: what the tick writes
// comes back as a rise while the tick runs, and changes nothing.
TEST(GUITimer2, OutputsWiredBackToATriggerChangeNothingDuringATick)
{
    // The manual clock is switched on for the whole loop and switched back to the real clock after
    // it.
    qwhost::RunLoop::useManualClock();
    // Runs once per echo mode, each time on a new patch and module.
    for (auto echo : kEchoModes)
    {
        SCOPED_TRACE(echoName(echo));
        qwhost::Patch patch;
        patch.gui.echo = echo;
        qwhost::GuiModule& g = patch.addGui(bundle("panelkit"), L"QW_GUITimer2");
        // Output feeds Trigger, so each tick's write comes back into the module's own trigger pin.
        patch.connect(g, "Output", g, "Trigger");
        patch.start();
        g.setInt(kTime, 300);
        g.setInt(kMode, 0);
        // Delay-on at 300 ms, armed by a rise on the right trigger and settled before the count is
        // taken.
        g.setBool(kTrigR, true);
        g.settleEchoes();
        const size_t before = g.transmits.size();
        // advance returns how many ticks ran; 300 ms must run exactly one.
        EXPECT_EQ(qwhost::RunLoop::current().advance(300), 1);
        g.settleEchoes();
        // Only the tick's two sends, pin 5 then pin 4; the value returning on Trigger adds no
        // third send.
        ASSERT_EQ(g.transmits.size(), before + 2);
        EXPECT_EQ(g.transmits[before].pin, 5);
        EXPECT_EQ(g.transmits[before + 1].pin, 4);
        EXPECT_EQ(g.transmits.back().data, b8(true)) << "the outputs stay on";
        // The next 1000 ms run no tick, so the value that came back started no new timer.
        EXPECT_EQ(qwhost::RunLoop::current().advance(1000), 0);
    }
    qwhost::RunLoop::useRealClock();
}

// ---------------------------------------------------------------- QW_GUITimer

constexpr int kT1 = 3, kT2 = 4;
// Outputs on pins 5 and 6, after T1 on 3 and T2 on 4.
constexpr Outputs kOut1{5, 6};

TEST(GUITimer, EachModeWithT1AndT2)
{
    const Outputs o = kOut1;
    struct Case
    {
        const char* name;
        int mode, t1, t2;
        std::vector<UiRow> rows;
    };
    // Each case is worked from the rise at 0. For repeat while high with T1 200 and T2 50, pulses
    // come at 0, 200, 250 and 300, and the fall at 320 sends nothing. For blink with T1 100 and T2
    // 30, the outputs go true at 0, false at 100, true at 130, false at 230, true at 260, and
    // false at the fall.
    const std::vector<Case> cases = {
        {"delay on",
         0,
         200,
         50,
         {
             deliver(kTrig, b8(true)),
             wait(199),
             wait(1, o.set(true)),
             deliver(kTrig, b8(false), o.set(false)),
             deliver(kTrig, b8(true)),
             wait(100),
             deliver(kTrig, b8(false)).because("a fall before T1 cancels"),
             wait(1000),
         }},
        {"delay off",
         1,
         200,
         50,
         {
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             wait(199),
             wait(1, o.set(false)),
             wait(1000),
         }},
        {"delayed pulse on rise: true T1 after the rise, for T2",
         2,
         200,
         100,
         {
             deliver(kTrig, b8(true)),
             deliver(kTrig, b8(false)),
             wait(199),
             wait(1, o.set(true)),
             wait(99),
             wait(1, o.set(false)),
             wait(1000),
         }},
        {"delayed pulse on fall",
         3,
         200,
         100,
         {
             deliver(kTrig, b8(true)),
             wait(1000),
             deliver(kTrig, b8(false)),
             wait(200, o.set(true)),
             wait(100, o.set(false)),
             wait(1000),
         }},
        {"toggle",
         4,
         200,
         100,
         {
             deliver(kTrig, b8(true), o.set(true)),
             deliver(kTrig, b8(false)),
             deliver(kTrigR, b8(true), o.set(false)),
             wait(1000),
         }},
        {"blink while high: T1 on, T2 off",
         5,
         100,
         30,
         {
             deliver(kTrig, b8(true), o.set(true)),
             wait(99),
             wait(1, o.set(false)),
             wait(29),
             wait(1, o.set(true)),
             wait(100, o.set(false)),
             wait(30, o.set(true)),
             deliver(kTrig, b8(false), o.set(false)),
             wait(1000),
         }},
        {"repeat while high: a pulse at once, after T1, then every T2",
         6,
         200,
         50,
         {
             deliver(kTrig, b8(true), o.pulse()),
             wait(199),
             wait(1, o.pulse()),
             wait(49),
             wait(1, o.pulse()),
             wait(50, o.pulse()),
             wait(20),
             deliver(kTrig, b8(false)).because("stops without touching the outputs"),
             wait(1000),
         }},
        {"repeat while high, T1 = T2: re-armed at the interval of the tick",
         6,
         100,
         100,
         {
             deliver(kTrig, b8(true), o.pulse()),
             wait(100, o.pulse()),
             wait(99),
             wait(1, o.pulse()),
             deliver(kTrig, b8(false)),
             wait(1000),
         }},
    };
    // A fresh table per case, so each case starts from a new module.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UiTable t = onClock(L"QW_GUITimer");
        // T1, T2 and then mode go in before the case's rows.
        t.rows = {deliver(kT1, i32(c.t1)), deliver(kT2, i32(c.t2)), deliver(kMode, i32(c.mode))};
        t.rows.insert(t.rows.end(), c.rows.begin(), c.rows.end());
        runUiTable(t);
    }
}

// Until mode, T1 and T2 have all come, a value on the left trigger waits and
// is acted on with the pin's value when the last of them comes; one on the
// right trigger is dropped.
TEST(GUITimer, ALeftTriggerBeforeItIsReadyActsWhenT2Comes)
{
    // Toggle mode: kTrig's true waits through mode and T1, and the toggle runs once, sending true,
    // only when T2 arrives.
    UiTable left = onClock(L"QW_GUITimer");
    left.start = false;
    left.rows = {
        deliver(kTrig, b8(true)),
        deliver(kMode, i32(4)),
        deliver(kT1, i32(100)),
        deliver(kT2, i32(100), kOut1.set(true)).because("the toggle runs once"),
    };
    runUiTable(left);

    // A true on kTrigR before the module is ready is dropped. The later true on kTrigR is the
    // first toggle, so it sends true rather than false.
    UiTable right = onClock(L"QW_GUITimer");
    right.start = false;
    right.rows = {
        deliver(kTrigR, b8(true)),
        deliver(kMode, i32(4)),
        deliver(kT1, i32(100)),
        deliver(kT2, i32(100)).because("lost"),
        deliver(kTrigR, b8(true), kOut1.set(true)),
    };
    runUiTable(right);

    // Mode last: the rise of a delay on, acted on when the mode comes.
    UiTable modeLast = onClock(L"QW_GUITimer");
    // Here T1 and T2 arrive before mode. Mode 0 is delay on, so the waiting rise starts T1 and the
    // outputs go true 100 ms later.
    modeLast.start = false;
    modeLast.rows = {
        deliver(kTrig, b8(true)), deliver(kT1, i32(100)),     deliver(kT2, i32(100)),
        deliver(kMode, i32(0)),   wait(100, kOut1.set(true)),
    };
    runUiTable(modeLast);
}

// A negative T1 counts as 0, which the bundle's timers run at 1 ms.
TEST(GUITimer, NegativeTimesCountAsZero)
{
    // Each of these T1 values gives delay-on at 1 ms: 0.4 ms with no send, then true once 1 ms is
    // reached.
    for (int32_t t1 : {-50, -1, 0, INT_MIN})
    {
        SCOPED_TRACE(t1);
        UiTable t = onClock(L"QW_GUITimer");
        t.rows = {
            deliver(kT1, i32(t1)),      deliver(kMode, i32(0)), deliver(kTrig, b8(true)), wait(0.4),
            wait(0.6, kOut1.set(true)),
        };
        runUiTable(t);
    }
}

// ---------------------------------------------------------------- QW_KeyRepeat

constexpr int kDelay = 2, kRate = 3;
// Outputs on pins 4 and 5; the command test's pin list names them Output and Output R.
constexpr Outputs kOutK{4, 5};

TEST(KeyRepeat, PulsesAtOnceThenAfterTheDelayThenEveryTick)
{
    const Outputs o = kOutK;
    UiTable t = onClock(L"QW_KeyRepeat");
    // With Delay 3 and Rate 10, ticks come every 100 ms. After the pulse at 0, the ticks at 100,
    // 200 and 300 send nothing, and pulses come at 400, 500 and 600. After the fall, a true on the
    // right trigger pulses at once and counts the three silent ticks again.
    t.rows = {
        deliver(kDelay, i32(3)),
        deliver(kRate, i32(10)),
        deliver(kTrig, b8(true), o.pulse()),
        wait(100),
        wait(100),
        wait(100),
        wait(99),
        wait(1, o.pulse()).because("the fourth tick"),
        wait(100, o.pulse()),
        wait(100, o.pulse()),
        deliver(kTrig, b8(false)),
        wait(1000),
        deliver(kTrigR, b8(true), o.pulse()).because("the right trigger alike, the delay anew"),
        wait(300),
        wait(100, o.pulse()),
    };
    runUiTable(t);
}

// The period is 1000 / rate ms, at least 1; a rate of 0 counts as 1.
TEST(KeyRepeat, PeriodFromTheRate)
{
    struct Case
    {
        int32_t rate;
        double periodMs;
    };
    // Period is 1000 divided by the rate, at least 1. For example, 3 gives 333 and 2000 gives 1. A
    // negative rate, INT_MAX and INT_MIN all give 1, while 0 gives 1000, as with a rate of 1.
    for (const Case& c : {Case{3, 333}, Case{10, 100}, Case{500, 2}, Case{1000, 1}, Case{2000, 1}, Case{-4, 1},
                          Case{0, 1000}, Case{INT_MAX, 1}, Case{INT_MIN, 1}})
    {
        SCOPED_TRACE(c.rate);
        UiTable t = onClock(L"QW_KeyRepeat");
        // With Delay 0, the first repeat is one period after the pulse at once. It is missing 0.6
        // ms early, arrives exactly at the period, and comes again one period later.
        t.rows = {
            deliver(kDelay, i32(0)), deliver(kRate, i32(c.rate)), deliver(kTrig, b8(true), kOutK.pulse()),
            wait(c.periodMs - 0.6),  wait(0.6, kOutK.pulse()),    wait(c.periodMs, kOutK.pulse()),
        };
        runUiTable(t);
    }
}

// A trigger already true when the module is initialised does nothing until it
// falls and rises again.
TEST(KeyRepeat, ATriggerTrueAtInitializeWaitsForTheNextRise)
{
    // start is off, so kTrig can already be true when the row initialize runs. Nothing follows for
    // 1000 ms. Then a fall and a rise pulse at once, and again 100 ms later, since Rate 10 gives
    // 100 ms.
    UiTable t = onClock(L"QW_KeyRepeat");
    t.start = false;
    t.rows = {
        deliver(kDelay, i32(0)),
        deliver(kRate, i32(10)),
        deliver(kTrig, b8(true)),
        initialize(),
        wait(1000),
        deliver(kTrig, b8(false)),
        deliver(kTrig, b8(true), kOutK.pulse()),
        wait(100, kOutK.pulse()),
    };
    runUiTable(t);
}

// ---------------------------------------------------------------- the host lets go

// A module with its timer started, and the time to its first tick.
struct Doomed
{
    // what labels the trace, id names the module to create, arm sets the pins that start its
    // timer, and ms is the clock step that must run exactly one tick.
    const char* what;
    const wchar_t* id;
    std::function<void(qwhost::GuiModule&)> arm;
    double ms;
    // What its tick writes after the first value.
    enum Rest
    {
        MORE,        // more values
        INSIDE_ECHO, // those its echo inside the write brings
        NOTHING,     // nothing: the tick's one value is all
    } rest = MORE;
};

// Each entry is armed twice by the tests below, once per echo mode in the first test and once more
// in the second.
std::vector<Doomed> doomed()
{
    // Builds an arm that sets the given ints in order and then raises kTrig. The pairs are
    // captured by value, so the arm outlives the list it was built from.
    auto trigger = [](std::vector<std::pair<int, int32_t>> ints) {
        return [ints](qwhost::GuiModule& g) {
            for (auto& [pin, v] : ints)
                g.setInt(pin, v);
            g.setBool(kTrig, true);
        };
    };
    // Widens each byte to one wchar_t, which is exact only for ASCII paths.
    auto text = [](const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); };
    return {
        {"timer, blink", L"QW_GUITimer2", trigger({{kTime, 100}, {kMode, 6}}), 100},
        {"timer, delayed pulse", L"QW_GUITimer2", trigger({{kTime, 100}, {kMode, 4}}), 100},
        {"older timer, repeat", L"QW_GUITimer", trigger({{kT1, 100}, {kT2, 30}, {kMode, 6}}), 100},
        {"older timer, delayed pulse", L"QW_GUITimer", trigger({{kT1, 100}, {kT2, 30}, {kMode, 2}}), 100},
        {"key repeat", L"QW_KeyRepeat", trigger({{kDelay, 0}, {kRate, 10}}), 100},
        {"radio buttons", L"QW_RadioButtons", [](qwhost::GuiModule& g) { g.setFloat(2, 1.0f); }, 10},
        // A file on the path pin: its folder goes to the path pin 100 ms later.
        {"older browser, file to folder", L"QW_FileBrowser2",
         [text](qwhost::GuiModule& g) { g.setText(0, text(std::string(QW_BUNDLE_DIR) + "/panelkit.so")); }, 100,
         Doomed::INSIDE_ECHO},
        // A folder entered: the choice goes again 100 ms later.
        {"browser, folder entered", L"QW_FileBrowser3",
         [text](qwhost::GuiModule& g) {
             namespace fs = std::filesystem;
             // A folder of this process's own: the tests that arm it run in parallel.
             static const qwtest::ScratchFolder scratch;
             // The scratch folder is static and shared by every arm call, so the old tree is
             // removed first. Each call then starts from one Inner folder holding one file.
             const fs::path top = scratch.path() / "browser";
             fs::remove_all(top);
             fs::create_directories(top / "Inner");
             std::ofstream(top / "Inner" / "f.wav") << "f";
             // The path's echoes are settled before the choice on pin 6, so the choice acts on the
             // entered folder.
             g.setText(0, text(top.string()));
             g.settleEchoes();
             g.setInt(6, 0); // Inner/
         },
         100, Doomed::NOTHING},
    };
}

// A host that destroys the module in answer to the first value it writes in
// a tick: the module finishes its tick and goes, and its timers with it.
TEST(TimedModules, DestroyedInsideTheirOwnTick)
{
    // Manual clock for the whole loop, switched back to real at the end.
    qwhost::RunLoop::useManualClock();
    for (const Doomed& d : doomed())
        for (auto echo : kEchoModes)
        {
            SCOPED_TRACE(std::string(d.what) + ", " + echoName(echo));
            // host is declared before g, so g is destroyed first when each case ends.
            qwhost::GuiHost host;
            host.echo = echo;
            auto g = host.create(bundle("panelkit"), d.id);
            // Settling before and after arm keeps the arming's sends out of the count taken at
            // before.
            g->settleEchoes();
            d.arm(*g);
            g->settleEchoes();
            bool released = false;
            // Only the first value written in the tick releases the module; the flag keeps its
            // later writes in the same tick from releasing it again.
            g->onTransmit = [&](const qwhost::GuiValue&) {
                if (!released)
                {
                    released = true;
                    g->releaseObject();
                }
            };
            const size_t before = g->transmits.size();
            EXPECT_EQ(qwhost::RunLoop::current().advance(d.ms), 1);
            EXPECT_TRUE(released);
            EXPECT_EQ(g->hostReferences(), 1) << "the module is gone";
            // MORE always expects sends after the first. INSIDE_ECHO expects them only when the
            // echo comes inside the send. NOTHING checks nothing more.
            if (d.rest == Doomed::MORE || (d.rest == Doomed::INSIDE_ECHO && echo == qwhost::Echo::Inside))
            {
                EXPECT_GT(g->transmits.size(), before + 1) << "after the first value it wrote the rest of its tick";
            }
            // Releasing the module left no timer behind, and the next second runs no tick.
            EXPECT_EQ(qwhost::RunLoop::current().timerCount(), 0u);
            EXPECT_EQ(qwhost::RunLoop::current().advance(1000), 0);
        }
    qwhost::RunLoop::useRealClock();
}

// The same modules, with the host's handle dropped while the timer waits and before any tick.
TEST(TimedModules, DestroyedWhileTheirTimerRuns)
{
    qwhost::RunLoop::useManualClock();
    for (const Doomed& d : doomed())
    {
        SCOPED_TRACE(d.what);
        qwhost::GuiHost host;
        auto g = host.create(bundle("panelkit"), d.id);
        d.arm(*g);
        // Arming starts exactly one timer, so the drop below to zero shows that destruction
        // removed it.
        EXPECT_EQ(qwhost::RunLoop::current().timerCount(), 1u);
        g.reset();
        EXPECT_EQ(qwhost::RunLoop::current().timerCount(), 0u);
        EXPECT_EQ(qwhost::RunLoop::current().advance(1000), 0);
    }
    qwhost::RunLoop::useRealClock();
}

// ---------------------------------------------------------------- qwhost ui

using TimingCommand = CommandTest;

TEST_F(TimingCommand, KeyRepeatHeldForASecond)
{
    // The Delay=3 and Rate=10 steps are the same as in the KeyRepeat table.
    const Result r = qwhost({"ui", std::string(QW_BUNDLE_DIR) + "/panelkit.so", "QW_KeyRepeat", "--steps",
                             "Delay=3; Rate=10; Trigger=1; wait 1000; Trigger=0"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string pulses;
    // Over 1000 ms, ticks come at 100 through 1000, ten in all. The first three send nothing, so
    // ticks four through ten give seven pulses.
    for (int i = 0; i < 7; ++i)
        pulses += "\tsent Output R = true\n\tsent Output = true\n\tsent Output R = false\n\tsent Output = false\n";
    // The header lists the pins in number order, so Output R (pin 5) is sent before Output (pin
    // 4). The pulse at once follows Trigger=1, and the seven tick pulses follow the wait line.
    EXPECT_EQ(r.out,
              "# QW_KeyRepeat: pins Trigger R, Trigger, Delay, Rate, Output, Output R; echo none\n"
              "start (defaults, initialize)\n"
              "Delay=3\n"
              "Rate=10\n"
              "Trigger=1\n"
              "\tsent Output R = true\n\tsent Output = true\n\tsent Output R = false\n\tsent Output = false\n"
              "wait 1000\t10 timer tick(s)\n" +
                  pulses + "Trigger=0\n");
}

TEST_F(TimingCommand, ClockOption)
{
    const std::string panelkit = std::string(QW_BUNDLE_DIR) + "/panelkit.so";
    // On the real clock, only the text of one tick followed by an Output R send is looked for,
    // anywhere in the output.
    const Result real =
        qwhost({"ui", panelkit, "QW_GUITimer2", "--clock", "real", "--steps", "Time=20; Trigger=1; wait 100"});
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_NE(real.out.find("wait 100\t1 timer tick(s)\n\tsent Output R = true\n"), std::string::npos) << real.out;
    // An unknown clock name fails with exit code 2 and a message that names both accepted values.
    const Result bad = qwhost({"ui", panelkit, "QW_GUITimer2", "--clock", "soon", "--steps", "Trigger=1"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--clock 'soon' is not 'manual' or 'real'"), std::string::npos) << bad.err;
}
} // namespace
