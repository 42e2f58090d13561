// Command-line host: loads a bundle the way the modular host does and works
// its modules from the shell.
#include "bundle.h"
#include "draw_command.h"
#include "mp_sdk_common.h"
#include "pins_command.h"
#include "run_command.h"
#include "ui_command.h"
#include "usage_error.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The general help: printed to stdout for help or --help, to stderr when no command is given, and
// appended to the error for an unknown command.
const char* kUsage =
    "usage: qwhost COMMAND ...\n"
    "  qwhost list BUNDLE      the module identifiers a bundle registers, by subtype\n"
    "  qwhost pins BUNDLE ID   each pin of module ID: direction, type, name, default,\n"
    "                          range, an enumeration's items (as the .meta beside the\n"
    "                          bundle describes them)\n"
    "  qwhost run BUNDLE ID [--in FILE.wav] [--out FILE.wav] [--pin NAME=VALUE[@S] ...]\n"
    "             [--midi NAME=HEX@S ...] [--sample PIN=FILE.wav[:CHANNEL] ...]\n"
    "             [--rate HZ] [--block N] [--seconds S] [--dup N]\n"
    "                          runs one processing module over a WAV file, writes its\n"
    "                          audio outputs as WAV and prints its other outputs;\n"
    "                          without --in its first audio input gets a\n"
    "                          logarithmic sine sweep 20 Hz - 20 kHz at -6 dBFS\n"
    "  qwhost draw BUNDLE ID --size WxH --out FILE.png [--pin NAME=VALUE ...]\n"
    "             [--sample PIN=FILE.wav[:CHANNEL] ...]\n"
    "             [--pointer SCRIPT | --pointer-file FILE] [--answer ANSWER ...]\n"
    "             [--skin DIR] [--run S [--in FILE.wav] [--rate HZ] [--block N]\n"
    "             [--dup N] [--midi NAME=HEX@S ...] [--dsp-pin NAME=VALUE[@S] ...]]\n"
    "                          draws one user-interface module into a PNG file, after\n"
    "                          pointer input (press, move, release) and, with --run,\n"
    "                          after its processing half ran for S seconds\n"
    "  qwhost ui BUNDLE ID [--echo inside|later|none] [--dup N] [--answer ANSWER ...]\n"
    "             [--save PIN=FILE.wav ...] [--clock manual|real] --steps STEPS\n"
    "                          gives one user-interface module (invisible ones too) pin\n"
    "                          values step by step and prints every value it sends\n"
    "  qwhost COMMAND --help   tells more of a command\n"
    "Exit codes: 0 done, 1 a file, bundle or module failed, 2 the command line is at\n"
    "fault.\n";

// Shown for list --help and appended to the error when list gets anything other than one argument.
const char* kListUsage =
    "usage: qwhost list BUNDLE\n"
    "Prints the module identifiers BUNDLE registers, by subtype (processing,\n"
    "user interface). 'qwhost pins BUNDLE ID' prints the pins of one of them.\n";

using qwtool::UsageError;

// Titles only subtypes 0 and 2; any other subtype gives nullptr, and list then prints it as
// 'subtype N' instead.
const char* subtypeTitle(int subtype)
{
    switch (subtype)
    {
    case 0:
        return "processing (subtype 0)";
    case 2:
        return "user interface (subtype 2)";
    default:
        return nullptr;
    }
}

// Prints the registrations in the order registrations() gives them, with a title line each time
// the subtype differs from the previous entry's, so entries are grouped only as far as that order
// already keeps equal subtypes together.
int list(const std::vector<std::string>& args)
{
    // Help is recognised only as the sole argument; with more arguments it falls into the
    // argument-count error.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::fputs(kListUsage, stdout);
        return 0;
    }
    if (args.size() != 1)
        throw UsageError(std::string("list takes exactly one bundle path\n") + kListUsage);
    auto bundle = qwhost::Bundle::load(args[0]);
    // -1 stands for no title printed yet; it is still -1 after the loop only when the bundle
    // registers nothing, which selects the closing note.
    int shown = -1;
    for (auto& r : bundle->registrations())
    {
        if (r.subtype != shown)
        {
            const char* title = subtypeTitle(r.subtype);
            std::printf("%s:\n", title ? title : ("subtype " + std::to_string(r.subtype)).c_str());
            shown = r.subtype;
        }
        std::printf("  %s\n", gmpi_sdk::toUtf8(r.id).c_str());
    }
    if (shown == -1)
        std::printf("(no modules registered)\n");
    return 0;
}
} // namespace

// Dispatches on the first argument and hands every later argument to the command untouched.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fputs(kUsage, stderr);
        return qwtool::kUsageExitCode;
    }
    const std::string command = argv[1];
    // args holds everything after the command word, and is empty when only the command is given.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // The handlers below are tried in order, UsageError first, so a command-line fault exits with
    // kUsageExitCode while any other std::exception exits with kFailureExitCode, each with its
    // message on stderr.
    try
    {
        if (command == "list")
            return list(args);
        if (command == "pins")
            return qwtool::pinsCommand(args);
        if (command == "run")
            return qwtool::runCommand(args);
        if (command == "draw")
            return qwtool::drawCommand(args);
        if (command == "ui")
            return qwtool::uiCommand(args);
        if (command == "-h" || command == "--help" || command == "help")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        throw UsageError("unknown command '" + command + "'\n" + kUsage);
    }
    catch (const UsageError& e)
    {
        std::fprintf(stderr, "qwhost: %s\n", e.what());
        return qwtool::kUsageExitCode;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "qwhost: %s\n", e.what());
        return qwtool::kFailureExitCode;
    }
}
