#pragma once
// A sound source. There is no device here: the source keeps the voices it is playing, with their
// positions, and a mixer (the window build's audio device) renders them. Positions advance in
// real time, so a slowed or paused game clock does not bend the sound.
//
// The game's global sound pause (Services::soundPaused) holds every voice where it is; play()
// still starts the source's clip so that music resumes with the sound, but a one-shot asked for
// during the pause is dropped: a click is a moment's sound, not something to hear later.
#include "platform/engine/engine.h"
#include "platform/render/property_field.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct AudioVoice {
    uint64_t id = 0;             // unique within its source, so a mixer can keep its own cursor
    std::shared_ptr<AudioClip> clip;
    double position = 0;         // seconds into the clip
    float volumeScale = 1;       // times the source's volume
    bool oneShot = false;        // the source's own clip otherwise
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0 to 1
    float pitch = 1;   // playback speed; 0 or below holds the voices
    bool loop = false; // applies to the source's own clip
    bool playOnAwake = true;
    bool mute = false;

    // Plays `clip` from its start (from the start again when it is already playing).
    void play();
    // Plays `c` once over whatever already plays; every call adds a voice.
    void playOneShot(std::shared_ptr<AudioClip> c);
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale);
    // Stops the clip and every one-shot.
    void stop();

    bool isPlaying() const { return !voices_.empty(); }
    // Seconds into the source's own clip; 0 when it does not play.
    float time() const;
    // What a mixer renders, the source's own clip first.
    const std::vector<AudioVoice>& voices() const { return voices_; }
    // Whether a mixer should output anything of this source now.
    bool audible() const;

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

    static void bind(engine::TypeBuilder<AudioSource>& t);

private:
    bool soundPaused() const;
    std::vector<AudioVoice> voices_;
    uint64_t nextVoiceId_ = 1;
};

} // namespace engine
