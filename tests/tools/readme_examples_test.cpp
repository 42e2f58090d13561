// The README's examples as a user runs them after the main job: every command
// of its sh blocks, in order and as written, from a folder laid out as the
// checkout then is (build/tools and build/bundles of the tree under test, and
// the empty build/examples that scripts/example.sh makes before it runs the
// same commands). Each must succeed and print the lines of the text block
// after it, and nothing may land outside build/.
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Example
{
    std::string command;
    std::vector<std::string> prints; // lines its output must hold
};

// The commands of the sh blocks (a line ending in '\' goes on in the next),
// each with the lines of the text block that follows its block.
std::vector<Example> readExamples(const std::string& markdown)
{
    std::vector<Example> examples;
    std::istringstream in(markdown);
    std::string line, command;
    enum
    {
        PROSE,
        SH,
        TEXT
    } block = PROSE;
    while (std::getline(in, line))
    {
        if (line.rfind("```", 0) == 0)
        {
            const std::string kind = line.substr(3, line.find_last_not_of(" \t") - 2);
            block = block != PROSE ? PROSE : kind == "sh" ? SH : TEXT;
            if (block == TEXT && (kind != "text" || examples.empty()))
                ADD_FAILURE() << "a ```" << kind << " block that is not the output of an sh block";
            continue;
        }
        if (block == SH && line.find_first_not_of(" \t") != std::string::npos)
        {
            command += line;
            if (command.back() == '\\')
                command.pop_back();
            else
                examples.push_back({std::move(command), {}}), command.clear();
        }
        else if (block == TEXT && !examples.empty())
            examples.back().prints.push_back(line);
    }
    EXPECT_TRUE(command.empty()) << "an sh block ends inside a command: " << command;
    return examples;
}

// Runs of blanks as one space, none at either end.
std::string squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c == ' ' || c == '\t')
        {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        }
        else
            out += c;
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Whether `output` has the line `wanted` (blanks squeezed on both sides); a
// wanted line ending in "..." stands for any line that begins with the rest.
bool holdsLine(const std::string& output, const std::string& wanted)
{
    std::string want = squeezed(wanted);
    const bool prefix = want.size() >= 3 && want.compare(want.size() - 3, 3, "...") == 0;
    if (prefix)
        want = squeezed(want.substr(0, want.size() - 3));
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        line = squeezed(line);
        if (prefix ? line.compare(0, want.size(), want) == 0 : line == want)
            return true;
    }
    return false;
}

TEST(ReadmeExamples, LinesOfOutputAreMatchedWhole)
{
    const std::string out = "# head\n\tsent A = 1\t(voice 2)\n12\t0.5\tB\tblob of 3 bytes: 01 02 03\n";
    const struct
    {
        const char* wanted;
        bool held;
    } rows[] = {
        {"sent A = 1 (voice 2)", true},
        {"  sent   A = 1 (voice 2) ", true},
        {"sent A = 1", false},
        {"sent A = 1 ...", true},
        {"12 0.5 B blob of 3 bytes: ...", true},
        {"12 0.5 B blob of 4 bytes: ...", false},
        {"# hea", false},
        {"...", true},
    };
    for (auto& r : rows)
        EXPECT_EQ(holdsLine(out, r.wanted), r.held) << r.wanted;
}

TEST(ReadmeExamples, BlocksGiveCommandsAndTheirLines)
{
    const std::vector<Example> e = readExamples(
        "Prose\n"
        "    scripts/example.sh\n"
        "```sh\n"
        "a one \\\n"
        "    two\n"
        "\n"
        "b\n"
        "```\n"
        "```text\n"
        "b says\n"
        "```\n"
        "```sh\n"
        "c\n"
        "```\n");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].command, "a one     two");
    EXPECT_TRUE(e[0].prints.empty());
    EXPECT_EQ(e[1].command, "b");
    EXPECT_EQ(e[1].prints, std::vector<std::string>{"b says"});
    EXPECT_EQ(e[2].command, "c");
}

class Readme : public qwtest::CommandTest
{
protected:
    struct Run
    {
        int code = -1;
        std::string out, err;
    };

    // `command` through bash, in `folder`.
    Run shell(const std::string& command, const fs::path& folder) const
    {
        const std::string out = file("stdout"), err = file("stderr");
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int none = ::open("/dev/null", O_RDONLY);
            if (o < 0 || e < 0 || none < 0 || ::chdir(folder.c_str()) != 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
                dup2(none, 0) < 0)
                _exit(127);
            execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out), slurp(err)};
    }
};

TEST_F(Readme, ExamplesRunAsWrittenAndPrintWhatTheySay)
{
    const std::vector<Example> examples = readExamples(slurp(std::string(QW_SOURCE_DIR) + "/README.md"));
    // Every command of qwhost is shown.
    for (const char* shown : {"qwhost list ", "qwhost pins ", "qwhost run ", "qwhost draw ", "qwhost ui "})
    {
        bool found = false;
        for (auto& e : examples)
            found = found || e.command.find(shown) != std::string::npos;
        EXPECT_TRUE(found) << "no example of " << shown;
    }

    const fs::path top = dir_ / "checkout";
    fs::create_directories(top / "build" / "examples");
    fs::create_directory_symlink(fs::path(QW_QWHOST).parent_path(), top / "build" / "tools");
    fs::create_directory_symlink(QW_BUNDLE_DIR, top / "build" / "bundles");
    for (const Example& e : examples)
    {
        const Run r = shell(e.command, top);
        EXPECT_EQ(r.code, 0) << e.command << "\n" << r.err;
        for (const std::string& line : e.prints)
            EXPECT_TRUE(holdsLine(r.out, line)) << e.command << "\ndoes not print\n" << line << "\n" << r.out;
    }
    std::vector<std::string> beside;
    for (auto& entry : fs::directory_iterator(top))
        if (entry.path().filename() != "build")
            beside.push_back(entry.path().filename().string());
    EXPECT_TRUE(beside.empty()) << "written beside build/: " << ::testing::PrintToString(beside);
}
} // namespace
