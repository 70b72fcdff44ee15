/*
 * Turns what happens to a running world into the chunks of a replay. attach hooks the recorder to
 * a world's input, frames and network client; their callbacks fill one shared scratch event and
 * keep appends it to the open chunk. frameDone counts frames and, at each checkpoint, closes the
 * chunk into body_ and into the files being streamed. finish ends those files, while snapshot and
 * save build a complete replay from memory at any moment and leave the recording as it was.
 * PrintedLines feeds in the driver's output, cut into lines.
 */
#include "platform/replay/replay_recorder.h"

#include "platform/network/network_service.h"
#include "platform/vehicle/car_controller.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace replay {

// Recorder and player both call this, so the two sides are measured alike. Balances follow the
// order of balanceKeys, which must be the same list on both sides. Without a car the position,
// rotation and speed keep their defaults.
Checkpoint takeCheckpoint(engine::World& world, const std::vector<std::string>& balanceKeys) {
    Checkpoint c;
    if (engine::SceneObject* car = world.findWithTag("Player")) {
        c.hasCar = true;
        c.position = car->position();
        c.rotation = car->rotation();
        if (auto* controller = car->getComponent<vehicle::CarController>()) c.speed = controller->speed;
    }
    for (const std::string& key : balanceKeys) c.balances.push_back(world.prefs().getInt(key));
    return c;
}

Recorder::Recorder(Header header) : header_(std::move(header)) {}

Recorder::~Recorder() = default;

// A file opened before the first attach stays empty until attach writes the start and header,
// which need the profile. One opened later catches up here with the closed chunks; the events of
// the open chunk reach it when that chunk closes.
void Recorder::streamTo(const std::string& path) {
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write the replay " + path + ": " + std::strerror(errno));
    files_.emplace_back(path, std::move(f));
    // A file opened after the start gets everything so far.
    if (profileTaken_) {
        std::FILE* file = files_.back().second.get();
        const Bytes start = fileStart(), head = headerChunk(header_);
        std::fwrite(start.data(), 1, start.size(), file);
        std::fwrite(head.data(), 1, head.size(), file);
        std::fwrite(body_.data(), 1, body_.size(), file);
        std::fflush(file);
    }
}

void Recorder::attach(engine::World& world) {
    world_ = &world;
    ++generation_;
    // Only the first world gives the header its profile, since the header describes what the whole
    // run starts from. Worlds attached later only raise generation_, which marks their traffic.
    if (!profileTaken_) {
        profileTaken_ = true;
        header_.profile = world.prefs().entries();
        Bytes start = fileStart();
        const Bytes head = headerChunk(header_);
        start.insert(start.end(), head.begin(), head.end());
        write(start);
    }
    world.input().setObserver(this);
    world.setFrameObserver(this);
    network::netOf(world).client().setTap(this);
    // The baseline for frameDone, which records the screen only when it differs from these values.
    lastWidth_ = world.services().screenWidth;
    lastHeight_ = world.services().screenHeight;
    lastFull_ = world.services().fullScreen;
    lastTouch_ = world.services().touchScreen;
}

// Reaches into the world to unhook itself, so it must be called while that world still exists.
// With none attached it does nothing.
void Recorder::detach() {
    if (!world_) return;
    world_->input().setObserver(nullptr);
    world_->setFrameObserver(nullptr);
    network::netOf(*world_).client().setTap(nullptr);
    world_ = nullptr;
}

// The stamp is the number of frames already finished, so the player applies the event before the
// frame that follows. Other fields still hold what earlier events left in them; a caller must set
// those its kind uses, then call keep.
Event& Recorder::add(EventKind kind) {
    scratch_.frame = frames_;
    scratch_.kind = kind;
    return scratch_;
}

void Recorder::keep() { chunk_.add(scratch_); }

void Recorder::lineRuns(const std::string& line) {
    add(EventKind::Line).text = line;
    keep();
}
void Recorder::printed(const std::string& line) {
    add(EventKind::Output).text = line;
    keep();
}

void Recorder::key(std::string_view name, bool down) {
    Event& e = add(EventKind::Key);
    e.text = name;
    e.down = down;
    keep();
}
void Recorder::axis(std::string_view name, float value) {
    Event& e = add(EventKind::Axis);
    e.text = name;
    e.v[0] = value;
    keep();
}
void Recorder::mouseButton(int button, bool down) {
    Event& e = add(EventKind::MouseButton);
    e.id = button;
    e.down = down;
    keep();
}
void Recorder::mousePosition(engine::Vec2 p) {
    Event& e = add(EventKind::MousePosition);
    e.v[0] = p.x, e.v[1] = p.y;
    keep();
}
void Recorder::scroll(float dy) {
    add(EventKind::Scroll).v[0] = dy;
    keep();
}
void Recorder::touchDown(int id, engine::Vec2 p) {
    Event& e = add(EventKind::TouchDown);
    e.id = id;
    e.v[0] = p.x, e.v[1] = p.y;
    keep();
}
void Recorder::touchMove(int id, engine::Vec2 p) {
    Event& e = add(EventKind::TouchMove);
    e.id = id;
    e.v[0] = p.x, e.v[1] = p.y;
    keep();
}
void Recorder::touchUp(int id) {
    add(EventKind::TouchUp).id = id;
    keep();
}
void Recorder::acceleration(engine::Vec3 a) {
    Event& e = add(EventKind::Acceleration);
    e.v[0] = a.x, e.v[1] = a.y, e.v[2] = a.z;
    keep();
}
void Recorder::releaseAll() {
    add(EventKind::ReleaseAll);
    keep();
}

void Recorder::uiAction(const ui_input::UiAction& action) {
    add(EventKind::Ui).ui = action;
    keep();
}

void Recorder::traffic(uint64_t serviceCall, const network::TrafficItem& item) {
    Event& e = add(EventKind::Traffic);
    e.id = generation_;
    e.call = serviceCall;
    e.traffic = item.event;
    // text holds the cause for a lost connection and the raw bytes otherwise; Player::next tells
    // them apart by the event type.
    if (item.event == network::TrafficEvent::Lost) e.text = item.cause;
    else e.text.assign(item.bytes.begin(), item.bytes.end());
    e.extra = item.refusal;
    keep();
}

void Recorder::frameDone(engine::World& world) {
    const engine::Services& s = world.services();
    if (s.screenWidth != lastWidth_ || s.screenHeight != lastHeight_ || s.fullScreen != lastFull_) {
        // Changed before this frame ran (a resize is handled between frames).
        Event& e = add(EventKind::Screen);
        e.id = lastWidth_ = s.screenWidth;
        e.id2 = lastHeight_ = s.screenHeight;
        e.down = lastFull_ = s.fullScreen;
        keep();
    }
    // The on-screen driving controls show, and take touches, only on a touch screen.
    if (s.touchScreen != lastTouch_) {
        add(EventKind::TouchScreen).down = lastTouch_ = s.touchScreen;
        keep();
    }
    // A frame of another length than the script's (the window's wall-clock frames).
    if (const double dt = world.time().unscaledDeltaTime(); dt != 1.0 / header_.fps) {
        add(EventKind::FrameTime).seconds = dt;
        keep();
    }
    // Events above belong before the frame just run, the checkpoint after it. On the 60th frame a
    // resize is stamped 59 and the checkpoint 60, so the player sets the size, runs the frame and
    // then compares. checkpointFrames must be above zero, as it is a divisor.
    ++frames_;
    if (frames_ % uint64_t(header_.checkpointFrames) == 0) {
        add(EventKind::Checkpoint).checkpoint = takeCheckpoint(world, header_.balanceKeys);
        keep();
        closeChunk();
    }
}

void Recorder::closeChunk() {
    if (chunk_.empty()) return;
    const Bytes chunk = chunk_.finish();
    body_.insert(body_.end(), chunk.begin(), chunk.end());
    write(chunk);
}

// Flushing after each chunk means a crash of the program costs a file only the events of the open
// chunk. A failed write leaves the stream's error flag set, which finish looks at.
void Recorder::write(const Bytes& bytes) {
    for (auto& [path, file] : files_) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::fflush(file.get());
    }
}

// The open chunk must go out before the end chunk. Later calls do nothing, even if the first one
// threw.
void Recorder::finish(int status) {
    if (finished_) return;
    finished_ = true;
    closeChunk();
    write(endChunk({frames_, status}));
    for (auto& [path, file] : files_)
        if (std::ferror(file.get()) || std::fclose(file.release()) != 0)
            throw std::runtime_error("could not write all of the replay " + path);
    files_.clear();
}

Bytes Recorder::snapshot(std::optional<double> lastSeconds) const {
    Header h = header_;
    if (lastSeconds) {
        // For the last 10 seconds at 60 fps, back is 600: after 1000 frames showFrom is 400, after
        // 500 it is 0, which also keeps the unsigned subtraction from wrapping. The whole run is
        // still written, as showFrom only says where watching starts.
        const double back = std::round(*lastSeconds * h.fps);
        h.showFrom = back >= double(frames_) ? 0 : frames_ - uint64_t(back);
    }
    Bytes out = fileStart();
    const Bytes head = headerChunk(h);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body_.begin(), body_.end());
    const Bytes end = endChunk({frames_, 0});
    if (!chunk_.empty()) {
        // peek leaves the chunk open, so recording goes on undisturbed.
        const Bytes rest = chunk_.peek();
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

void Recorder::save(const std::string& path, std::optional<double> lastSeconds) const {
    const Bytes bytes = snapshot(lastSeconds);
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write the replay " + path + ": " + std::strerror(errno));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // fclose is checked too, because buffered bytes may fail to reach the disk only then.
    if (!ok || std::fclose(f.release()) != 0) throw std::runtime_error("could not write all of the replay " + path);
}

PrintedLines::int_type PrintedLines::overflow(int_type c) {
    // An eof argument carries no character; not_eof returns a value that reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

// Given "ab\ncd", this records "ab" without its newline and holds "cd" until a later newline
// completes it. All the characters, newlines included, still go on to out_, whose count is
// returned.
std::streamsize PrintedLines::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) {
        if (s[i] == '\n') {
            recorder_.printed(line_);
            line_.clear();
        } else {
            line_.push_back(s[i]);
        }
    }
    return out_->sputn(s, n);
}

} // namespace replay
