/*
 * Implements the run command: parse turns the arguments into Options, AudioSource opens the --in
 * file or prepares the sweep, and timing fixes rate and frame count before the bundle is loaded.
 * The module is created through a RunTarget, which owns the host and decides how graph start and
 * each block are carried out; runCommand uses AloneTarget, while runModule accepts any target.
 * checkValues turns every --pin, --midi and --sample into bytes and sorts the pins into given,
 * timed, fed and output sets before anything runs, and openOutput creates the WAV file early.
 * startModule then sets each input once, and runBlocks streams the run block by block, delivering
 * timed values, reading the source, printing what the module sent and appending its audio outputs
 * to the file.
 */
#include "run_command.h"

#include "sample_value.h"
#include "shape_value.h"

#include "WavFile32.h"
#include "bundle.h"
#include "mp_sdk_common.h"
#include "processing_host.h"
#include "usage_error.h"
#include "wav_stream.h"

#include "file_checks.h"
#include "module_lookup.h"
#include "pin_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace qwtool
{
// Printed for run --help and appended by syntax() to each command-line error found while parsing.
const char* const kRunUsage =
    "usage: qwhost run BUNDLE ID [--in FILE.wav] [--out FILE.wav] [--pin NAME=VALUE ...]\n"
    "                  [--midi NAME=HEX@S ...] [--sample PIN=FILE.wav[:CHANNEL] ...] [--rate HZ]\n"
    "                  [--block N] [--seconds S] [--dup N]\n"
    "Runs the processing module ID of BUNDLE (described in the .meta beside it):\n"
    "  --in FILE.wav    audio inputs read the file's channels, one each in pin order;\n"
    "                   inputs beyond the file's channels keep their default value.\n"
    "                   Without --in the run reads a one-channel logarithmic sine\n"
    "                   sweep from 20 Hz to 20 kHz (at most 0.45 x the rate) at\n"
    "                   -6 dBFS over the whole run: the first audio input gets it,\n"
    "                   the others keep their default value.\n"
    "  --out FILE.wav   the audio outputs, one channel each in pin order, as 32-bit\n"
    "                   float WAV.\n"
    "  --pin NAME=VALUE an input pin's value from the start (pins named as in the\n"
    "                   metadata, see 'qwhost pins'; an audio input given a value is\n"
    "                   held at it and takes nothing from --in or the sweep; an\n"
    "                   enumeration takes an item's name or value).\n"
    "                   Other inputs take their defaults. A value for a blob pin\n"
    "                   that starts with '(' is a shape text, e.g.\n"
    "                   \"(-5,-5)(0,5)(5,-5)\", sent as that shape's blob (a text that\n"
    "                   does not read as a shape is refused); other blob values go\n"
    "                   as their bytes.\n"
    "  --pin NAME=VALUE@S  the value from S seconds into the run on; a pin may be\n"
    "                   given several times, e.g. --pin Gate=1@0.1 --pin Gate=0@0.5.\n"
    "                   (A value ending in @ and a number is always read this way.)\n"
    "  --midi NAME=HEX@S  a MIDI message to the MIDI input NAME, S seconds into the\n"
    "                   run: its bytes in hexadecimal, two digits each, blanks\n"
    "                   between them allowed, e.g. --midi \"MIDI In=90 3C 64@0.5\".\n"
    "  --sample PIN=FILE.wav[:CHANNEL]  a sample input (a blob pin that takes a\n"
    "                   sample descriptor) gets channel CHANNEL (from 0; default 0)\n"
    "                   of the file, as the bundle's QW_S2_SampleLoaderDSP loads it.\n"
    "  --rate HZ        sample rate (default: the input file's, else 44100).\n"
    "  --block N        samples per block, 1 to 65536 (default 256).\n"
    "  --seconds S      length of the run (default: the input file's, else 1).\n"
    "  --dup N          the host makes N copies (0 to 4096; default 2) of each\n"
    "                   auto-duplicating pin; copy K of pin NAME is \"NAME K\"\n"
    "                   (from 1), the plain NAME is its first copy.\n"
    "Prints every value the module sends on its other outputs, one line each:\n"
    "sample, time in seconds, pin, value (a sample as its frame count, a blob that\n"
    "reads as a shape as its shape text). The run\n"
    "streams block by block, so its length does not change the memory it needs.\n"
    "Exit codes: 0 done, 1 a file, bundle or module failed, 2 the command line is\n"
    "at fault.\n";

namespace
{
using qwhost::Error;

// Sends encoded bytes the way the pin takes them: an audio input is held at
// the value, every other pin gets it as a pin event.
void deliver(qwhost::Processor& p, int pin, const std::vector<uint8_t>& bytes, int offset)
{
    // A MIDI input is tested first and gets the bytes as one MIDI message at the offset; audio
    // inputs and all other types follow the rule above.
    if (p.pinInfo(pin).datatype == gmpi::MP_MIDI)
        p.sendMidi(pin, bytes, offset);
    else if (p.pinInfo(pin).datatype == gmpi::MP_AUDIO)
    {
        float v = 0.0f;
        // At most four bytes are copied into the float; with fewer, the remaining bytes of v stay
        // zero, and with none the held value is 0.
        std::memcpy(&v, bytes.data(), std::min<size_t>(4, bytes.size()));
        p.setConstant(pin, v, offset);
    }
    else
        p.setRaw(pin, bytes.data(), static_cast<int>(bytes.size()), offset);
}
using qwtool::UsageError;

// Upper bound for --rate, and for a file's own rate when --rate is absent.
constexpr long kMaxRate = 10000000;

// A pin value from the command line: from the start, or from a time on.
struct GivenValue
{
    // name is the pin name as written; value is the text after '=', with any trailing @SECONDS
    // already removed by parse.
    std::string name, value;
    bool timed = false;
    // Used only when timed is set; checkValues turns it into a sample index by rounding seconds
    // times the rate.
    double seconds = 0.0;
    bool midi = false; // a MIDI message (--midi), always timed
};

// A sample for a descriptor input: one channel of a WAV file.
struct GivenSample
{
    std::string pin;
    SampleFile file;
};

// The parsed command line; the has* flags record whether an option was given, so timing() can fall
// back to the input file and once() can refuse repeats.
struct Options
{
    std::string bundle, id, in, out;
    std::vector<GivenValue> pins; // --pin and --midi in the order given
    std::vector<GivenSample> samples;
    bool hasRate = false, hasBlock = false, hasSeconds = false, hasDup = false;
    long dup = 2;
    long rate = 44100;
    long block = 256;
    double seconds = 1.0;
};

[[noreturn]] void syntax(const std::string& what)
{
    throw UsageError("run: " + what + "\n" + kRunUsage);
}

// Accepts only text strtol consumes completely, inside [lo, hi] and without overflow (errno); e.g.
// --block 0 or --block 12k is refused. Empty text is refused without calling strtol.
long wholeNumber(const std::string& option, const std::string& text, long lo, long hi)
{
    char* end = nullptr;
    errno = 0;
    const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno || v < lo || v > hi)
        throw UsageError("run: " + option + " '" + text + "' is not a whole number from " + std::to_string(lo) +
                         " to " + std::to_string(hi));
    return v;
}

// Like wholeNumber for decimals: the whole text must parse, and inf, nan, zero and negatives are
// refused.
double positiveNumber(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    const double v = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0.0)
        throw UsageError("run: " + option + " '" + text + "' is not a positive number");
    return v;
}

// Anything not starting with "--" is an operand, so BUNDLE and ID may stand before, between or
// after the options. Each option takes the following argument as its value.
Options parse(const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> operands;
    // Marks an option that may appear once; a second occurrence is a usage error. --pin, --midi
    // and --sample do not go through it and may repeat.
    auto once = [](bool& seen, const std::string& option) {
        if (seen)
            syntax(option + " is given twice");
        seen = true;
    };
    bool seenIn = false, seenOut = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0)
        {
            operands.push_back(a);
            continue;
        }
        // An option in last place has no value: a known one is reported as needing it, anything
        // else as unknown.
        if (i + 1 >= args.size())
            syntax(a == "--in" || a == "--out" || a == "--pin" || a == "--midi" || a == "--sample" || a == "--rate" ||
                           a == "--block" || a == "--seconds" || a == "--dup"
                       ? a + " needs a value"
                       : "unknown option '" + a + "'");
        const std::string& v = args[++i];
        if (a == "--in")
        {
            once(seenIn, a);
            o.in = v;
        }
        else if (a == "--out")
        {
            once(seenOut, a);
            o.out = v;
        }
        else if (a == "--pin")
        {
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("run: --pin '" + v + "' is not NAME=VALUE");
            GivenValue g{v.substr(0, eq), v.substr(eq + 1)};
            // NAME=VALUE@SECONDS: a number after the last "@" is a time.
            const auto at = g.value.rfind('@');
            if (at != std::string::npos && at + 1 < g.value.size())
            {
                const std::string when = g.value.substr(at + 1);
                char* end = nullptr;
                const double t = std::strtod(when.c_str(), &end);
                if (end == when.c_str() + when.size())
                {
                    if (!std::isfinite(t) || t < 0.0)
                        throw UsageError("run: --pin '" + v + "': '" + when + "' is not a time in seconds from 0 on");
                    // Cuts the value at the '@' so the time is not part of what typedValue later
                    // converts.
                    g.value.erase(at);
                    g.timed = true;
                    g.seconds = t;
                }
            }
            o.pins.push_back(std::move(g));
        }
        else if (a == "--midi")
        {
            const auto eq = v.find('=');
            const auto at = v.rfind('@');
            if (eq == std::string::npos || eq == 0 || at == std::string::npos || at < eq)
                throw UsageError("run: --midi '" + v + "' is not NAME=HEX@SECONDS");
            GivenValue g{v.substr(0, eq), v.substr(eq + 1, at - eq - 1), true, 0.0, true};
            const std::string when = v.substr(at + 1);
            char* end = nullptr;
            g.seconds = std::strtod(when.c_str(), &end);
            if (when.empty() || end != when.c_str() + when.size() || !std::isfinite(g.seconds) || g.seconds < 0.0)
                throw UsageError("run: --midi '" + v + "': '" + when + "' is not a time in seconds from 0 on");
            o.pins.push_back(std::move(g));
        }
        else if (a == "--sample")
        {
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
                throw UsageError("run: --sample '" + v + "' is not PIN=FILE.wav[:CHANNEL]");
            // The text after '=' is read by parseSampleFile; whether the module has such a sample
            // input is checked only in checkValues.
            o.samples.push_back({v.substr(0, eq), parseSampleFile(v.substr(eq + 1), "run: --sample '" + v + "'")});
        }
        else if (a == "--rate")
        {
            once(o.hasRate, a);
            o.rate = wholeNumber(a, v, 1, kMaxRate);
        }
        else if (a == "--block")
        {
            once(o.hasBlock, a);
            o.block = wholeNumber(a, v, 1, 65536);
        }
        else if (a == "--dup")
        {
            once(o.hasDup, a);
            o.dup = wholeNumber(a, v, 0, 4096);
        }
        else if (a == "--seconds")
        {
            once(o.hasSeconds, a);
            o.seconds = positiveNumber(a, v);
        }
        else
            syntax("unknown option '" + a + "'");
    }
    // Exactly two operands are needed; operands[2] is named only when there are more than two.
    if (operands.size() != 2)
        syntax(operands.size() < 2 ? "BUNDLE and ID are needed" : "unexpected '" + operands[2] + "'");
    o.bundle = operands[0];
    o.id = operands[1];
    // An explicit empty file name is refused because everywhere below an empty in or out means the
    // option was not given.
    if (o.in.empty() && seenIn)
        syntax("--in needs a file name");
    if (o.out.empty() && seenOut)
        syntax("--out needs a file name");
    return o;
}

// The generated input: sin of the phase of a sweep whose frequency rises
// exponentially from f0 to f1 over `frames` samples.
class Sweep
{
public:
    // The frequency rises as f0 times e^(growth t) and reaches f1 at the end; e.g. 44100 Hz for 1
    // s gives f1 = min(20000, 19845) = 19845 Hz and growth = ln(19845/20), about 6.90 per second.
    Sweep(double rate, int64_t frames)
    {
        const double f0 = 20.0;
        // The top is capped at 0.45 times the rate, so at rates below about 44444 Hz the sweep
        // ends under 20 kHz.
        const double f1 = std::min(20000.0, 0.45 * rate);
        const double duration = static_cast<double>(frames) / rate;
        growth_ = std::log(f1 / f0) / duration; // ln of the frequency ratio per second
        // The phase is the integral of 2 pi f(t), which is 2 pi f0 (e^(growth t) - 1) / growth;
        // scale_ holds the factor in front of the bracket.
        scale_ = 2.0 * kPi * f0 / growth_;
        rate_ = rate;
    }
    float at(int64_t n) const
    {
        const double t = static_cast<double>(n) / rate_;
        // expm1 gives e^x - 1 without losing precision near t = 0, where the phase starts at
        // exactly zero.
        return static_cast<float>(kLevel * std::sin(scale_ * std::expm1(growth_ * t)));
    }

private:
    static constexpr double kLevel = 0.5011872336272722; // -6 dBFS
    static constexpr double kPi = 3.14159265358979323846;
    double growth_, scale_, rate_;
};

// Up to `most` bytes as two-digit uppercase hex separated by blanks, with ' ...' when more were
// cut; e.g. {0x90, 0x3C} gives '90 3C'. The four chars of b hold a blank, two digits and the
// terminator.
std::string hexBytes(const std::vector<uint8_t>& d, size_t most)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < d.size() && i < most; ++i)
    {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", d[i]);
        s += b;
    }
    if (d.size() > most)
        s += " ...";
    return s;
}

// A pin the command line names; throws UsageError listing the module's pins when there is none.
int namedPin(const qwhost::Processor& p, const std::string& id, const std::string& name, const std::string& what)
{
    const int pin = findPin(p, name);
    // `what` prefixes the message, e.g. '--midi: ', and is empty for --pin.
    if (pin < 0)
        throw UsageError("run: " + what + "module " + id + " has no pin named '" + name + "' (" + pinList(pinNames(p)) +
                         ")");
    return pin;
}

// Text for one value the module sent, chosen by the pin's datatype; an update for a pin outside
// the module's range has no PinInfo and is shown as a blob.
std::string describe(const qwhost::PinUpdate& u, const qwhost::PinInfo* pin)
{
    const int datatype = pin ? pin->datatype : gmpi::MP_BLOB;
    // A descriptor pin whose data is empty or 24 bytes long is shown as a sample; any other length
    // falls through to its datatype.
    if (pin && pin->has("descriptor") && (u.data.empty() || u.data.size() == 24))
        return describeSample(u.data);
    char b[64];
    switch (datatype)
    {
    case gmpi::MP_FLOAT32:
    case gmpi::MP_AUDIO:
        std::snprintf(b, sizeof b, "%.9g", static_cast<double>(u.asFloat()));
        return b;
    case gmpi::MP_INT32:
    case gmpi::MP_ENUM:
        return std::to_string(u.asInt());
    case gmpi::MP_BOOL:
        return u.asBool() ? "true" : "false";
    case gmpi::MP_STRING:
        return "\"" + gmpi_sdk::toUtf8(u.asText()) + "\"";
    case gmpi::MP_MIDI:
        return "midi " + hexBytes(u.data, 64);
    default:
        // A blob that reads as a shape prints as shape text; otherwise as its size and at most its
        // first 32 bytes in hex.
        if (const std::string shape = shapeText(u.data); !shape.empty())
            return shape;
        return "blob of " + std::to_string(u.data.size()) + " bytes" + (u.data.empty() ? "" : ": ") +
               hexBytes(u.data, 32);
    }
}

// The bytes of a MIDI message written in hexadecimal, two digits a byte,
// blanks between bytes; false with the reason when it is not that.
bool midiBytes(const std::string& text, std::vector<uint8_t>& bytes, std::string& why)
{
    bytes.clear();
    std::string digits;
    // Runs one step past the end with a blank as sentinel, so the last run of digits is flushed
    // like the others.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isxdigit(static_cast<unsigned char>(c)))
        {
            digits += c;
            continue;
        }
        if (c != ' ' && c != '\t')
        {
            why = std::string("'") + c + "' is not a hexadecimal digit";
            return false;
        }
        // Each run of digits between blanks is split into pairs, so '903C' and '90 3C' give the
        // same bytes, while '9 0' is refused for its lone digits.
        if (digits.size() % 2)
        {
            why = "'" + digits + "' is not whole bytes (two digits each)";
            return false;
        }
        for (size_t k = 0; k < digits.size(); k += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(k, 2), nullptr, 16)));
        digits.clear();
    }
    // Empty text, or text made only of blanks, gives no bytes and is refused.
    if (bytes.empty())
        why = "no bytes";
    return !bytes.empty();
}

// True only for an existing regular file, so a directory or a missing path is reported as
// unopenable before the WAV reader is tried.
bool isFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the module told the host during a block, printed and then dropped, so
// that a run of any length keeps only one block's worth.
void printUpdates(qwhost::Processor& p, long rate)
{
    for (auto& u : p.updates)
    {
        // An update for a pin index outside the module's pins is printed as 'pin N' instead of
        // indexing pinInfo.
        const bool known = u.pin >= 0 && u.pin < p.pinCount();
        const std::string name = known ? p.pinInfo(u.pin).name : "pin " + std::to_string(u.pin);
        const std::string value = describe(u, known ? &p.pinInfo(u.pin) : nullptr);
        // Columns: sample index from the start of the run, that index divided by rate in seconds,
        // pin name, value; e.g. sample 22050 at 44100 Hz prints 0.500000.
        std::printf("%" PRId64 "\t%.6f\t%s\t%s\n", u.time, static_cast<double>(u.time) / rate, name.c_str(),
                    value.c_str());
    }
    p.updates.clear();
    // The other lists the module fills are cleared unprinted, so none of them grows over a long
    // run.
    p.streamingReports.clear();
    p.sleepRequests.clear();
    p.latencyReports.clear();
    p.messages.clear();
}
} // namespace

namespace
{
// A processing half made and run by its own host.
class AloneTarget final : public RunTarget
{
public:
    // The target owns both the host and the processor it creates, so the reference create returns
    // stays usable as long as the target; a second create replaces and destroys the first
    // processor.
    qwhost::ProcessingHost& host() override { return host_; }
    qwhost::Processor& create(std::shared_ptr<qwhost::Bundle> bundle, const std::wstring& id) override
    {
        p_ = host_.create(std::move(bundle), id);
        return *p_;
    }
    void graphStart(qwhost::Processor& p) override { p.graphStart(); }
    void run(qwhost::Processor& p, int n) override { p.run(n); }

private:
    qwhost::ProcessingHost host_;
    std::unique_ptr<qwhost::Processor> p_;
};
} // namespace

int runCommand(const std::vector<std::string>& args)
{
    // Help is recognised only as the sole argument; otherwise everything goes to runModule's
    // parser.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::fputs(kRunUsage, stdout);
        return 0;
    }
    AloneTarget target;
    return runModule(args, target);
}

namespace
{
// What feeds the module's audio inputs: the channels of the --in file, read
// block by block as the run goes, or the sweep as one channel.
class AudioSource
{
public:
    explicit AudioSource(const Options& o) : path_(o.in)
    {
        // Without --in nothing is opened and the sweep is used. A file's own rate is range-checked
        // only when --rate is absent, since --rate replaces it.
        if (path_.empty())
            return;
        if (!isFile(path_))
            throw Error("run: cannot open input file '" + path_ + "'");
        if (!file_.open(gmpi_sdk::fromUtf8(path_)))
            throw Error("run: '" + path_ + "' is not a WAV file this host reads");
        if (!o.hasRate && (file_.sampleRate < 1 || file_.sampleRate > kMaxRate))
            throw Error("run: '" + path_ + "' has a rate of " + std::to_string(file_.sampleRate) +
                        " Hz; this host runs 1 to " + std::to_string(kMaxRate) + " Hz (give --rate)");
    }

    bool fromFile() const { return !path_.empty(); }
    // Rate and seconds of the input, when it has its own.
    long rate() const { return fromFile() ? file_.sampleRate : 44100; }
    // A file's seconds are its frames at the given rate, so with --rate the run still covers every
    // frame of the file.
    double seconds(long rate) const { return fromFile() ? double(file_.frames) / rate : 1.0; }
    // Channels it gives (a file without frames has none to read).
    int channels() const { return !fromFile() ? 1 : file_.frames > 0 ? file_.channels : 0; }
    std::string name() const { return fromFile() ? "'" + path_ + "'" : "the sweep"; }

    // The sweep runs from its lowest to its highest frequency over the run.
    void start(long rate, int64_t frames) { sweep_ = std::make_unique<Sweep>(static_cast<double>(rate), frames); }
    // The next n frames from frame `done` on: channel k into out[k] (null:
    // not read); past the end of a file, silence.
    void read(const std::vector<float*>& out, int n, int64_t done)
    {
        if (!fromFile())
        {
            // The sweep fills only out[0], indexed by absolute frame so it continues smoothly
            // across blocks.
            if (float* y = out.empty() ? nullptr : out[0])
                for (int i = 0; i < n; ++i)
                    y[i] = sweep_->at(done + i);
            return;
        }
        // No input reads the file, so nothing is read from it.
        if (out.empty())
            return;
        // got frames go into each non-null channel buffer; after the file's end got is below n and
        // the tail of every buffer is zeroed.
        const int got = file_.read(out.data(), n);
        if (got < 0)
            throw Error("run: cannot read input file '" + path_ + "': it ends before its stated length");
        for (float* y : out)
            if (y)
                std::fill(y + got, y + n, 0.0f);
    }

private:
    std::string path_;
    qw::WavReader file_;
    std::unique_ptr<Sweep> sweep_;
};

// How long the run is and at what rate.
struct Timing
{
    long rate;
    int64_t frames;
};

// Rate is --rate, else the file's, else 44100; frames is seconds times rate, rounded. E.g.
// --seconds 1.5 at 44100 Hz gives 66150 frames; fewer than one frame, or more than a 32-bit signed
// int holds, is a usage error.
Timing timing(const Options& o, const AudioSource& source)
{
    const long rate = o.hasRate ? o.rate : source.rate();
    const double seconds = o.hasSeconds ? o.seconds : source.seconds(rate);
    const double exactFrames = std::round(seconds * static_cast<double>(rate));
    if (exactFrames < 1.0 || exactFrames > 2147483647.0)
    {
        char what[160];
        std::snprintf(what, sizeof what, "run: %g s at %ld Hz is %.0f frames; a run takes 1 to 2147483647", seconds,
                      rate, exactFrames);
        throw UsageError(what);
    }
    return {rate, static_cast<int64_t>(exactFrames)};
}

// A value for a pin at a sample of the run.
struct Later
{
    int pin;
    std::vector<uint8_t> bytes;
    // An absolute sample index, at least 0 and below the run's frame count.
    int64_t time;
};

// The command line's values checked against the module's pins, and its audio
// pins: what the run gives the module and what it takes from it.
struct Feed
{
    std::map<int, std::vector<uint8_t>> given; // from the start
    std::vector<Later> later;                  // timed, in time order
    std::vector<int> fed;                      // audio inputs without a value, in pin order
    std::vector<int> outputs;                  // audio outputs, in pin order
    // The loaders of the --sample files: they own the frames the descriptors point to.
    std::vector<std::unique_ptr<qwhost::Processor>> loaders;
};

// The bytes of a --pin or --midi value for its pin.
std::vector<uint8_t> valueBytes(const Options& o, const qwhost::Processor& p, int pin, const GivenValue& g)
{
    // A --midi value must target a MIDI input and is read as hex; every other value must target an
    // input and is converted by typedValue according to the pin's type.
    const qwhost::PinInfo& info = p.pinInfo(pin);
    std::vector<uint8_t> bytes;
    std::string why;
    if (g.midi)
    {
        if (info.datatype != gmpi::MP_MIDI || info.direction != gmpi::MP_IN)
            throw UsageError("run: pin '" + g.name + "' of " + o.id + " is not a MIDI input");
        if (!midiBytes(g.value, bytes, why))
            throw UsageError("run: --midi " + g.name + "=" + g.value + ": " + why);
        return bytes;
    }
    if (info.direction != gmpi::MP_IN)
        throw UsageError("run: pin '" + g.name + "' of " + o.id + " is an output");
    if (!typedValue(info, g.value, bytes, why))
        throw UsageError("run: pin '" + info.name + "' of " + o.id + ": " + why);
    return bytes;
}

// Every value is checked before anything runs.
Feed checkValues(const Options& o, qwhost::Processor& p, const std::shared_ptr<qwhost::Bundle>& bundle,
                 qwhost::ProcessingHost& host, const Timing& t)
{
    Feed f;
    // Marks inputs given a value by --pin or --sample; an audio input marked here is held at that
    // value and is not fed from --in or the sweep.
    std::vector<bool> hasValue(static_cast<size_t>(p.pinCount()), false);
    for (auto& g : o.pins)
    {
        const int pin = namedPin(p, o.id, g.name, g.midi ? "--midi: " : "");
        std::vector<uint8_t> bytes = valueBytes(o, p, pin, g);
        // A --midi message does not mark its pin, so it never removes an input from the fed set.
        hasValue[static_cast<size_t>(pin)] = !g.midi;
        if (!g.timed)
        {
            // An untimed value given twice for one pin keeps the last, as the map entry is
            // overwritten.
            f.given[pin] = std::move(bytes);
            continue;
        }
        // The time becomes a sample index by rounding: 0.1 s at 44100 Hz is sample 4410. An index
        // equal to the frame count or beyond lies outside the run.
        const double at = std::round(g.seconds * static_cast<double>(t.rate));
        if (at >= static_cast<double>(t.frames))
        {
            char what[200];
            std::snprintf(what, sizeof what, "run: %s %s=%s@%g: %g s is not inside the run (%g s)",
                          g.midi ? "--midi" : "--pin", g.name.c_str(), g.value.c_str(), g.seconds, g.seconds,
                          static_cast<double>(t.frames) / t.rate);
            throw UsageError(what);
        }
        f.later.push_back({pin, std::move(bytes), static_cast<int64_t>(at)});
    }
    // Timed values in time order (the order given among equal times).
    std::stable_sort(f.later.begin(), f.later.end(), [](const Later& a, const Later& b) { return a.time < b.time; });
    // Samples: the bundle's loader loads each file, and its descriptor goes to
    // the pin like a given value.
    for (auto& g : o.samples)
    {
        int pin = -1;
        // The sample pin is matched by its exact name and must be an input flagged 'descriptor'.
        for (int i = 0; i < p.pinCount() && pin < 0; ++i)
            if (p.pinInfo(i).name == g.pin)
                pin = i;
        if (pin < 0 || p.pinInfo(pin).direction != gmpi::MP_IN || !p.pinInfo(pin).has("descriptor"))
            throw UsageError("run: --sample: module " + o.id + " has no sample input named '" + g.pin + "' (" +
                             pinList(pinNames(p)) + ")");
        // A sample for a pin that also got a --pin value replaces it; the loader is kept in
        // f.loaders for the whole run.
        f.given[pin] = loadSample(bundle, o.bundle, host, g.file, f.loaders, "run: --sample");
        hasValue[static_cast<size_t>(pin)] = true;
    }
    // Audio pins are split in pin order: outputs are written to the file, inputs without a value
    // are fed from the source.
    for (int pin = 0; pin < p.pinCount(); ++pin)
    {
        const qwhost::PinInfo& info = p.pinInfo(pin);
        if (info.datatype != gmpi::MP_AUDIO)
            continue;
        if (info.direction == gmpi::MP_OUT)
            f.outputs.push_back(pin);
        else if (!hasValue[static_cast<size_t>(pin)])
            f.fed.push_back(pin);
    }
    // --in or --out with nothing to use it is refused here, before any output file is made.
    if (!o.in.empty() && f.fed.empty())
        throw UsageError("run: module " + o.id + " has no audio input left to read '" + o.in + "'");
    if (!o.out.empty() && f.outputs.empty())
        throw UsageError("run: module " + o.id + " has no audio output to write to '" + o.out + "'");
    return f;
}

// The output file is made before the run, so a run that cannot write it says
// so before it starts.
void openOutput(const Options& o, const Feed& f, const Timing& t, WavStreamWriter& out)
{
    if (o.out.empty())
        return;
    const int channels = static_cast<int>(f.outputs.size());
    // Checks that the whole run, one channel per audio output, fits a WAV file before anything is
    // written.
    if (!WavStreamWriter::fits(t.frames, channels))
        throw UsageError("run: " + std::to_string(t.frames) + " frames of " + std::to_string(channels) +
                         " channel(s) do not fit a WAV file (4 GiB at most); shorten the run");
    std::string why = whyNotWritable(o.out);
    // A non-empty reason from whyNotWritable, or a failed open, stops the run with that reason.
    if (!why.empty() || !out.open(o.out, channels, static_cast<int32_t>(t.rate), why))
        throw Error("run: cannot write output file '" + o.out + "': " + why);
}

// Start: each input once (given value or default), the inputs the source
// feeds streaming, then graph start.
void startModule(qwhost::Processor& p, const Feed& f, const AudioSource& source, RunTarget& target)
{
    // Only as many fed inputs as the source has channels stream; e.g. a stereo file with three fed
    // inputs streams the first two, and the third is warned about and held at its default.
    const size_t read = std::min(f.fed.size(), static_cast<size_t>(source.channels()));
    if (f.fed.size() > read)
        std::fprintf(stderr, "qwhost: %s has %d channel(s); audio inputs from '%s' on keep their default\n",
                     source.name().c_str(), source.channels(), p.pinInfo(f.fed[read]).name.c_str());
    for (int pin = 0; pin < p.pinCount(); ++pin)
    {
        const qwhost::PinInfo& info = p.pinInfo(pin);
        // MIDI inputs get nothing at start; they receive only timed --midi messages.
        if (info.direction != gmpi::MP_IN || info.datatype == gmpi::MP_MIDI)
            continue;
        const auto k = std::find(f.fed.begin(), f.fed.end(), pin);
        // A fed input within the read count streams its buffer each block instead of taking a
        // value.
        if (k != f.fed.end() && static_cast<size_t>(k - f.fed.begin()) < read)
        {
            p.setStreaming(pin, true);
            continue;
        }
        auto g = f.given.find(pin);
        std::vector<uint8_t> bytes;
        std::string why;
        // Otherwise the --pin or --sample value, or the pin's default, is delivered at offset 0
        // before graph start.
        if (g != f.given.end())
            bytes = g->second;
        else if (!pinBytes(info, info.defaultValue, bytes, why))
            throw Error("run: the default of pin '" + info.name + "': " + why);
        deliver(p, pin, bytes, 0);
    }
    // Graph start comes only after every input has its first value.
    target.graphStart(p);
}

// The run block by block: timed values, the source, the module, what it sent,
// its outputs into the file.
void runBlocks(const Options& o, qwhost::Processor& p, const Feed& f, AudioSource& source, const Timing& t,
               RunTarget& target, WavStreamWriter& out, FileWatch& files)
{
    std::printf("# sample\tseconds\tpin\tvalue\n");
    source.start(t.rate, t.frames);
    // Mono output goes to the file straight from the module's buffer.
    std::vector<float> interleaved(f.outputs.size() > 1 ? static_cast<size_t>(o.block) * f.outputs.size() : 0);
    // Where each channel of the source goes in a block (null: no input reads it).
    std::vector<float*> reads(static_cast<size_t>(source.channels()), nullptr);
    size_t nextLater = 0;
    for (int64_t done = 0; done < t.frames;)
    {
        // The last block can be short: 1000 frames at block 256 run as 256, 256, 256 and 232.
        const int n = static_cast<int>(std::min<int64_t>(o.block, t.frames - done));
        // Timed values of this block go in now, so the host keeps none for long.
        for (; nextLater < f.later.size() && f.later[nextLater].time < done + n; ++nextLater)
        {
            const Later& l = f.later[nextLater];
            // The offset is relative to the block: a value at sample 4410 with 256-sample blocks
            // lands in the block starting at 4352, at offset 58.
            deliver(p, l.pin, l.bytes, static_cast<int>(l.time - done));
        }
        // Input buffers are looked up each block; entries of reads beyond the fed inputs stay
        // null, so extra source channels are skipped.
        for (size_t k = 0; k < f.fed.size() && k < reads.size(); ++k)
            reads[k] = p.input(f.fed[k]);
        source.read(reads, n, done);
        target.run(p, n);
        printUpdates(p, t.rate);
        files.look(p);
        if (!o.out.empty())
        {
            // With one output its buffer is written as is; with several, channel k of frame i is
            // copied into interleaved at i times the channel count plus k.
            const float* block = f.outputs.size() == 1 ? p.output(f.outputs[0]) : interleaved.data();
            for (size_t k = 0; k < f.outputs.size() && f.outputs.size() > 1; ++k)
            {
                const float* y = p.output(f.outputs[k]);
                for (int i = 0; i < n; ++i)
                    interleaved[static_cast<size_t>(i) * f.outputs.size() + k] = y[i];
            }
            std::string why;
            if (!out.write(block, n, why))
                throw Error("run: cannot write output file '" + o.out + "': " + why);
        }
        done += n;
    }
}
} // namespace

int runModule(const std::vector<std::string>& args, RunTarget& target)
{
    // The input file is opened before the bundle loads because it can set the rate and length;
    // host rate, block size and duplicate count are set before create, and all values and the
    // output file are checked before the module starts.
    const Options o = parse(args);
    AudioSource source(o);
    const Timing t = timing(o, source);

    auto bundle = qwhost::Bundle::load(o.bundle);
    describedModule(*bundle, o.id, gmpi::MP_SUB_TYPE_AUDIO, "run");
    qwhost::ProcessingHost& host = target.host();
    host.sampleRate = static_cast<float>(t.rate);
    host.blockSize = static_cast<int>(o.block);
    host.autoDuplicateCount = static_cast<int>(o.dup);
    qwhost::Processor& p = target.create(bundle, gmpi_sdk::fromUtf8(o.id));
    const Feed feed = checkValues(o, p, bundle, host, t);
    WavStreamWriter out;
    openOutput(o, feed, t, out);

    startModule(p, feed, source, target);
    FileWatch files(o.id);
    runBlocks(o, p, feed, source, t, target, out, files);
    if (!o.out.empty())
    {
        std::string why;
        if (!out.finish(why))
            throw Error("run: cannot write output file '" + o.out + "': " + why);
        std::printf("# wrote %s: %zu channel(s), %" PRId64 " frames at %ld Hz, 32-bit float\n", o.out.c_str(),
                    feed.outputs.size(), t.frames, t.rate);
    }
    // A run that finished still exits with kFailureExitCode when the FileWatch recorded a failure.
    return files.failed() ? kFailureExitCode : 0;
}
} // namespace qwtool
