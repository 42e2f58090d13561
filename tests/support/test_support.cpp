/*
 * Support for the tests: bundles loaded by name and cached for the process, a bundle loaded again
 * under a substitute description, the bundle list narrowed to what the gtest filter can select,
 * built pins compared with described pins, and probe messages unpacked into int32 logs.
 * CommandTest gives each test a scratch folder that SetUp creates empty and TearDown removes. Its
 * qwhost method forks and execs the built host with standard output and error sent to files in
 * that folder, then reads them back with slurp. readPng unpacks a PNG through cairo into packed
 * ARGB words.
 */
#include "test_support.h"

#include "mp_sdk_audio.h"
#include "mp_sdk_gui.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace qwtest
{
std::shared_ptr<qwhost::Bundle> bundle(const std::string& name)
{
    // The cache lives for the whole process. operator[] inserts an empty pointer on the first
    // lookup, so an entry left empty by a load that failed is tried again on the next call.
    static std::map<std::string, std::shared_ptr<qwhost::Bundle>> loaded;
    auto& b = loaded[name];
    if (!b)
    {
        // Only these two names are looked for in QW_TEST_BUNDLE_DIR; any other name, including a
        // misspelt one, is looked for in QW_BUNDLE_DIR.
        const bool isTest = name == "testkit" || name == "brokenkit";
        b = qwhost::Bundle::load(std::string(isTest ? QW_TEST_BUNDLE_DIR : QW_BUNDLE_DIR) + "/" + name + ".so");
    }
    return b;
}

std::shared_ptr<qwhost::Bundle> bundleDescribedAs(const std::string& name, const std::string& meta)
{
    namespace fs = std::filesystem;
    // The process id and the counter together keep folders apart across calls and across processes
    // running at the same time; the second call in process 4242 uses qw_described_4242_2.
    static int made = 0;
    const fs::path dir =
        fs::temp_directory_path() / ("qw_described_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    fs::create_directories(dir);
    // The built library is linked under the name described.so, so the description loaded with it
    // is described.meta, written next, and not the bundle's own.
    fs::create_symlink(fs::path(QW_BUNDLE_DIR) / (name + ".so"), dir / "described.so");
    // The temporary stream is flushed and closed at the end of this statement, before load reads
    // the file.
    std::ofstream(dir / "described.meta") << meta;
    std::shared_ptr<qwhost::Bundle> b;
    try
    {
        b = qwhost::Bundle::load((dir / "described.so").string()); // reads the description now
    }
    catch (...)
    {
        // The folder is removed whether the load throws or succeeds, and the exception is passed
        // on unchanged.
        fs::remove_all(dir);
        throw;
    }
    fs::remove_all(dir);
    return b;
}

const std::vector<std::string>& productBundles()
{
    static const std::vector<std::string> names = {"panelkit", "signalkit", "shapekit", "samplekit2", "samplekit"};
    return names;
}

std::vector<std::string> bundlesTheFilterNeeds(const std::vector<std::string>& bundles)
{
    // The positive patterns: before the first '-', separated by ':'; none means "*".
    const std::string filter = GTEST_FLAG_GET(filter);
    // With no '-', find returns npos and substr keeps the whole filter; "A.b:C.d-E.f" gives
    // "A.b:C.d".
    const std::string positive = filter.substr(0, filter.find('-'));
    std::vector<std::string> named;
    size_t start = 0;
    bool any = false;
    do
    {
        // For the last pattern find returns npos, and min caps it at the end of the string. After
        // that pattern start is size + 1, which ends the loop.
        const size_t end = std::min(positive.find(':', start), positive.size());
        const std::string pattern = positive.substr(start, end - start);
        start = end + 1;
        // In a do-while loop, continue jumps to the condition. An empty positive part therefore
        // runs one pass, leaves `any` false, and keeps every bundle.
        if (pattern.empty())
            continue;
        any = true;
        // One wildcard anywhere may match any test, so the whole list is kept and the remaining
        // patterns are not read.
        if (pattern.find_first_of("*?") != std::string::npos)
            return bundles;
        // One test by its full name: SUITE.NAME.
        const size_t dot = pattern.find('.');
        const std::string suite = pattern.substr(0, dot);
        // "Suite/shapekit.X" names shapekit (the text after the last '/' of the suite), and
        // "Bundles.samplekit" names samplekit. Any other pattern names nothing but still sets
        // `any`: a filter of just "Other.Test" yields an empty list.
        const size_t slash = suite.rfind('/');
        if (slash != std::string::npos)
            named.push_back(suite.substr(slash + 1));
        else if (suite == "Bundles" && dot != std::string::npos)
            named.push_back(pattern.substr(dot + 1));
    } while (start <= positive.size());
    if (!any)
        return bundles;
    // The result keeps the order of `bundles`; a bundle named twice in the filter appears once.
    std::vector<std::string> needed;
    for (auto& b : bundles)
        if (std::find(named.begin(), named.end(), b) != named.end())
            needed.push_back(b);
    return needed;
}

std::vector<int> builtPinIds(qwhost::Processor& p)
{
    std::vector<int> ids;
    int32_t id, direction, datatype;
    // Pins are read by index until describePin returns nonzero, so the ids come in the module's
    // own order.
    for (int i = 0; p.base()->describePin(i, id, direction, datatype) == 0; ++i)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> checkPins(qwhost::Processor& p)
{
    std::vector<std::string> problems;
    MpPluginBase* module = p.base();
    int32_t index = 0, id, direction, datatype;
    for (; module->describePin(index, id, direction, datatype) == gmpi::MP_OK; ++index)
    {
        const std::string at = "pin " + std::to_string(id);
        // When an id breaks the 0, 1, 2 … sequence, the pin is reported and its direction and
        // datatype are not compared.
        if (id != index)
        {
            problems.push_back("pin ids do not run 0, 1, 2 ...: " + at + " at index " + std::to_string(index));
            continue;
        }
        // The module built more pins than the description has; pinInfo is not called for such an
        // index.
        if (index >= p.pinCount())
        {
            problems.push_back(at + " (" + qwhost::datatypeName(datatype) + ") is not described");
            continue;
        }
        const qwhost::PinInfo& info = p.pinInfo(index);
        // A nonzero direction is read as output on both sides.
        if (info.direction != direction)
            problems.push_back(at + " '" + info.name + "': described as " + (info.direction ? "output" : "input") +
                               ", built as " + (direction ? "output" : "input"));
        if (info.datatype != datatype)
            problems.push_back(at + " '" + info.name + "': described as " + qwhost::datatypeName(info.datatype) +
                               ", built as " + qwhost::datatypeName(datatype));
    }
    // `index` is now the count of built pins, so every described pin at or past it was never
    // built. The count is by position, including pins whose ids were reported as out of sequence.
    for (int i = index; i < p.pinCount(); ++i)
        problems.push_back("described pin " + std::to_string(i) + " '" + p.pinInfo(i).name + "' was not built");
    return problems;
}

std::vector<std::string> checkGuiPins(qwhost::GuiModule& g)
{
    std::vector<std::string> problems;
    GuiPinOwner* module = g.pinOwner();
    int32_t index = 0, id, datatype;
    for (; module->describePin(index, id, datatype) == gmpi::MP_OK; ++index)
    {
        const std::string at = "pin " + std::to_string(id);
        if (id != index)
        {
            problems.push_back("pin ids do not run 0, 1, 2 ...: " + at + " at index " + std::to_string(index));
            continue;
        }
        if (index >= g.pinCount())
        {
            problems.push_back(at + " (" + qwhost::datatypeName(datatype) + ") is not described");
            continue;
        }
        const qwhost::PinInfo& info = g.pinInfo(index);
        // A described enumeration pin may be built as an int32 pin; every other datatype must
        // match exactly.
        const bool integer = info.datatype == gmpi::MP_ENUM && datatype == gmpi::MP_INT32;
        if (info.datatype != datatype && !integer)
            problems.push_back(at + " '" + info.name + "': described as " + qwhost::datatypeName(info.datatype) +
                               ", built as " + qwhost::datatypeName(datatype));
    }
    // A module may take the host's copies of an auto-duplicating pin in its
    // own setPin without building pins for them.
    for (int i = index; i < g.pinCount(); ++i)
        if (!g.pinInfo(i).autoDuplicate)
            problems.push_back("described pin " + std::to_string(i) + " '" + g.pinInfo(i).name + "' was not built");
    return problems;
}

std::vector<LogEntry> probeLog(const qwhost::Processor& p)
{
    std::vector<LogEntry> out;
    for (auto& m : p.messages)
    {
        // The byte count is divided by 4, so trailing bytes beyond a multiple of four are dropped.
        // memcpy is called only for a non-empty vector, whose data() is a valid pointer.
        LogEntry e{m.block, m.id, std::vector<int32_t>(m.data.size() / 4)};
        if (!e.v.empty())
            std::memcpy(e.v.data(), m.data.data(), e.v.size() * 4);
        out.push_back(std::move(e));
    }
    return out;
}
} // namespace qwtest

#include <cairo.h>

#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qwtest
{
void CommandTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder level: a parameterised test's names hold '/', which would
    // leave the outer folder behind at TearDown.
    std::string name = "qw-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = std::filesystem::temp_directory_path() / name;
    // A folder left with the same name is cleared first, so each test starts with an empty folder.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void CommandTest::TearDown()
{
    std::filesystem::remove_all(dir_);
}

std::string CommandTest::slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // If the file cannot be opened, nothing is inserted and the result is an empty string.
    s << in.rdbuf();
    return s.str();
}

CommandTest::Result CommandTest::qwhost(std::vector<std::string> args) const
{
    // execv does not search PATH, so QW_QWHOST must be a path to the built host. It also becomes
    // argv[0].
    args.insert(args.begin(), QW_QWHOST);
    // Output goes to files rather than pipes, so a child that writes a lot cannot block on a full
    // pipe while the parent waits for it.
    const std::string out = file("stdout"), err = file("stderr");
    const pid_t pid = fork();
    if (pid == 0)
    {
        // _exit leaves the child without running the copied process's exit handlers or flushing
        // its copied stdio buffers a second time. 127 marks a child that never reached the host.
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // This line runs only when execv fails.
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    // wait4 blocks until the child ends and fills `usage`; on Linux ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);
    Result r;
    r.peakKilobytes = usage.ru_maxrss;
    // A host killed by signal 11 gives 139, above every exit status 0 to 127 that the shown code
    // uses.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

Png readPng(const std::string& path)
{
    Png png;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // EXPECT rather than ASSERT: the failure is recorded and the caller gets an image of width and
    // height 0 with no pixels.
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << path;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    {
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const uint8_t* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                png.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    }
    cairo_surface_destroy(s);
    return png;
}
} // namespace qwtest
