#pragma once
// Reads RIFF/WAVE files holding uncompressed PCM: the only kind the alert sound needs,
// and the only kind a sound device takes without a decoder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace od {

enum class WavError {
    None,
    NotRiffWave,        // no "RIFF....WAVE" header
    Truncated,          // a chunk claims more bytes than the file holds
    MissingFormat,      // no "fmt " chunk before "data"
    MissingData,        // no "data" chunk
    UnsupportedFormat,  // compressed, more than two channels, odd sample size, ...
    Unreadable,         // the file could not be opened or read
};

struct WavFormat {
    std::uint16_t channels = 0;       // 1 or 2
    std::uint32_t sampleRate = 0;     // frames per second
    std::uint16_t bitsPerSample = 0;  // 8 (unsigned), 16, 24 or 32 (signed, little-endian)

    std::size_t BytesPerFrame() const { return std::size_t{channels} * (bitsPerSample / 8u); }
};

// Decoded sound: the format and the interleaved sample bytes, cut to whole frames.
struct WavSound {
    WavFormat format;
    std::vector<std::uint8_t> samples;

    std::size_t Frames() const { return samples.size() / format.BytesPerFrame(); }
};

// Parses the bytes of a whole file. Every chunk size is checked against the bytes at hand.
std::optional<WavSound> ParseWav(std::span<const std::uint8_t> bytes, WavError* error = nullptr);
std::optional<WavSound> LoadWavFile(const std::filesystem::path& file, WavError* error = nullptr);

}  // namespace od
