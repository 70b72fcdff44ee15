// The replay file on its own: every kind of event read back as written, and a damaged, cut-off
// or foreign file refused with the byte where it goes wrong.
#include "platform/replay/replay_file.h"

#include <gtest/gtest.h>

#include <limits>

namespace replay {
namespace {

// Builds replay files in memory, chunk by chunk, and hands the bytes to parseReplay, either
// untouched to compare what comes back or altered to see the refusal. The header made here is the
// same at each call, so a test can build its chunk again just to learn its size and work out where
// later chunks start. Whole files come from fileOf, which joins the start mark, the header, the
// event chunks and the ending in that order.
Header someHeader() {
    Header h;
    h.gameVersion = gameVersion();
    h.seed = 77;
    h.fps = 30;
    h.profile = {{"Gold", int32_t(-4)}, {"Fuel", 0.1f}, {"Name", std::string("Ana \"A\"")}};
    h.profileKept = true;
    h.date = "2026-12-31";
    h.checkpointFrames = 30;
    h.balanceKeys = {"MoneyDolar"};
    return h;
}

Event event(uint64_t frame, EventKind kind) {
    Event e;
    e.frame = frame;
    e.kind = kind;
    return e;
}

// Each inner list becomes one chunk, so a test decides where the chunk borders fall. Passing
// nullopt leaves the ending out, as in a run that stopped early; the default says 90 frames and
// status 2.
Bytes fileOf(const Header& h, const std::vector<std::vector<Event>>& chunks, std::optional<Ending> end = Ending{90, 2}) {
    Bytes out = fileStart();
    auto add = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    add(headerChunk(h));
    for (const auto& c : chunks) add(eventChunk(c));
    if (end) add(endChunk(*end));
    return out;
}

// The values are ones a careless encoding would lose: negative zero, the largest float, a zero
// byte inside text, negative ids and a call number too big for 32 bits.
TEST(ReplayFile, EveryEventAndTheHeaderReadBackAsWritten) {
    std::vector<Event> first, second;
    Event key = event(0, EventKind::Key);
    key.text = "left shift", key.down = true;
    Event axis = event(0, EventKind::Axis);
    axis.text = "Vertical", axis.v[0] = -0.0f;
    Event touch = event(3, EventKind::TouchMove);
    touch.id = -2, touch.v[0] = 1.5f, touch.v[1] = std::numeric_limits<float>::max();
    Event traffic = event(3, EventKind::Traffic);
    traffic.id = 1, traffic.call = 1ull << 40, traffic.traffic = network::TrafficEvent::Received;
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    traffic.text = std::string("\0\x01\xff", 3);
    Event lost = event(4, EventKind::Traffic);
    lost.traffic = network::TrafficEvent::Lost, lost.text = "connection lost", lost.extra = "refused";
    Event check = event(30, EventKind::Checkpoint);
    // Two balances, though the header names a single key: the event carries its own count, and
    // both must come back.
    check.checkpoint = {true, {1, -2, 3.25f}, {0.5f, 0.5f, -0.5f, 0.5f}, 88.5f, {1000, -7}};
    Event screen = event(31, EventKind::Screen);
    screen.id = 800, screen.id2 = 600, screen.down = true;
    Event line = event(1u << 20, EventKind::Line);
    line.text = "click #PresetDrift";
    Event slide = event(31, EventKind::Ui);
    slide.ui = {ui_input::UiActionKind::PointerMove, -1, {12.5f, -0.0f}, {1280, 720}, {}};
    Event typed = event(31, EventKind::Ui);
    // The space after \xa9 ends the hex escape; with the letters straight after it, A, c and e
    // would be read as more hex digits.
    typed.ui = {ui_input::UiActionKind::Type, 0, {}, {}, "\xc3\xa9 Ace"};
    Event escape = event(31, EventKind::Ui);
    escape.ui.kind = ui_input::UiActionKind::OverlayEscape;
    first = {key, axis, touch, traffic, lost, check};
    Event touchless = event(31, EventKind::TouchScreen);
    touchless.down = false;
    // Kept in frame order, not in the order of declaration: the events at 31 come before those at
    // 2^20. Following the six of the first chunk, these seven have indexes 6 to 12 below.
    second = {screen, slide, typed, escape, touchless, line, event(1u << 20, EventKind::ReleaseAll)};

    const Replay r = parseReplay(fileOf(someHeader(), {first, second}));
    EXPECT_EQ(r.header.seed, 77u);
    EXPECT_EQ(r.header.fps, 30);
    ASSERT_EQ(r.header.profile.size(), 3u);
    EXPECT_EQ(std::get<float>(r.header.profile[1].value), 0.1f);
    EXPECT_EQ(std::get<std::string>(r.header.profile[2].value), "Ana \"A\"");
    EXPECT_TRUE(r.header.profileKept);
    ASSERT_TRUE(r.ending);
    EXPECT_EQ(r.ending->frames, 90u);
    EXPECT_EQ(r.ending->status, 2);
    ASSERT_EQ(r.events.size(), 13u);
    EXPECT_EQ(r.events[0].text, "left shift");
    EXPECT_TRUE(r.events[0].down);
    // -0.0f == 0.0f is true, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(r.events[1].v[0]));
    EXPECT_EQ(r.events[2].id, -2);
    EXPECT_EQ(r.events[2].v[1], std::numeric_limits<float>::max());
    EXPECT_EQ(r.events[3].frame, 3u);
    EXPECT_EQ(r.events[3].call, 1ull << 40);
    EXPECT_EQ(r.events[3].text, std::string("\0\x01\xff", 3));
    EXPECT_EQ(r.events[4].extra, "refused");
    EXPECT_EQ(r.events[5].checkpoint, check.checkpoint);
    EXPECT_EQ(r.events[6].id2, 600);
    const ui_input::UiAction& moved = r.events[7].ui;
    EXPECT_EQ(moved.kind, ui_input::UiActionKind::PointerMove);
    EXPECT_EQ(moved.pointer, -1);
    EXPECT_EQ(moved.p.x, 12.5f);
    EXPECT_TRUE(std::signbit(moved.p.y));
    EXPECT_EQ(moved.screen, engine::Vec2(1280, 720));
    EXPECT_EQ(r.events[8].ui.text, "\xc3\xa9 Ace");
    EXPECT_EQ(r.events[9].ui.kind, ui_input::UiActionKind::OverlayEscape);
    EXPECT_EQ(r.events[10].kind, EventKind::TouchScreen);
    EXPECT_FALSE(r.events[10].down);
    EXPECT_EQ(r.events[11].frame, 1u << 20);
    EXPECT_EQ(r.events[11].text, "click #PresetDrift");
    EXPECT_EQ(r.events[12].kind, EventKind::ReleaseAll);
}

TEST(ReplayFile, AFileOfTheFirstFormatVersionStillReads) {
    Event check = event(30, EventKind::Checkpoint);
    Bytes file = fileOf(someHeader(), {{check}});
    // Bytes 8 and 9 hold the format version, low byte first. They lie before the header chunk at
    // byte 10, outside its checksum, so they can be changed without making a chunk again.
    file[8] = 1, file[9] = 0;
    // The 90 is from the ending; the last event is at frame 30.
    EXPECT_EQ(parseReplay(file).lastFrame(), 90u);
}

TEST(ReplayFile, ACrashedRunWithoutItsEndStillReads) {
    Event check = event(30, EventKind::Checkpoint);
    const Replay r = parseReplay(fileOf(someHeader(), {{check}}, std::nullopt));
    EXPECT_FALSE(r.ending);
    // With no ending to ask, the last frame is that of the last event.
    EXPECT_EQ(r.lastFrame(), 30u);
}

TEST(ReplayFile, ADamagedCutOffOrForeignFileIsRefusedSayingWhere) {
    Event check = event(30, EventKind::Checkpoint);
    check.checkpoint.balances = {5};
    const Bytes good = fileOf(someHeader(), {{check}, {check}});
    // Where the chunks start: the mark, then the header chunk.
    const size_t headerAt = 10;
    // Positions are worked out from the chunk sizes, so the expected messages follow when the
    // header or an event grows.
    const size_t firstEvents = headerAt + headerChunk(someHeader()).size();
    const size_t secondEvents = firstEvents + eventChunk({check}).size();

    // This file is well formed throughout; the game version alone gets it refused.
    Header other = someHeader();
    other.gameVersion = "0.0-other";
    // The message is only a part of the expected error text, so a case can stop before a number it
    // does not fix. Damage is reported at the start of its chunk, not at the altered byte: a
    // checksum covers the chunk as a whole and cannot point closer. A cut names both places, where
    // the file ends and where the unfinished chunk began.
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"a flipped byte in the second chunk of events", [&] { Bytes b = good; b[secondEvents + 12] ^= 0x40; return b; }(),
         "damaged at byte " + std::to_string(secondEvents) + ": the chunk's checksum does not match"},
        {"a length grown past any chunk", [&] { Bytes b = good; b[firstEvents + 4] = 0x7f; return b; }(),
         "damaged at byte " + std::to_string(firstEvents) + ": a chunk length of"},
        {"cut off inside a chunk", Bytes(good.begin(), good.begin() + long(secondEvents + 5)),
         "cut off at byte " + std::to_string(secondEvents + 5) + ": the chunk at byte " + std::to_string(secondEvents)},
        {"cut off after the mark", Bytes(good.begin(), good.begin() + 10), "cut off at byte 10: it has no header"},
        {"not a replay", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a carcity replay"},
        {"another format version", [&] { Bytes b = good; b[8] = 9; return b; }(), "format version 9; this game reads versions 1 to 2"},
        {"an unknown UI action", [&] {
             Event bad = event(31, EventKind::Ui);
             // Written through fileOf, so the checksum is right and the refusal comes from reading
             // the event itself. The 12 in the message is the last known kind plus one, and must
             // change when a kind is added.
             bad.ui.kind = ui_input::UiActionKind(ui_input::kLastUiActionKind + 1);
             return fileOf(someHeader(), {{bad}});
         }(), "damaged at byte " + std::to_string(firstEvents) + ": unknown UI action 12"},
        {"another game version", fileOf(other, {{check}}), "recorded by carcity 0.0-other and this is carcity " + gameVersion()},
    };
    for (const Case& c : cases) {
        try {
            parseReplay(c.file);
            // Reached only when parseReplay did not throw. The loop then goes on, so one run shows
            // each case that fails.
            ADD_FAILURE() << c.what << " was read";
        } catch (const ReplayFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace replay
