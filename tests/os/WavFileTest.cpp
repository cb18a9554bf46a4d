/*
 * Builds WAV files byte by byte and checks ParseWav, LoadWavFile and the system sound player on
 * them. The helpers write little-endian RIFF chunks with even padding. Cases pairs each file with
 * the WavError it must give and, when accepted, its channels, bits, rate and frame count. The
 * accepted cases are 8, 16, 24 and 32-bit PCM in one or two channels, plain or extensible. Their
 * samples must be the data chunk's leading whole frames.
 */
#include "os/WavFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "OsTestSupport.h"
#include "os/Platform.h"

namespace od {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits low byte first; Put32 is two of these, low half first.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// A chunk with a declared size that may differ from the body actually written.
void PutChunk(Bytes& b, const char* id, const Bytes& body, std::optional<std::uint32_t> declared = {}) {
    PutId(b, id);
    Put32(b, declared.value_or(static_cast<std::uint32_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    // RIFF pads odd bodies to an even length. With a declared size the body is written as given
    // and unpadded, so a chunk can claim a size its body does not have.
    if (!declared && body.size() % 2) b.push_back(0);
}

// Fmt(1, 2, 44100, 16) gets block align 2 * 16 / 8 = 4 and byte rate 44100 * 4 = 176400. A
// blockAlign argument overrides the align and byte rate but not the bits.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
          std::optional<std::uint16_t> blockAlign = {}) {
    const std::uint16_t align = blockAlign.value_or(static_cast<std::uint16_t>(channels * bits / 8));
    Bytes f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    return f;
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format's first two bytes (1 = PCM, 3 = float).
Bytes FmtExtensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t subTag) {
    // Tag 0xFFFE plus its 22-byte extension: valid bits, a channel mask of 3 for two channels and
    // 4 otherwise, then the sub-format tag and the fixed rest of its identifier.
    Bytes f = Fmt(0xFFFE, channels, rate, bits);
    Put16(f, 22);    // cbSize
    Put16(f, bits);  // valid bits
    Put32(f, channels == 2 ? 3 : 4);
    Put16(f, subTag);
    const std::uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), std::begin(guidTail), std::end(guidTail));
    return f;
}

Bytes Samples(std::size_t n) {
    Bytes s(n);
    // Byte i holds i * 7 mod 256, so any shift or gap in the copied samples changes the bytes.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint8_t>(i * 7);
    return s;
}

// "RIFF" header around the given chunks.
Bytes Riff(const Bytes& chunks, const char* form = "WAVE", const char* riff = "RIFF") {
    Bytes b;
    PutId(b, riff);
    // The RIFF size counts the form id's 4 bytes plus the chunks.
    Put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    PutId(b, form);
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes Chunks(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes Chunk(const char* id, const Bytes& body, std::optional<std::uint32_t> declared = {}) {
    Bytes b;
    PutChunk(b, id, body, declared);
    return b;
}

struct WavCase {
    const char* name;
    Bytes file;
    WavError error;
    // Expected format and frame count when the file is accepted.
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    std::size_t frames = 0;
};

// Frames are data bytes over block align, rounded down: 32 bytes of 16-bit stereo give 8, 24 bytes
// of 24-bit stereo give 4, and 7 bytes give 1 with 3 left over. A fmt or data chunk declaring more
// than the file holds is Truncated, but a cut LIST after the data still leaves the file playable.
// Twelve bits, tag 2, float sub-format 3, three channels, a stereo 16-bit align of 2, rate 0 and a
// 14-byte fmt body are all UnsupportedFormat.
std::vector<WavCase> Cases() {
    // 16-bit stereo at 44100 Hz, block align 4, shared by the cases that only vary other chunks.
    const Bytes fmt16 = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    return {
        {"Pcm16Stereo", Riff(Chunks({fmt16, Chunk("data", Samples(32))})), WavError::None, 2, 16, 44100, 8},
        {"Pcm8MonoOddLengthPadded",
         Riff(Chunks(
             {Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", Samples(5)), Chunk("LIST", Samples(3))})),
         WavError::None, 1, 8, 8000, 5},
        {"Pcm24Extensible",
         Riff(Chunks({Chunk("fmt ", FmtExtensible(2, 48000, 24, 1)), Chunk("data", Samples(24))})),
         WavError::None, 2, 24, 48000, 4},
        {"Pcm32Mono", Riff(Chunks({Chunk("fmt ", Fmt(1, 1, 22050, 32)), Chunk("data", Samples(12))})),
         WavError::None, 1, 32, 22050, 3},
        // An odd-sized chunk before "fmt " only lines up when its pad byte is skipped.
        {"OddMetadataChunkFirst", Riff(Chunks({Chunk("LIST", Samples(5)), fmt16, Chunk("data", Samples(8))})),
         WavError::None, 2, 16, 44100, 2},
        {"PartialLastFrameDropped", Riff(Chunks({fmt16, Chunk("data", Samples(7))})), WavError::None, 2, 16,
         44100, 1},
        {"CutMetadataAfterData",
         Riff(Chunks({fmt16, Chunk("data", Samples(8)), Chunk("LIST", Samples(4), 400)})), WavError::None, 2,
         16, 44100, 2},
        {"TruncatedData", Riff(Chunks({fmt16, Chunk("data", Samples(10), 100)})), WavError::Truncated},
        {"TruncatedFormat", Riff(Chunk("fmt ", Bytes(6), 16)), WavError::Truncated},
        {"NotRiff", Riff(Chunks({fmt16, Chunk("data", Samples(8))}), "WAVE", "RIFX"), WavError::NotRiffWave},
        {"NotWave", Riff(Chunks({fmt16, Chunk("data", Samples(8))}), "AVI "), WavError::NotRiffWave},
        {"ShorterThanHeader", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, WavError::NotRiffWave},
        {"Empty", Bytes{}, WavError::NotRiffWave},
        {"AdpcmCompressed", Riff(Chunks({Chunk("fmt ", Fmt(2, 1, 8000, 4, 256)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"FloatExtensible",
         Riff(Chunks({Chunk("fmt ", FmtExtensible(2, 48000, 32, 3)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"ThreeChannels", Riff(Chunks({Chunk("fmt ", Fmt(1, 3, 8000, 16)), Chunk("data", Samples(12))})),
         WavError::UnsupportedFormat},
        {"TwelveBit", Riff(Chunks({Chunk("fmt ", Fmt(1, 1, 8000, 12, 2)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"BlockAlignMismatch",
         Riff(Chunks({Chunk("fmt ", Fmt(1, 2, 8000, 16, 2)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"ZeroRate", Riff(Chunks({Chunk("fmt ", Fmt(1, 1, 0, 16)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"FormatTooShort", Riff(Chunks({Chunk("fmt ", Bytes(14)), Chunk("data", Samples(8))})),
         WavError::UnsupportedFormat},
        {"DataBeforeFormat", Riff(Chunks({Chunk("data", Samples(8)), fmt16})), WavError::MissingFormat},
        {"NoData", Riff(fmt16), WavError::MissingData},
        // A size near 4 GiB must not wrap the bounds check.
        {"HugeChunkSize", Riff(Chunks({fmt16, Chunk("junk", Bytes(4), 0xFFFFFFFFu)})), WavError::MissingData},
    };
}

TEST(WavFileTest, ParsesPlayablePcmAndRejectsEverythingElse) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Preset to a value ParseWav must overwrite, so an accepted file has to report None.
        WavError error = WavError::Unreadable;
        const auto sound = ParseWav(c.file, &error);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(sound.has_value(), c.error == WavError::None);
        if (!sound) continue;
        EXPECT_EQ(sound->format.channels, c.channels);
        EXPECT_EQ(sound->format.bitsPerSample, c.bits);
        EXPECT_EQ(sound->format.sampleRate, c.rate);
        EXPECT_EQ(sound->Frames(), c.frames);
        // Trimmed to whole frames, so a partial last frame is dropped from the bytes as well.
        EXPECT_EQ(sound->samples.size(), c.frames * sound->format.BytesPerFrame());
        // The samples are the start of the data chunk, byte for byte.
        const Bytes expected = Samples(sound->samples.size());
        EXPECT_EQ(sound->samples, expected);
    }
}

TEST(WavFileTest, LoadsFromDiskAndReportsUnreadablePaths) {
    test::TempDir dir;
    const auto file = dir.path() / "Uyari.wav";
    // 20 data bytes of 16-bit mono, so 10 frames.
    const Bytes bytes = Riff(Chunks({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", Samples(20))}));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    WavError error = WavError::Unreadable;
    const auto sound = LoadWavFile(file, &error);
    ASSERT_TRUE(sound);
    EXPECT_EQ(error, WavError::None);
    EXPECT_EQ(sound->Frames(), 10u);

    // A path that does not exist and a folder both fail as Unreadable rather than as a parse
    // error.
    for (const auto& bad : {dir.path() / "missing.wav", dir.path()}) {
        SCOPED_TRACE(bad.string());
        EXPECT_FALSE(LoadWavFile(bad, &error));
        EXPECT_EQ(error, WavError::Unreadable);
    }
}

TEST(SystemSoundTest, FailsWithoutPlayingWhenTheFileCannotBePlayed) {
    test::TempDir dir;
    const auto notWave = dir.path() / "Uyari.wav";
    // Written as text: readable bytes with no RIFF header.
    std::ofstream(notWave) << "not a wave file";
    auto sound = MakeSystemSound();
    EXPECT_FALSE(sound->PlayWavSync(dir.path() / "missing.wav"));
    EXPECT_FALSE(sound->PlayWavSync(notWave));
}

// On a machine without a sound card this checks the device failure comes back at once; with
// one it plays a few milliseconds of silence. Either way the call must return.
TEST(SystemSoundTest, ReturnsPromptlyForAPlayableFile) {
    test::TempDir dir;
    const auto file = dir.path() / "Uyari.wav";
    // 160 bytes of 16-bit mono at 8000 Hz are 80 frames, 10 ms of silence.
    const Bytes bytes = Riff(Chunks({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", Bytes(160))}));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto start = std::chrono::steady_clock::now();
    MakeSystemSound()->PlayWavSync(file);
    // Five seconds is far above the 10 ms played, so only a hang or a long device wait fails this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace od
