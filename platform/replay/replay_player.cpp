/*
 * Plays a recorded run forward, frame by frame. runTo applies the events due at the current frame
 * count, puts the recorded screen back and runs one frame, until the target, the end or a
 * differing checkpoint. apply turns an event into an input call, a driver line, a UI action or a
 * queued traffic item, and next hands the queued items to the network client. A driver line can
 * replace the world, so generation_ counts the worlds to match traffic to the right one.
 */
#include "platform/replay/replay_player.h"

#include "platform/replay/replay_recorder.h"
#include "platform/ui_input/apply_action.h"

#include <ostream>
#include <sstream>

namespace replay {

namespace {
// The lines' own answers are what the run printed; the recorded ones are printed instead.
std::ostringstream& discarded() {
    thread_local std::ostringstream sink;
    sink.str({});
    return sink;
}
} // namespace

// The replay is held by reference and traffic_ points into its events, so it must outlive the
// player and its events must stay unchanged.
Player::Player(const Replay& replay, engine::World& first, const driver::DriverOptions& lines, std::ostream& out)
    : replay_(replay), out_(&out), lines_(std::make_unique<driver::LineRunner>(first, discarded(), lines)), watched_(&first) {
    startWorld();
}

void Player::startWorld() {
    const Header& h = replay_.header;
    screen_ = {h.width, h.height, h.fullscreen, true};
}

void Player::holdScreen() {
    engine::Services& s = world().services();
    s.screenWidth = screen_.width;
    s.screenHeight = screen_.height;
    s.fullScreen = screen_.full;
    s.touchScreen = screen_.touch;
}

Player::~Player() = default;

bool Player::runTo(uint64_t target) {
    const uint64_t last = replay_.lastFrame();
    const double seconds = 1.0 / replay_.header.fps;
    // With a target of 60, frames run until done_ is 60, then the events stamped 60, a checkpoint
    // among them, are applied before true is returned. After a mismatch no further event is
    // applied and later calls return false.
    while (true) {
        while (next_ < replay_.events.size() && replay_.events[next_].frame <= done_ && !mismatch_) apply(replay_.events[next_++]);
        if (mismatch_ || done_ >= last) return false;
        if (done_ >= target) return true;
        holdScreen();
        world().frame(nextSeconds_.value_or(seconds));
        // A recorded length holds for one frame; the next is 1/fps again unless another FrameTime
        // event comes.
        nextSeconds_.reset();
        ++done_;
    }
}

void Player::apply(const Event& e) {
    engine::World& w = world();
    engine::Input& in = w.input();
    switch (e.kind) {
    case EventKind::Key: in.setKey(e.text, e.down); break;
    case EventKind::Axis: in.setAxis(e.text, e.v[0]); break;
    case EventKind::MouseButton: in.setMouseButton(e.id, e.down); break;
    case EventKind::MousePosition: in.setMousePosition({e.v[0], e.v[1]}); break;
    case EventKind::Scroll: in.addScroll(e.v[0]); break;
    case EventKind::TouchDown: in.touchDown(e.id, {e.v[0], e.v[1]}); break;
    case EventKind::TouchMove: in.touchMove(e.id, {e.v[0], e.v[1]}); break;
    case EventKind::TouchUp: in.touchUp(e.id); break;
    case EventKind::Acceleration: in.setAcceleration({e.v[0], e.v[1], e.v[2]}); break;
    case EventKind::ReleaseAll: in.releaseAll(); break;
    case EventKind::Screen:
        screen_.width = e.id, screen_.height = e.id2, screen_.full = e.down;
        holdScreen();
        break;
    case EventKind::TouchScreen:
        screen_.touch = e.down;
        holdScreen();
        break;
    case EventKind::Line:
        try {
            lines_->run(e.text);
        } catch (const std::exception&) {
            // It failed when recorded too; the error is among the printed lines.
        }
        // watched_ is only compared, never read through, as the old world may be gone by now.
        if (&world() != watched_) {
            // A restart: the next world of the run, and its client's traffic.
            ++generation_;
            watched_ = &world();
            startWorld();
        }
        break;
    case EventKind::Output:
        if (printing_) *out_ << e.text << '\n' << std::flush;
        break;
    case EventKind::Traffic: traffic_.push_back(&e); break;
    case EventKind::FrameTime: nextSeconds_ = e.seconds; break;
    case EventKind::Ui: ui_input::applyAction(w, ui_, overlays_, e.ui); break;
    case EventKind::Checkpoint: {
        const Checkpoint now = takeCheckpoint(w, replay_.header.balanceKeys);
        if (!(now == e.checkpoint))
            mismatch_ = Mismatch{e.frame, e.checkpoint.describe(replay_.header.balanceKeys), now.describe(replay_.header.balanceKeys)};
        break;
    }
    }
}

bool Player::next(uint64_t serviceCall, network::TrafficItem& out) {
    while (!traffic_.empty()) {
        const Event& e = *traffic_.front();
        // In world 1 at call 5, an item for world 1, call 7 waits; one for call 4, or for world 0,
        // is dropped and counted as missed; one for call 5 is handed out.
        if (e.id > generation_ || (e.id == generation_ && e.call > serviceCall)) return false;
        traffic_.pop_front();
        if (e.id < generation_ || e.call < serviceCall) {
            ++missed_;
            continue;
        }
        out.event = e.traffic;
        out.bytes.assign(e.text.begin(), e.text.end());
        out.cause = e.traffic == network::TrafficEvent::Lost ? e.text : std::string();
        out.refusal = e.extra;
        return true;
    }
    return false;
}

} // namespace replay
