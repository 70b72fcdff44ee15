#pragma once
// The sound device through SDL2_mixer: it opens the device (or SDL's dummy driver when there
// is none, as on a server or under Xvfb) and has its music hook pull the game's voices from
// the VoiceMixer. Opening never fails the game; without any driver the game runs silent.
#include "platform/window/voice_mixer.h"

#include <string>

namespace window {

class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    VoiceMixer& mixer() { return mixer_; }
    bool open() const { return open_; }
    // The SDL audio driver in use ("pulseaudio", "dummy" ...), or empty when silent.
    const std::string& driver() const { return driver_; }
    // Why the first choice of device failed, when it did (for the log).
    const std::string& notice() const { return notice_; }

private:
    bool tryOpen();
    static void hook(void* self, uint8_t* stream, int bytes);

    VoiceMixer mixer_;
    bool open_ = false;
    int rate_ = 0, channels_ = 0;
    uint16_t format_ = 0;
    std::vector<float> scratch_;
    std::string driver_, notice_;
};

} // namespace window
