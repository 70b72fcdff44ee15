#pragma once
// Plays a replay back into fresh worlds: before each frame the events recorded before it (input,
// the window's presses on the UI and the advert and calendar screens, done again through the same
// widget code, driver lines, the server's traffic for the network client), after it the
// checkpoint, which must equal the recorded one to the bit.
#include "platform/driver/driver.h"
#include "platform/replay/replay_file.h"
#include "platform/ui_input/overlay_presses.h"
#include "platform/ui_input/ui_interaction.h"

#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace replay {

struct Mismatch {
    uint64_t frame = 0;
    std::string recorded, replayed;
};

class Player final : public network::TrafficFeed {
public:
    // `lines` carries the restart that makes the next world of the run; every world's network
    // client must take its traffic from next() (NetClient::setFeed). `out` gets what the driver printed.
    Player(const Replay& replay, engine::World& first, const driver::DriverOptions& lines, std::ostream& out);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Runs until `frame` frames have run, the replay ends or a checkpoint differs; false then.
    bool runTo(uint64_t frame);
    bool runToEnd() { return runTo(replay_.lastFrame()); }
    uint64_t frame() const { return done_; }
    uint64_t lastFrame() const { return replay_.lastFrame(); }
    const Replay& replay() const { return replay_; }
    engine::World& world() { return lines_->world(); }
    const std::optional<Mismatch>& mismatch() const { return mismatch_; }
    // Whether the driver's printed lines go to `out` (off while seeking in the window).
    void setPrinting(bool on) { printing_ = on; }
    void setOutput(std::ostream& out) { out_ = &out; }
    // Traffic the client asked for that was not in the replay, or was skipped over.
    uint64_t missedTraffic() const { return missed_; }
    // The replayed UI: what is held, open or edited, as a window draws it.
    const ui_input::UiState& uiState() const { return ui_.state(); }
    // How many times the run's `restart` has replaced the world so far.
    int32_t restarts() const { return generation_; }

    // network::TrafficFeed
    bool next(uint64_t serviceCall, network::TrafficItem& out) override;

private:
    void apply(const Event& e);
    // A new world of the run starts with the recorded screen and a touch screen, as it did.
    void startWorld();
    // What the recorded world's screen was, put back before each frame: a window watching the
    // replay would otherwise lend the world its own.
    void holdScreen();

    const Replay& replay_;
    std::ostream* out_;
    std::unique_ptr<driver::LineRunner> lines_;
    engine::World* watched_ = nullptr;
    int32_t generation_ = 0;
    size_t next_ = 0;
    uint64_t done_ = 0;
    std::optional<double> nextSeconds_; // the next frame's length, when not 1/fps
    bool printing_ = true;
    std::deque<const Event*> traffic_;
    uint64_t missed_ = 0;
    std::optional<Mismatch> mismatch_;
    struct Screen {
        int width = 0, height = 0;
        bool full = false, touch = true;
    } screen_;
    ui_input::UiInteraction ui_;
    ui_input::OverlayPresses overlays_;
};

} // namespace replay
