#pragma once
// Renders the voices of the world's sound sources into a stereo stream. The game advances each
// voice's position itself (AudioSource); the mixer keeps a cursor per voice that runs at the
// voice's pitch between frames and snaps back to the game's position when the two drift apart
// (after a pause, a seek, or a voice restarted from its start). Plain code with no device, so
// a test can listen to what it writes.
#include "platform/render/audio_source.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace window {

struct VoiceState {
    const void* source = nullptr; // the AudioSource, as an identity only
    uint64_t voice = 0;           // the voice's id within its source
    std::shared_ptr<engine::AudioClip> clip;
    double position = 0;          // seconds, as the game last saw it
    float volume = 1;
    float pitch = 1;
    bool loop = false;
};

class VoiceMixer {
public:
    // The cursor follows the game again once they are this far apart.
    static constexpr double kResyncSeconds = 0.2;

    // Called once a frame on the main thread with every voice that should be heard now.
    void setVoices(std::vector<VoiceState> voices);
    // Called by the device: overwrites `frames` stereo frames at `rate` Hz, -1..1.
    void mix(float* stereo, int frames, int rate);

    // What the game's audible sources play now (the global pause and muted sources are silent).
    static void collect(const std::vector<const engine::AudioSource*>& sources, std::vector<VoiceState>& out);

private:
    struct Key {
        const void* source;
        uint64_t voice;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<const void*>()(k.source) * 31 + std::hash<uint64_t>()(k.voice); }
    };
    std::mutex mutex_;
    std::vector<VoiceState> voices_;
    std::unordered_map<Key, double, KeyHash> cursors_;
    bool fresh_ = false; // a new frame's voices arrived since the last mix
};

} // namespace window
