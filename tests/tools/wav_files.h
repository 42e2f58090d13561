// WAV files of the command tests, written and read by the project's own
// reader and writer.
#pragma once

#include "WavFile32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qwtest
{
// Writes 32-bit float channels at `rate`; returns the path.
inline std::string writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int rate = 44100)
{
    qw::WavFile32 w;
    for (size_t c = 0; c < channels.size(); ++c)
        w.setChannel(int(c), int(channels[c].size()), channels[c].data());
    w.sampleRate = rate;
    EXPECT_TRUE(w._saveWav(std::filesystem::path(path).wstring(), 32)) << path;
    return path;
}

inline qw::WavFile32 readWav(const std::string& path)
{
    qw::WavFile32 w;
    EXPECT_TRUE(w._loadWav(std::filesystem::path(path).wstring())) << path;
    return w;
}
} // namespace qwtest
