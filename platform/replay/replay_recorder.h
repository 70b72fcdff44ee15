#pragma once
// Records a run as it goes: every input the world takes (and what the window hands to the UI's
// widgets and the advert and calendar screens), every driver line that changes the game,
// every line the driver prints, what the server's traffic does to the client, and a checkpoint
// of the player's car and balances once a second, when a chunk of the file is written out.
#include "platform/engine/world.h"
#include "platform/replay/replay_file.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace replay {

// The player's car (the object tagged "Player") and the balances, as a checkpoint holds them.
Checkpoint takeCheckpoint(engine::World& world, const std::vector<std::string>& balanceKeys);

class Recorder final : public engine::InputObserver, public engine::FrameObserver, public network::TrafficTap, public ui_input::UiObserver {
public:
    // The header's profile is taken from the first world attached.
    explicit Recorder(Header header);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Also writes the replay to this file, each chunk as it is made (what a crash leaves is whole
    // to the last second). Throws std::runtime_error naming the file when it cannot be written.
    void streamTo(const std::string& path);
    // A world of the run, before its first scene loads: its input, frames and traffic are recorded.
    void attach(engine::World& world);
    // Before the world attached goes away (a restart, the end of the run).
    void detach();
    void lineRuns(const std::string& line);
    void printed(const std::string& line);
    // The run ended in order: what is left and the end are written, the files closed.
    void finish(int status);
    // The replay so far; with lastSeconds it is watched from that long before its end.
    Bytes snapshot(std::optional<double> lastSeconds) const;
    // Throws std::runtime_error naming the file when it cannot be written.
    void save(const std::string& path, std::optional<double> lastSeconds) const;

    uint64_t frames() const { return frames_; }
    const Header& header() const { return header_; }

    // engine::InputObserver
    void key(std::string_view name, bool down) override;
    void axis(std::string_view name, float value) override;
    void mouseButton(int button, bool down) override;
    void mousePosition(engine::Vec2 p) override;
    void scroll(float dy) override;
    void touchDown(int id, engine::Vec2 p) override;
    void touchMove(int id, engine::Vec2 p) override;
    void touchUp(int id) override;
    void acceleration(engine::Vec3 a) override;
    void releaseAll() override;
    // engine::FrameObserver
    void frameDone(engine::World& world) override;
    // network::TrafficTap
    void traffic(uint64_t serviceCall, const network::TrafficItem& item) override;
    // ui_input::UiObserver: the window's presses on the widgets and the advert and calendar screens
    void uiAction(const ui_input::UiAction& action) override;

private:
    // The event being made, then kept: one scratch event, so recording allocates nothing.
    Event& add(EventKind kind);
    void keep();
    void closeChunk();
    void write(const Bytes& bytes);

    Header header_;
    bool profileTaken_ = false;
    engine::World* world_ = nullptr;
    int32_t generation_ = -1;
    uint64_t frames_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool lastFull_ = false, lastTouch_ = true;
    Event scratch_;
    ChunkWriter chunk_; // this second's events
    Bytes body_; // every chunk after the header, as written
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::vector<std::pair<std::string, std::unique_ptr<std::FILE, Closer>>> files_;
    bool finished_ = false;
};

// Passes what the driver prints on to `out`, and each whole line to the recorder as well.
class PrintedLines : public std::streambuf {
public:
    PrintedLines(std::streambuf* out, Recorder& recorder) : out_(out), recorder_(recorder) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override { return out_->pubsync(); }

private:
    std::streambuf* out_;
    Recorder& recorder_;
    std::string line_;
};

} // namespace replay
