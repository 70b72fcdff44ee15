// Sound clips by name; the grammar is in content_generators.h.
#include "platform/render/content_generators.h"
#include "platform/render/name_grammar.h"

#include <cmath>
#include <functional>

namespace engine::content {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

// Fills `seconds` of samples from f(t); the result is clamped to -1..1.
std::shared_ptr<AudioClip> render(const std::string& name, double seconds, const std::function<double(double)>& f) {
    auto clip = std::make_shared<AudioClip>(name);
    clip->sampleRate = kRate;
    // Rounds to the nearest sample: 0.015 s at 22050 Hz is 330.75, so 331 samples.
    const size_t n = size_t(std::lround(seconds * kRate));
    clip->samples.resize(n);
    // Calls f exactly once per sample in rising time order. click and boom rely on this, as their
    // functions carry noise and phase from one call to the next.
    for (size_t i = 0; i < n; ++i) clip->samples[i] = float(std::clamp(f(double(i) / kRate), -1.0, 1.0));
    return clip;
}

// Short linear fades at both ends, so a clip starts and stops without a pop.
double fades(double t, double length, double fade = 0.005) { return std::min({1.0, t / fade, (length - t) / fade}); }

double bell(double t, double hz) {
    // Silence before the strike lets a caller delay a bell by passing t minus an offset, as chime
    // does for its second one.
    if (t < 0) return 0;
    // The upper partial is damped by both exponentials, a combined rate of 11 against 5, so it
    // dies away sooner than the fundamental.
    return std::exp(-t * 5) * (std::sin(kTau * hz * t) + 0.4 * std::sin(kTau * hz * 2.76 * t) * std::exp(-t * 6));
}

std::shared_ptr<AudioClip> tone(const std::string& name, double hz, double seconds) {
    // At the shortest length makeSound allows, 0.01 s, the two 5 ms fades just meet in the middle.
    return render(name, seconds, [=](double t) { return 0.5 * std::sin(kTau * hz * t) * fades(t, seconds); });
}

std::shared_ptr<AudioClip> click(const std::string& name) {
    // The fixed seed makes every click identical.
    SplitMix noise(3);
    return render(name, 0.015, [&](double t) {
        const double grit = noise.unit() * 2 - 1;
        // There is no fade: by 15 ms the decay is already down to about 1%.
        return (0.6 * std::sin(kTau * 2000 * t) + 0.4 * grit) * std::exp(-t * 300);
    });
}

std::shared_ptr<AudioClip> chime(const std::string& name) {
    return render(name, 0.8, [](double t) { return 0.4 * (bell(t, 880) + bell(t - 0.15, 1318.5)) * fades(t, 0.8); });
}

std::shared_ptr<AudioClip> coin(const std::string& name) {
    return render(name, 0.25, [](double t) {
        const double hz = t < 0.08 ? 988 : 1319;
        // The max holds the first note at full level, and the decay starts when the pitch changes
        // at 0.08 s.
        return 0.45 * std::sin(kTau * hz * t) * std::exp(-std::max(0.0, t - 0.08) * 12) * fades(t, 0.25);
    });
}

std::shared_ptr<AudioClip> horn(const std::string& name) {
    return render(name, 0.5, [](double t) {
        double s = 0;
        for (int k = 1; k <= 4; ++k) s += (std::sin(kTau * 350 * k * t) + std::sin(kTau * 440 * k * t)) / k;
        // The eight sines can add up to at most 2 * (1 + 1/2 + 1/3 + 1/4), about 4.17, so 0.18
        // keeps the peak near 0.75, clear of the clamp.
        return 0.18 * s * fades(t, 0.5, 0.02);
    });
}

std::shared_ptr<AudioClip> boom(const std::string& name) {
    SplitMix noise(5);
    double rumble = 0, phase = 0;
    return render(name, 0.8, [&](double t) {
        rumble += 0.08 * ((noise.unit() * 2 - 1) - rumble); // low-passed noise
        // The phase is summed sample by sample because the pitch changes, from 80 Hz at the start
        // to about 32 Hz at the end.
        phase += kTau * (30 + 50 * std::exp(-t * 4)) / kRate;   // a thump falling in pitch
        return (0.9 * rumble * 4 + 0.5 * std::sin(phase)) * std::exp(-t * 4) * fades(t, 0.8);
    });
}

// Sweeps 600 -> 1200 -> 600 Hz over two seconds: a whole number of cycles, so it loops cleanly.
std::shared_ptr<AudioClip> siren(const std::string& name) {
    return render(name, 2.0, [](double t) {
        // This is the integral of the pitch 900 - 300 * cos(pi * t). At t = 2 it reaches exactly
        // 1800 cycles, back at the starting phase.
        const double cycles = 900 * t - 300 * std::sin(kTau * t / 2) / (kTau / 2);
        return 0.5 * std::sin(kTau * cycles);
    });
}

// Every partial completes whole cycles in one second, so the loop has no seam.
std::shared_ptr<AudioClip> engineLoop(const std::string& name) {
    return render(name, 1.0, [](double t) {
        // Swells the level between 0.2 and 1 at 25 times a second, also a whole number per loop.
        const double firing = 0.6 + 0.4 * std::sin(kTau * 25 * t);
        return 0.3 * firing * (std::sin(kTau * 50 * t) + 0.5 * std::sin(kTau * 100 * t) + 0.3 * std::sin(kTau * 150 * t) + 0.2 * std::sin(kTau * 200 * t));
    });
}

} // namespace

std::shared_ptr<AudioClip> makeSound(const std::string& name) {
    const auto p = splitName(name);
    // Splitting gives at least one part, so p[0] exists; the count check comes first to protect
    // p[1] and p[2].
    if (p.size() == 3 && p[0] == "tone") {
        auto hz = parseNumber(p[1], 20, 20000);
        auto seconds = parseNumber(p[2], 0.01f, 30);
        // A number that is malformed or out of range gives no clip.
        return hz && seconds ? tone(name, *hz, *seconds) : nullptr;
    }
    if (p.size() != 1) return nullptr;
    if (name == "click") return click(name);
    if (name == "chime") return chime(name);
    if (name == "coin") return coin(name);
    if (name == "horn") return horn(name);
    if (name == "boom") return boom(name);
    if (name == "siren") return siren(name);
    if (name == "engine-loop") return engineLoop(name);
    return nullptr;
}

} // namespace engine::content
