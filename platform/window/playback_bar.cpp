/*
 * Shows a replay with a control bar and an optional free camera. Events change pause and speed at
 * once, but a seek, a camera switch or closing is only noted in the bar. watchStep acts on those
 * notes between frames, in a fixed order: events, seek, camera, playing, picture. Drawing reads
 * the playback's state afresh each time, and watchReplay repeats the step with measured real time.
 */
#include "platform/window/playback_bar.h"

#include "platform/render/render.h"
#include "platform/window/ui_builder.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace window {

namespace {
using engine::Rect2D;
using engine::Vec2;
using engine::Vec3;

constexpr engine::Color kBarColour{0.05f, 0.06f, 0.09f, 0.82f}, kTrackColour{0.30f, 0.32f, 0.38f, 1},
    kPlayedColour{1.0f, 0.74f, 0.10f, 1}, kText{0.95f, 0.95f, 0.97f, 1}, kWrong{1.0f, 0.30f, 0.25f, 1};
constexpr double kSeekStep = 5;        // seconds a left or right arrow seeks
constexpr float kCameraSpeed = 25;     // m/s of the free camera, four times with shift
constexpr float kTurnPerPixel = 0.25f; // degrees

// 1 at a height of 720, 1.5 at 1080, and never below 0.5, so the bar stays readable in a small
// window.
float scaleOf(Vec2 screen) { return std::max(0.5f, screen.y / 720.f); }

// Fractions are cut off and minutes run past 59: 125.9 gives "2:05" and 3725 gives "62:05".
std::string clock(double seconds) {
    const int s = int(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// Decides what the bar swallows. For anything else, such as window events, handle returns false.
bool isInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING: case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL: case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION:
    case SDL_CONTROLLERAXISMOTION: case SDL_CONTROLLERBUTTONDOWN: case SDL_CONTROLLERBUTTONUP: return true;
    default: return false;
    }
}
} // namespace

// At 1280x720 the track starts at x 300 and is 960 wide; the room to its left holds the texts laid
// out in build. The minimum width of 10 also keeps the division in frameAt away from zero.
Rect2D PlaybackBar::track(Vec2 screen) {
    const float s = scaleOf(screen);
    const float left = 300 * s, right = 20 * s;
    return {{left, 18 * s}, {std::max(10.f, screen.x - left - right), 12 * s}};
}

// With that 960-wide track and a last frame of 600, x 780 is halfway and gives frame 300.
// Positions beyond either end clamp to the first or last frame, so a drag may leave the track.
uint64_t PlaybackBar::frameAt(float x, Vec2 screen) const {
    const Rect2D t = track(screen);
    const double f = std::clamp((double(x) - t.min.x) / t.size.x, 0.0, 1.0);
    return uint64_t(std::llround(f * double(playback_.lastFrame())));
}

bool PlaybackBar::handle(const SDL_Event& e, Vec2 screen) {
    if (!isInput(e)) return false;
    const double fps = playback_.fps();
    // Counts from a seek still waiting, if there is one, so quick arrow presses add up. At 60 fps
    // from frame 300, two rights before the next step ask for 15 s, frame 900, if the replay is
    // that long.
    const double now = double(seek_.value_or(playback_.frame())) / fps;
    if (e.type == SDL_KEYDOWN) {
        switch (e.key.keysym.sym) {
        case SDLK_SPACE: playback_.setPaused(!playback_.paused()); break;
        case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: case SDLK_RIGHTBRACKET: playback_.faster(); break;
        case SDLK_MINUS: case SDLK_KP_MINUS: case SDLK_LEFTBRACKET: playback_.slower(); break;
        case SDLK_RIGHT: seek_ = uint64_t(std::llround(std::min(now + kSeekStep, double(playback_.lastFrame()) / fps) * fps)); break;
        case SDLK_LEFT: seek_ = uint64_t(std::llround(std::max(now - kSeekStep, 0.0) * fps)); break;
        case SDLK_HOME: seek_ = 0; break;
        // Only a wish: the switch needs the world, so moveCamera carries it out.
        case SDLK_c: wantFree_ = !free_; break;
        case SDLK_ESCAPE: closing_ = true; break;
        default: break;
        }
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) {
        const float x = float(e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x);
        // SDL counts y from the top, the track from the bottom.
        const float y = screen.y - float(e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y);
        const Rect2D t = track(screen);
        // The track takes a press a little above and below it too: it is thin.
        const float reach = t.size.y;
        // At 1280x720 the track spans y 18 to 30, and presses count from 6 to 42.
        const bool onTrack = x >= t.min.x - reach && x <= t.max().x + reach && y >= t.min.y - reach && y <= t.max().y + reach;
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && onTrack) {
            dragging_ = true;
            seek_ = frameAt(x, screen);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_RIGHT) {
            turning_ = true;
        } else if (e.type == SDL_MOUSEBUTTONUP) {
            // A drag seeks at the press and again at the release; movement in between asks for
            // nothing. A release whose press missed the track is ignored because dragging_ is
            // false.
            if (e.button.button == SDL_BUTTON_LEFT && dragging_) seek_ = frameAt(x, screen);
            if (e.button.button == SDL_BUTTON_LEFT) dragging_ = false;
            if (e.button.button == SDL_BUTTON_RIGHT) turning_ = false;
        } else if (e.type == SDL_MOUSEMOTION && turning_ && free_) {
            yaw_ += float(e.motion.xrel) * kTurnPerPixel;
            // Kept short of 90 degrees, since straight up or down leaves yaw with no distinct
            // heading.
            pitch_ = std::clamp(pitch_ + float(e.motion.yrel) * kTurnPerPixel, -89.f, 89.f);
        }
    }
    return true;
}

// Without a main camera the free one resumes from its last place and angles. Roll is not taken
// over.
void PlaybackBar::toggleCamera(engine::World& world) {
    free_ = wantFree_;
    if (!free_) return;
    // The free camera starts where the game's camera is.
    if (const engine::Camera* c = engine::Camera::findMain(world)) {
        eye_ = c->object().position();
        const Vec3 angles = c->object().eulerAngles();
        // Angles above 180 are brought to their negative form first: 350 becomes -10, where
        // clamping alone would have made it 89.
        pitch_ = std::clamp(angles.x > 180 ? angles.x - 360 : angles.x, -89.f, 89.f);
        yaw_ = angles.y;
    }
}

void PlaybackBar::moveCamera(engine::World& world, double realSeconds) {
    if (wantFree_ != free_) toggleCamera(world);
    if (!free_) return;
    // SDL refreshes this array while events are pumped, so the call belongs after pollEvents, as
    // in watchStep.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const engine::Quat q = engine::quatFromEulerDegrees({pitch_, yaw_, 0});
    Vec3 move{0};
    if (keys[SDL_SCANCODE_W]) move += q * engine::kForward;
    if (keys[SDL_SCANCODE_S]) move -= q * engine::kForward;
    if (keys[SDL_SCANCODE_D]) move += q * engine::kRight;
    if (keys[SDL_SCANCODE_A]) move -= q * engine::kRight;
    // E and Q follow the world's vertical, whereas the other four keys follow the view.
    if (keys[SDL_SCANCODE_E]) move += engine::kUp;
    if (keys[SDL_SCANCODE_Q]) move -= engine::kUp;
    const float speed = kCameraSpeed * (keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT] ? 4.f : 1.f);
    // Real seconds, so pausing or speeding up the replay does not change the camera's pace: 0.02 s
    // moves it 0.5 m, or 2 m with shift.
    eye_ += move * speed * float(realSeconds);
}

std::optional<FrameScene::ViewPose> PlaybackBar::viewPose() const {
    if (!free_) return std::nullopt;
    return FrameScene::ViewPose{eye_, engine::quatFromEulerDegrees({pitch_, yaw_, 0})};
}

void PlaybackBar::build(Vec2 screen, UiBuilder& builder, UiBatch& out) {
    const float s = scaleOf(screen);
    const Vec2 white = builder.font().whiteUv();
    auto solid = [&](const Rect2D& r, const engine::Color& c) { out.rect(nullptr, r.min, r.max(), white, white, c); };
    auto text = [&](const std::string& t, const Rect2D& r, const engine::Color& c) {
        builder.text(t, r, std::round(18 * s), engine::TextAlignment::MiddleLeft, c, out);
    };
    solid({{0, 0}, {screen.x, 48 * s}}, kBarColour);
    const Rect2D t = track(screen);
    solid(t, kTrackColour);
    // At least 1, so a replay whose last frame is 0 does not divide by zero.
    const uint64_t last = std::max<uint64_t>(playback_.lastFrame(), 1);
    const float played = t.size.x * float(double(playback_.frame()) / double(last));
    solid({t.min, {played, t.size.y}}, kPlayedColour);
    // The position marker, 6 units wide and centred on the played end, standing 5 units out above
    // and below the track.
    solid({{t.min.x + played - 3 * s, t.min.y - 5 * s}, {6 * s, t.size.y + 10 * s}}, kText);

    const double fps = playback_.fps();
    // The end is tested first, so it shows even if the playback is paused as well.
    const std::string state = playback_.ended() ? "end" : playback_.paused() ? "paused" : "play";
    char speed[16];
    std::snprintf(speed, sizeof speed, "%gx", playback_.speed());
    const float row = 8 * s, height = 32 * s;
    text(state, {{12 * s, row}, {70 * s, height}}, kText);
    text(speed, {{78 * s, row}, {50 * s, height}}, kText);
    text(clock(double(playback_.frame()) / fps) + " / " + clock(double(playback_.lastFrame()) / fps), {{126 * s, row}, {110 * s, height}}, kText);
    text(free_ ? "free" : "chase", {{240 * s, row}, {56 * s, height}}, kText);
    // Drawn just above the bar, which is 48 units high, and only when the playback reports a
    // mismatch.
    if (const auto& m = playback_.mismatch()) {
        char what[96];
        std::snprintf(what, sizeof what, "the replay differs from its recording at %.2f s", double(m->frame) / fps);
        text(what, {{12 * s, 52 * s}, {screen.x - 24 * s, height}}, kWrong);
    }
}

// The world is fetched anew for each call, because a seek or advance can replace it and a kept
// reference would go stale. A closing window or bar returns before anything is played or drawn.
bool watchStep(GameWindow& window, replay::Playback& playback, PlaybackBar& bar, double realSeconds) {
    if (!window.pollEvents(playback.world()) || bar.closing()) return false;
    // Read before the seek and the advance, as either may start a new world that the window must
    // be attached to before presenting.
    const uint64_t before = playback.worldNumber();
    if (const auto frame = bar.takeSeek()) playback.seek(*frame);
    bar.moveCamera(playback.world(), realSeconds);
    playback.advance(realSeconds);
    // A few milliseconds a frame keep the places a seek starts from.
    playback.keepPlaces(std::chrono::milliseconds(4));
    // A seek back, or a restart in the run, plays on in a new world.
    if (playback.worldNumber() != before) window.attach(playback.world());
    // Set on every turn, so an empty pose takes effect as soon as the free camera is switched off.
    window.setViewPose(bar.viewPose());
    window.showUiState(&playback.uiState());
    window.present(playback.world());
    return true;
}

void watchReplay(GameWindow& window, replay::Playback& playback, PlaybackBar& bar, bool closeAtEnd) {
    using clock = std::chrono::steady_clock;
    // A steady clock does not jump when the system time is changed. The first step gets almost no
    // time; later ones include whatever the previous step took.
    auto last = clock::now();
    for (;;) {
        const auto now = clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (!watchStep(window, playback, bar, dt)) break;
        // Checked after the step, so the final picture or the mismatch message has been presented
        // before the loop ends.
        if (closeAtEnd && (playback.ended() || playback.mismatch())) break;
    }
}

} // namespace window
