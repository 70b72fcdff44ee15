#pragma once
// The replay file (docs/REPLAY_FORMAT.md): a mark and a format version, then chunks, each with
// its length and checksum and its body deflated. The first chunk is the header, then one chunk
// of events a second of game time, then an end chunk when the run ended in order.
#include "platform/engine/math.h"
#include "platform/network/net_client.h"
#include "platform/store/profile_store.h"
#include "platform/ui_input/ui_action.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace replay {

// Version 2 added the UI's own presses; a version 1 file reads as it is (it has none).
inline constexpr uint16_t kFormatVersion = 2;
inline constexpr uint16_t kOldestFormatVersion = 1;
// This build of the game: a replay of another one is refused, its physics may differ.
const std::string& gameVersion();

using Bytes = std::vector<uint8_t>;

// What a run starts from.
struct Header {
    std::string gameVersion;
    uint64_t seed = 1;
    double fps = 60;
    int width = 1280, height = 720;
    bool fullscreen = false;
    // The launch options that shape the game (name: value as given on the command line).
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<store::ProfileStore::Entry> profile;
    // Whether a restart finds the profile as the run left it (a profile file) or empty (a memory one).
    bool profileKept = false;
    std::string date; // the calendar's today, YYYY-MM-DD
    int checkpointFrames = 60;
    std::vector<std::string> balanceKeys;
    // Where watching starts: a `replay FILE SECONDS` file shows only the end of its run.
    uint64_t showFrom = 0;
};

struct Checkpoint {
    bool hasCar = false;
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    float speed = 0; // km/h
    std::vector<int32_t> balances;
    bool operator==(const Checkpoint&) const;
    std::string describe(const std::vector<std::string>& balanceKeys) const;
};

enum class EventKind : uint8_t {
    Key = 1, Axis, MouseButton, MousePosition, Scroll, TouchDown, TouchMove, TouchUp, Acceleration, ReleaseAll,
    Line,       // a driver line that changes the game
    Output,     // a line the driver printed
    Traffic,    // what the server's traffic did to the client
    Checkpoint,
    Screen,     // the screen's size changed (the window was resized)
    FrameTime,  // the next frame is not 1/fps seconds long (the window plays at the wall clock's pace)
    Ui,         // what the window handed to the game's widgets or the advert and calendar screens
    TouchScreen, // whether the device has a touch screen changed (a window on a desktop has none)
};

struct Event {
    uint64_t frame = 0; // frames run before it
    EventKind kind = EventKind::Key;
    std::string text;   // key or axis name, line, output, traffic bytes or cause
    std::string extra;  // a lost connection's refusal
    bool down = false;
    int32_t id = 0;     // touch id, mouse button, screen width; traffic: the world's number in the run
    int32_t id2 = 0;    // screen height
    uint64_t call = 0;  // traffic: the service call that took it in
    network::TrafficEvent traffic = network::TrafficEvent::Received;
    float v[3]{};       // axis value, positions, acceleration
    double seconds = 0; // frame time
    Checkpoint checkpoint;
    ui_input::UiAction ui;
};

// How a run ended, when it did in order.
struct Ending {
    uint64_t frames = 0;
    int status = 0;
};

struct Replay {
    Header header;
    std::vector<Event> events;
    std::optional<Ending> ending; // missing: the run crashed or is still going
    uint64_t lastFrame() const;
};

// A file that cannot be read as a replay; the message names the byte where it goes wrong.
class ReplayFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- writing, a chunk at a time
Bytes fileStart();
Bytes headerChunk(const Header& header);
Bytes eventChunk(const std::vector<Event>& events);

// An event chunk built an event at a time, as the recorder goes: nothing is kept but the bytes.
class ChunkWriter {
public:
    void add(const Event& e);
    bool empty() const { return empty_; }
    // The chunk of the events added; the writer starts again empty.
    Bytes finish();
    // The chunk so far, the writer unchanged.
    Bytes peek() const;

private:
    Bytes raw_;
    uint64_t frame_ = 0;
    bool empty_ = true;
};
Bytes endChunk(const Ending& ending);
// An event chunk of any body, as it stands: what the fuzz target feeds the reader.
Bytes eventChunkOfBody(const Bytes& body);

// ---- reading; throws ReplayFileError (a damaged or cut-off file, another format or game version)
Replay parseReplay(const Bytes& file);
Replay readReplayFile(const std::string& path);

} // namespace replay
