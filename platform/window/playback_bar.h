#pragma once
// A replay in the window: the playback bar along the bottom (play and pause, the speed, the
// time, the track to seek on, the camera) and the free camera. Every key, button and finger
// goes to the bar, none to the game: the replay alone gives the game its input.
#include "platform/replay/playback.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/game_window.h"

#include <optional>

namespace window {

class PlaybackBar final : public WindowLayer {
public:
    explicit PlaybackBar(replay::Playback& playback) : playback_(playback) {}

    bool handle(const SDL_Event& e, engine::Vec2 screen) override;
    void build(engine::Vec2 screen, UiBuilder& builder, UiBatch& out) override;

    // The track a click seeks on (pixels, origin bottom-left).
    static engine::Rect2D track(engine::Vec2 screen);
    // The seek the player asked for since the last call (applied between frames).
    std::optional<uint64_t> takeSeek() { return std::exchange(seek_, std::nullopt); }
    bool closing() const { return closing_; }
    // The free camera moves with the keys held; unset while the chase camera is on.
    void moveCamera(engine::World& world, double realSeconds);
    std::optional<FrameScene::ViewPose> viewPose() const;
    bool freeCamera() const { return free_; }

private:
    void toggleCamera(engine::World& world);
    uint64_t frameAt(float x, engine::Vec2 screen) const;

    replay::Playback& playback_;
    std::optional<uint64_t> seek_;
    bool closing_ = false;
    bool dragging_ = false, turning_ = false;
    bool free_ = false, wantFree_ = false;
    engine::Vec3 eye_{0};
    float yaw_ = 0, pitch_ = 0; // degrees
};

// Plays the replay in the window until it closes (or Escape), or with closeAtEnd until the
// replay's end: real time at the bar's speed. The bar must be the window's layer.
void watchReplay(GameWindow& window, replay::Playback& playback, PlaybackBar& bar, bool closeAtEnd = false);
// One turn of watchReplay: the window's events, the seek asked for, `realSeconds` of playing,
// and the picture. False once the window is closing.
bool watchStep(GameWindow& window, replay::Playback& playback, PlaybackBar& bar, double realSeconds);

} // namespace window
