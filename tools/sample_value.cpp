/*
 * Turns a WAV file name with an optional ":CHANNEL" suffix into sample values and back. A sample
 * value is either empty (the empty sample) or a 24-byte descriptor holding a check value, a frame
 * count and the in-process address of the frames; framesOf reads it for describeSample and
 * saveSample. loadSample and loadSampleInterface get a descriptor by creating the bundle's own
 * loader module (processing or user-interface half) through makeLoader, setting its File pin and
 * reading what it sends on the chosen channel pin. rawSample reads the channel's floats straight
 * from the file. Failures to get a sample go through unreadable, which opens the file again to say
 * why.
 */
#include "sample_value.h"

#include "file_checks.h"

#include "WavFile32.h"
#include "bundle.h"
#include "mp_sdk_common.h"
#include "processing_host.h"
#include "ui_host.h"
#include "usage_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace qwtool
{
namespace
{
// True only for an existing regular file; a directory, or a name stat cannot reach, gives false.
bool isFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A descriptor's count and frames (count 0: the empty sample); false when
// the bytes are no descriptor.
bool framesOf(const std::vector<uint8_t>& d, int32_t& count, const float*& frames)
{
    // Cleared first so that a false or empty result never leaves the caller holding stale values.
    count = 0;
    frames = nullptr;
    // An empty value is the empty sample: a valid result with count 0 and no frames.
    if (d.empty())
        return true;
    uint32_t magic;
    uint64_t address;
    // A descriptor is exactly 24 bytes: magic at offset 0, count at 4, frame address at 8; the
    // last 8 bytes are not read.
    if (d.size() != 24)
        return false;
    // memcpy rather than pointer casts, since the vector's bytes need not be aligned for these
    // types.
    std::memcpy(&magic, d.data(), 4);
    std::memcpy(&count, d.data() + 4, 4);
    std::memcpy(&address, d.data() + 8, 8);
    // A wrong magic value, a count of zero or below, or a null address each mean the bytes are not
    // a descriptor.
    if (magic != 0x534D504C || count <= 0 || address == 0)
        return false;
    // The address is used as a pointer into this process, so the frames can only be read while
    // whatever owns them is alive.
    frames = reinterpret_cast<const float*>(static_cast<uintptr_t>(address));
    return true;
}
} // namespace

// Splits a trailing ":DIGITS" off the name as the channel: "kick.wav:3" gives file "kick.wav" and
// channel 3, while "kick.wav", "C:\x.wav" or "a.wav:" stay whole and keep the channel SampleFile
// starts with.
SampleFile parseSampleFile(const std::string& text, const std::string& what)
{
    SampleFile s{text};
    // The last colon is used, so only the final suffix can be a channel.
    const auto colon = s.file.rfind(':');
    if (colon != std::string::npos && colon + 1 < s.file.size() &&
        s.file.find_first_not_of("0123456789", colon + 1) == std::string::npos)
    {
        const std::string digits = s.file.substr(colon + 1);
        // More than five digits is refused before strtol so a huge number cannot wrap; "70000"
        // fails the range test and "65535" passes.
        if (digits.size() > 5 || std::strtol(digits.c_str(), nullptr, 10) > 65535)
            throw UsageError(what + ": channel '" + digits + "' is not a whole number from 0 to 65535");
        s.channel = static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
        // The suffix is dropped from the file name only when a channel was taken from it.
        s.file.erase(colon);
    }
    return s;
}

namespace
{
// Checked before any loader is made, so a missing file gets its own message instead of a loader
// failure.
void checkFile(const SampleFile& sample, const std::string& what)
{
    if (!isFile(sample.file))
        throw qwhost::Error(what + ": cannot open '" + sample.file + "'");
}

// Why a file gave no sample: it is no WAV file this host reads, or has not
// the channel asked for, or no frames.
[[noreturn]] void unreadable(const SampleFile& sample, const std::string& what)
{
    // Each check below throws, so the first cause that holds is the one reported; the last throw
    // covers a readable file with that channel and with frames whose loader still sent nothing.
    const std::string file = what + ": '" + sample.file + "'";
    qw::WavReader wav;
    if (!wav.open(gmpi_sdk::fromUtf8(sample.file)))
        throw qwhost::Error(file + " is not a WAV file this host reads");
    // Example: a stereo file asked for channel 2 is reported as having 2 channels, from 0 to 1.
    if (sample.channel >= wav.channels)
        throw qwhost::Error(file + " has " + std::to_string(wav.channels) + " channel(s) (from 0 to " +
                            std::to_string(wav.channels - 1) + "); it has no channel " +
                            std::to_string(sample.channel));
    if (wav.frames == 0)
        throw qwhost::Error(file + " has no frames");
    throw qwhost::Error(file + ": the bundle's loader sent no sample of channel " + std::to_string(sample.channel));
}

// The bundle's loader `id`, made on `host` with a channel pin up to the one
// wanted, kept in `keep`.
template <class Host, class Module>
Module& makeLoader(const std::shared_ptr<qwhost::Bundle>& bundle, const std::string& bundleName, Host& host,
                   const SampleFile& sample, std::vector<std::unique_ptr<Module>>& keep, const wchar_t* id, int subtype,
                   const std::string& what)
{
    // These checks run before the host creates anything, so a bad file or bundle costs no module.
    checkFile(sample, what);
    if (!bundle->metadata().find(id, subtype))
        throw qwhost::Error(what + " needs " + gmpi_sdk::toUtf8(id) + " in " + bundleName);
    // The loader gets one copy of its channel pin per channel up to the one wanted, so channel 2
    // needs 3 copies; the host's count is put back afterwards so later modules keep their usual
    // number.
    const int saved = host.autoDuplicateCount;
    host.autoDuplicateCount = sample.channel + 1;
    // `keep` owns the module; the returned reference stays valid while `keep` holds it, because
    // growing the vector moves only the pointers.
    keep.push_back(host.create(bundle, id));
    host.autoDuplicateCount = saved;
    return *keep.back();
}
} // namespace

std::vector<uint8_t> loadSample(const std::shared_ptr<qwhost::Bundle>& bundle, const std::string& bundleName,
                                qwhost::ProcessingHost& host, const SampleFile& sample,
                                std::vector<std::unique_ptr<qwhost::Processor>>& keep, const std::string& what)
{
    qwhost::Processor& l =
        makeLoader(bundle, bundleName, host, sample, keep, L"QW_S2_SampleLoaderDSP", gmpi::MP_SUB_TYPE_AUDIO, what);
    l.startGraph();
    l.setText(l.pin("File"), gmpi_sdk::fromUtf8(sample.file));
    // After startGraph and the File text, one run makes the loader send its outputs, which are
    // then read from l.updates.
    l.run(1);
    // The copies of the channel pin are numbered one after another, so channel k is the Channel
    // pin plus k.
    const int output = l.pin("Channel") + sample.channel;
    std::vector<uint8_t> descriptor;
    // Every update is visited and later ones overwrite earlier ones, so the last value sent on
    // that pin wins.
    for (auto& u : l.updates)
        if (u.pin == output)
            descriptor = u.data;
    if (descriptor.empty())
        unreadable(sample, what);
    return descriptor;
}

std::vector<uint8_t> loadSampleInterface(const std::shared_ptr<qwhost::Bundle>& bundle, const std::string& bundleName,
                                         qwhost::GuiHost& host, const SampleFile& sample,
                                         std::vector<std::unique_ptr<qwhost::GuiModule>>& keep, const std::string& what)
{
    qwhost::GuiModule& l =
        makeLoader(bundle, bundleName, host, sample, keep, L"QW_S2_SampleLoaderGUI", gmpi::MP_SUB_TYPE_GUI2, what);
    // The loader resolves a relative name in the host's resource folder: the
    // name given is relative to where the command runs.
    l.setText(l.pin("File"), gmpi_sdk::fromUtf8(std::filesystem::absolute(sample.file).string()));
    // The user-interface half needs no run step: its last transmission on the channel pin is read
    // right after setText.
    const qwhost::GuiValue* sent = l.lastTransmit(l.pin("Channel") + sample.channel);
    if (!sent || sent->data.empty())
        unreadable(sample, what);
    return sent->data;
}

std::vector<uint8_t> rawSample(const SampleFile& sample, const std::string& what)
{
    checkFile(sample, what);
    qw::WavFile32 wav;
    // A failed load and a channel past the file's last both go to unreadable, which works out
    // which of the two happened.
    if (!wav._loadWav(gmpi_sdk::fromUtf8(sample.file)) || sample.channel >= static_cast<int>(wav.data.size()))
        unreadable(sample, what);
    const std::vector<float>& frames = wav.data[static_cast<size_t>(sample.channel)];
    // These are the raw floats as bytes, not a descriptor; a channel with no frames gives an empty
    // vector, and then memcpy is skipped.
    std::vector<uint8_t> bytes(frames.size() * sizeof(float));
    if (!bytes.empty())
        std::memcpy(bytes.data(), frames.data(), bytes.size());
    return bytes;
}

std::string describeSample(const std::vector<uint8_t>& descriptor, int shown)
{
    int32_t count;
    const float* frames;
    if (!framesOf(descriptor, count, frames))
        return "blob of " + std::to_string(descriptor.size()) + " bytes";
    if (count == 0)
        return "empty sample";
    std::string s = "sample of " + std::to_string(count) + " frames";
    // Example: count 3 with shown 8 gives "sample of 3 frames: 0.5 0.25 0"; count 10 adds " ..."
    // after eight frames; shown 0 prints only the count.
    for (int32_t i = 0; i < count && i < shown; ++i)
    {
        char b[32];
        // The colon goes only before the first frame; %.9g prints enough digits to give back the
        // same float.
        std::snprintf(b, sizeof b, "%s %.9g", i ? "" : ":", static_cast<double>(frames[i]));
        s += b;
    }
    if (shown > 0 && count > shown)
        s += " ...";
    return s;
}

bool saveSample(const std::vector<uint8_t>& descriptor, const std::string& path, int rate, std::string& why)
{
    int32_t count;
    const float* frames;
    if (!framesOf(descriptor, count, frames))
    {
        why = "the value is no sample";
        return false;
    }
    if (count == 0)
    {
        why = "the empty sample has no frames to write";
        return false;
    }
    qw::WavFile32 w;
    // Written as a single channel holding every frame, read through the descriptor's address.
    w.setChannel(0, count, frames);
    w.sampleRate = rate;
    if (!w._saveWav(gmpi_sdk::fromUtf8(path), 32))
    {
        // whyNotWritable may give no reason, and then only the path is named.
        const std::string reason = whyNotWritable(path);
        why = "cannot write '" + path + "'" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    return true;
}
} // namespace qwtool
