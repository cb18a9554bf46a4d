// Alert sound through ALSA's "default" device.
#include <alsa/asoundlib.h>

#include <memory>
#include <mutex>

#include "os/Platform.h"
#include "os/WavFile.h"

namespace od {
namespace {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// ALSA reports every missing card on stderr; a machine without sound is normal for the
// desk, and the caller learns of it from the result.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t AlsaFormat(const WavFormat& f) {
    switch (f.bitsPerSample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

class AlsaSound final : public ISound {
public:
    AlsaSound() {
        static std::once_flag once;
        std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });
    }

    bool PlayWavSync(const std::filesystem::path& file) override {
        const auto sound = LoadWavFile(file);
        if (!sound) return false;

        snd_pcm_t* raw = nullptr;
        // Opened non-blocking so a device held by another program fails at once instead of
        // waiting; playing itself is blocking.
        if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
        PcmHandle pcm(raw);
        if (snd_pcm_nonblock(pcm.get(), 0) < 0) return false;
        if (snd_pcm_set_params(pcm.get(), AlsaFormat(sound->format), SND_PCM_ACCESS_RW_INTERLEAVED,
                               sound->format.channels, sound->format.sampleRate, 1 /*resample*/,
                               500000 /*us latency*/) < 0)
            return false;

        const std::size_t frameBytes = sound->format.BytesPerFrame();
        const std::uint8_t* next = sound->samples.data();
        snd_pcm_uframes_t left = sound->Frames();
        while (left > 0) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm.get(), next, left);
            if (written < 0) {
                // An underrun (or a suspend) is recoverable; anything else ends the play.
                if (snd_pcm_recover(pcm.get(), static_cast<int>(written), 1) < 0) return false;
                continue;
            }
            next += static_cast<std::size_t>(written) * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(written);
        }
        return snd_pcm_drain(pcm.get()) >= 0;
    }
};

}  // namespace

std::unique_ptr<ISound> MakeSystemSound() {
    return std::make_unique<AlsaSound>();
}

}  // namespace od
