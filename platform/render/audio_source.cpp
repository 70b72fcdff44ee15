/*
 * Keeps a list of voices with the source's own clip, when it plays, at the front and one-shots
 * behind it in the order they were requested. play() and time() look only at the front voice to
 * find the own clip, so every insertion and removal must keep that order. onUpdate() advances the
 * positions and drops finished voices.
 */
#include "platform/render/audio_source.h"
#include "platform/engine/reflect.h"

#include <cmath>

namespace engine {

bool AudioSource::soundPaused() const { return world().services().soundPaused; }

bool AudioSource::audible() const { return !voices_.empty() && !mute && !soundPaused() && isActiveAndEnabled(); }

void AudioSource::play() {
    if (!clip) return;
    AudioVoice v;
    v.id = nextVoiceId_++;
    v.clip = clip;
    // A restart replaces the front voice under a new id, leaving the one-shots behind it running;
    // otherwise the clip goes in ahead of them.
    if (!voices_.empty() && !voices_.front().oneShot) voices_.front() = std::move(v);
    else voices_.insert(voices_.begin(), std::move(v));
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c) { playOneShot(std::move(c), 1.f); }

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c || soundPaused()) return;
    AudioVoice v;
    v.id = nextVoiceId_++;
    v.clip = std::move(c);
    v.volumeScale = volumeScale;
    v.oneShot = true;
    voices_.push_back(std::move(v));
}

void AudioSource::stop() { voices_.clear(); }

float AudioSource::time() const {
    return !voices_.empty() && !voices_.front().oneShot ? float(voices_.front().position) : 0.f;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// Switching a source off silences it, as switching its object off does.
void AudioSource::onDisable() { stop(); }

void AudioSource::onUpdate() {
    if (voices_.empty() || soundPaused() || pitch <= 0) return;
    const double step = world().time().unscaledDeltaTime() * double(pitch);
    // The index moves on only when a voice stays, since erasing shifts the next one into the same
    // slot.
    for (size_t i = 0; i < voices_.size();) {
        AudioVoice& v = voices_[i];
        const double length = v.clip->lengthSeconds();
        v.position += step;
        if (v.position < length) { ++i; continue; }
        if (!v.oneShot && loop && length > 0) {
            // Carries the overshoot into the next round: 2.1 s into a 2 s clip resumes at 0.1 s.
            // The length check above avoids a zero divisor, which would give NaN.
            v.position = std::fmod(v.position, length);
            ++i;
            continue;
        }
        voices_.erase(voices_.begin() + std::ptrdiff_t(i)); // keeps the source's clip first
    }
}

void AudioSource::bind(engine::TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip).field("volume", &AudioSource::volume).field("pitch", &AudioSource::pitch)
     .field("loop", &AudioSource::loop).field("playOnAwake", &AudioSource::playOnAwake).field("mute", &AudioSource::mute);
    readOnlyField(t, "isPlaying", &AudioSource::isPlaying);
    readOnlyField(t, "time", &AudioSource::time);
    // The cast picks the one-argument overload, as the bare name would be ambiguous.
    t.method("play", &AudioSource::play).method("stop", &AudioSource::stop)
     .method("playOneShot", static_cast<void (AudioSource::*)(std::shared_ptr<AudioClip>)>(&AudioSource::playOneShot));
}

} // namespace engine
