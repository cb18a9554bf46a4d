// Alert sound through the system's PlaySound, synchronous.
#include <windows.h>

#include <mmsystem.h>

#include <memory>

#include "os/Platform.h"
#include "os/WavFile.h"

namespace od {
namespace {

class WinSound final : public ISound {
public:
    bool PlayWavSync(const std::filesystem::path& file) override {
        // The same files count as playable as on Linux; PlaySound would otherwise fall back to
        // the system's default sound for a broken one.
        if (!LoadWavFile(file)) return false;
        return ::PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) != FALSE;
    }
};

}  // namespace

std::unique_ptr<ISound> MakeSystemSound() {
    return std::make_unique<WinSound>();
}

}  // namespace od
