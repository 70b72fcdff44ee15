/*
 * Opens an SDL audio device and feeds it from the voice mixer through SDL_mixer's music hook. The
 * constructor tries the default driver, then the dummy one, and otherwise leaves the object
 * closed. Once hooked, SDL's audio thread calls back for each block, and the stereo mix is
 * converted to the device's channel count and sample format.
 */
#include "platform/window/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace window {

AudioDevice::AudioDevice() {
    if (tryOpen()) return;
    // The error text is taken before further SDL calls can replace it.
    notice_ = std::string("no sound device (") + SDL_GetError() + "); sound goes to SDL's dummy driver";
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (tryOpen()) return;
    notice_ = std::string("no sound at all (") + SDL_GetError() + "); the game runs silent";
}

// Each failure undoes what was opened so far, so a second attempt starts afresh.
bool AudioDevice::tryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (channels < 1 || (format != AUDIO_F32SYS && format != AUDIO_S16SYS)) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Set after the closing calls, so that they cannot overwrite the message the constructor
        // reads.
        SDL_SetError("the device offers no format the mixer writes");
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    format_ = format;
    driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
    open_ = true;
    // Hooked last, because the callback may run at once on the audio thread and reads the rate,
    // format and channel count.
    Mix_HookMusic(&AudioDevice::hook, this);
    return true;
}

AudioDevice::~AudioDevice() {
    if (!open_) return;
    // Unhooked before the device closes and before the mixer and scratch buffer are destroyed,
    // since the callback uses both.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::hook(void* self, uint8_t* stream, int bytes) {
    auto& d = *static_cast<AudioDevice*>(self);
    const int sampleBytes = d.format_ == AUDIO_F32SYS ? 4 : 2;
    // For example, 8192 bytes of stereo float are 8192 / (4 * 2) = 1024 frames.
    const int frames = bytes / (sampleBytes * d.channels_);
    d.scratch_.resize(size_t(frames) * 2);
    d.mixer_.mix(d.scratch_.data(), frames, d.rate_);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < d.channels_; ++c) {
            // The mix is interleaved left and right; channels beyond the second repeat the right
            // one.
            const float s = d.scratch_[size_t(f) * 2 + size_t(std::min(c, 1))];
            const size_t at = size_t(f * d.channels_ + c);
            if (d.format_ == AUDIO_F32SYS) std::memcpy(stream + at * 4, &s, 4);
            else {
                // Clamping keeps loud mixes from wrapping round in 16 bits: 1.2 is written as
                // 32767.
                const int16_t v = int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767.f));
                std::memcpy(stream + at * 2, &v, 2);
            }
        }
}

} // namespace window
