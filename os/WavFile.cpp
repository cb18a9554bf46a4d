#include "os/WavFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace od {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as stored in the file (little-endian GUID).
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Files larger than this are not alert sounds; refusing them keeps a bad path from eating memory.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024u * 1024u;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool IdIs(std::span<const std::uint8_t> b, std::size_t at, std::string_view id) {
    return std::memcmp(b.data() + at, id.data(), 4) == 0;
}

std::optional<WavSound> Fail(WavError* error, WavError why) {
    if (error) *error = why;
    return std::nullopt;
}

// Reads the "fmt " chunk body; nullopt when it describes anything but plain PCM we can play.
std::optional<WavFormat> ParseFormat(std::span<const std::uint8_t> fmt) {
    if (fmt.size() < 16) return std::nullopt;
    const std::uint16_t tag = U16(fmt, 0);
    WavFormat f;
    f.channels = U16(fmt, 2);
    f.sampleRate = U32(fmt, 4);
    const std::uint16_t blockAlign = U16(fmt, 12);
    f.bitsPerSample = U16(fmt, 14);

    if (tag == kFormatExtensible) {
        // 24- and 32-bit PCM is usually written in the extensible layout.
        if (fmt.size() < 40 || !std::equal(kPcmSubFormat.begin(), kPcmSubFormat.end(), fmt.begin() + 24))
            return std::nullopt;
    } else if (tag != kFormatPcm) {
        return std::nullopt;
    }
    if (f.channels < 1 || f.channels > 2) return std::nullopt;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
        return std::nullopt;
    if (f.sampleRate == 0 || f.sampleRate > 768000) return std::nullopt;
    if (blockAlign != f.BytesPerFrame()) return std::nullopt;
    return f;
}

}  // namespace

std::optional<WavSound> ParseWav(std::span<const std::uint8_t> bytes, WavError* error) {
    if (error) *error = WavError::None;
    if (bytes.size() < 12 || !IdIs(bytes, 0, "RIFF") || !IdIs(bytes, 8, "WAVE"))
        return Fail(error, WavError::NotRiffWave);

    // The RIFF size field is often wrong in files written by streaming tools, so the walk is
    // bounded by the bytes actually present instead.
    std::optional<WavFormat> format;
    bool sawFormat = false;
    std::span<const std::uint8_t> data;
    bool sawData = false;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = U32(bytes, at + 4);
        const std::size_t bodyAt = at + 8;
        const bool isFormat = IdIs(bytes, at, "fmt ");
        const bool isData = IdIs(bytes, at, "data");
        if (size > bytes.size() - bodyAt) {
            if (isFormat || isData) return Fail(error, WavError::Truncated);
            break;  // trailing metadata cut short: nothing after it matters
        }
        const auto body = bytes.subspan(bodyAt, size);
        if (isFormat && !sawFormat) {
            sawFormat = true;
            format = ParseFormat(body);
            if (!format) return Fail(error, WavError::UnsupportedFormat);
        } else if (isData && !sawData) {
            if (!sawFormat) return Fail(error, WavError::MissingFormat);
            sawData = true;
            data = body;
            break;
        }
        // Chunk bodies are padded to an even length.
        const std::size_t next = bodyAt + size + (size & 1u);
        if (next > bytes.size()) break;
        at = next;
    }
    if (!sawData) return Fail(error, sawFormat ? WavError::MissingData : WavError::MissingFormat);

    WavSound sound;
    sound.format = *format;
    const std::size_t frameBytes = sound.format.BytesPerFrame();
    sound.samples.assign(data.begin(),
                         data.begin() + static_cast<std::ptrdiff_t>(data.size() / frameBytes * frameBytes));
    return sound;
}

std::optional<WavSound> LoadWavFile(const std::filesystem::path& file, WavError* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) return Fail(error, WavError::Unreadable);
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(error, WavError::Unreadable);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return Fail(error, WavError::Unreadable);
    return ParseWav(bytes, error);
}

}  // namespace od
