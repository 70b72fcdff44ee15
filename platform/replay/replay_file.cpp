/*
 * Turns a recorded run into bytes and back. A file is a ten-byte start followed by chunks, each
 * deflated and checksummed by chunk(): a JSON header first, then events, and an ending if there is
 * one. ChunkWriter packs events into a chunk body and decodeEvents unpacks it field by field in
 * the same order, so their two switches must change together. parseReplay walks the chunks, fills
 * a Replay and throws a ReplayFileError that names the byte where the data fails a check.
 */
#include "platform/replay/replay_file.h"

#include "carcity/version.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace replay {

namespace {

constexpr char kMark[8] = {'C', 'C', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr size_t kStartBytes = sizeof kMark + 2;
constexpr size_t kChunkHead = 9; // type, stored length, raw length
constexpr size_t kChunkTail = 4; // checksum
// No second of a run comes near this; a length past it is damage, not data.
constexpr uint32_t kMaxChunkBytes = 64u << 20;
enum ChunkType : uint8_t { kHeaderChunk = 'H', kEventChunk = 'F', kEndChunk = 'E' };

void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t getU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02. Values under 128 take one byte, the largest take ten.
void putVarint(Bytes& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}
// Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0, 1,
// 2, 3. Without it a -1 would take ten bytes.
void putSigned(Bytes& out, int64_t v) { putVarint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
void putFloat(Bytes& out, float f) { putU32(out, std::bit_cast<uint32_t>(f)); }
void putText(Bytes& out, const std::string& s) {
    putVarint(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

// Reads a chunk's body; a read past its end is damage of the chunk at `chunkOffset`.
class BodyReader {
public:
    BodyReader(const Bytes& body, size_t chunkOffset) : body_(body), chunkOffset_(chunkOffset) {}
    bool done() const { return pos_ == body_.size(); }
    uint8_t byte() {
        need(1);
        return body_[pos_++];
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes at most, at shifts 0 to 63; a tenth that still asks for more is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte();
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs on");
    }
    int64_t signedVarint() {
        const uint64_t z = varint();
        // An odd z is a negative number: 3 gives 1 ^ -1 = -2.
        return int64_t(z >> 1) ^ -int64_t(z & 1);
    }
    uint32_t u32() {
        need(4);
        const uint32_t v = getU32(&body_[pos_]);
        pos_ += 4;
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    std::string text() {
        const uint64_t n = varint();
        need(n);
        std::string s(reinterpret_cast<const char*>(&body_[pos_]), size_t(n));
        pos_ += size_t(n);
        return s;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw ReplayFileError("the replay is damaged at byte " + std::to_string(chunkOffset_) + ": " + what);
    }

private:
    void need(uint64_t n) const {
        // Compares with what is left instead of adding n to pos_: a damaged length near the top of
        // 64 bits would wrap the sum and pass.
        if (n > body_.size() - pos_) fail("an event runs past the end of its chunk");
    }
    const Bytes& body_;
    size_t chunkOffset_;
    size_t pos_ = 0;
};

// One deflate state per thread, reset for each chunk: setting one up costs far more than a
// second's events take to compress. A chunk is a few kilobytes, so a small window and hash
// table do as well as the large ones, and resetting them is cheap.
class Deflater {
public:
    Deflater() {
        constexpr int kWindowBits = 12, kMemLevel = 3;
        if (deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot set up compression for replays");
    }
    ~Deflater() { deflateEnd(&z_); }
    Bytes deflate(const Bytes& raw) {
        // Keeps the settings and the allocated tables but drops the previous chunk's history, so
        // each chunk inflates on its own.
        deflateReset(&z_);
        // Room for the worst case, so a single Z_FINISH call takes it all in and any result but
        // Z_STREAM_END is an error. The unused end is cut off afterwards.
        Bytes stored(deflateBound(&z_, uLong(raw.size())));
        z_.next_in = const_cast<Bytef*>(raw.data());
        z_.avail_in = uInt(raw.size());
        z_.next_out = stored.data();
        z_.avail_out = uInt(stored.size());
        if (::deflate(&z_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("cannot compress a replay chunk");
        stored.resize(stored.size() - z_.avail_out);
        return stored;
    }

private:
    z_stream z_{};
};

// Lays a chunk out as type at byte 0, stored length at 1, raw length at 5, deflated data from 9,
// then the checksum. 100 stored bytes make a chunk of 9 + 100 + 4 = 113.
Bytes chunk(uint8_t type, const Bytes& raw) {
    thread_local Deflater deflater;
    const Bytes stored = deflater.deflate(raw);
    Bytes out;
    out.reserve(kChunkHead + stored.size() + kChunkTail);
    out.push_back(type);
    putU32(out, uint32_t(stored.size()));
    putU32(out, uint32_t(raw.size()));
    out.insert(out.end(), stored.begin(), stored.end());
    // The sum covers the head as well as the data, so a changed type or length shows too. It is
    // worked out before putU32 appends to out.
    putU32(out, uint32_t(crc32(0, out.data(), uInt(out.size()))));
    return out;
}

// The first byte tells getCheckpoint whether 32 bytes of car state follow; both must keep the same
// order of fields.
void putCheckpoint(Bytes& out, const Checkpoint& c) {
    out.push_back(c.hasCar ? 1 : 0);
    if (c.hasCar) {
        for (int i = 0; i < 3; ++i) putFloat(out, c.position[i]);
        putFloat(out, c.rotation.w), putFloat(out, c.rotation.x), putFloat(out, c.rotation.y), putFloat(out, c.rotation.z);
        putFloat(out, c.speed);
    }
    putVarint(out, c.balances.size());
    for (int32_t b : c.balances) putSigned(out, b);
}

Checkpoint getCheckpoint(BodyReader& in) {
    Checkpoint c;
    c.hasCar = in.byte() != 0;
    if (c.hasCar) {
        for (int i = 0; i < 3; ++i) c.position[i] = in.f32();
        c.rotation.w = in.f32(), c.rotation.x = in.f32(), c.rotation.y = in.f32(), c.rotation.z = in.f32();
        c.speed = in.f32();
    }
    const uint64_t n = in.varint();
    // Stops a count from a damaged chunk before the loop starts filling the list.
    if (n > 64) in.fail("a checkpoint holds too many balances");
    for (uint64_t i = 0; i < n; ++i) c.balances.push_back(int32_t(in.signedVarint()));
    return c;
}

// Each entry becomes [key, type, value]. The type name has to be there because a float's bits are
// a plain number in JSON, just like an int.
nlohmann::json profileJson(const std::vector<store::ProfileStore::Entry>& entries) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : entries) {
        // Floats as their bits: a replay starts from exactly the values the run had.
        if (auto* i = std::get_if<int32_t>(&e.value)) out.push_back({e.key, "int", *i});
        else if (auto* f = std::get_if<float>(&e.value)) out.push_back({e.key, "float", std::bit_cast<uint32_t>(*f)});
        else out.push_back({e.key, "string", std::get<std::string>(e.value)});
    }
    return out;
}

// Fields read with at() are required: one that is missing or of the wrong type throws, and
// parseReplay reports that as damage of the header chunk.
Header headerFromJson(const nlohmann::json& j) {
    Header h;
    h.gameVersion = j.at("game").get<std::string>();
    h.seed = j.at("seed").get<uint64_t>();
    h.fps = j.at("fps").get<double>();
    h.width = j.at("screen").at(0).get<int>();
    h.height = j.at("screen").at(1).get<int>();
    h.fullscreen = j.at("screen").at(2).get<bool>();
    for (const auto& o : j.at("options")) h.options.emplace_back(o.at(0).get<std::string>(), o.at(1).get<std::string>());
    for (const auto& e : j.at("profile")) {
        const std::string type = e.at(1).get<std::string>();
        store::ProfileStore::Entry entry{e.at(0).get<std::string>(), int32_t(0)};
        if (type == "int") entry.value = e.at(2).get<int32_t>();
        else if (type == "float") entry.value = std::bit_cast<float>(e.at(2).get<uint32_t>());
        else entry.value = e.at(2).get<std::string>();
        h.profile.push_back(std::move(entry));
    }
    h.profileKept = j.at("profileKept").get<bool>();
    h.date = j.at("date").get<std::string>();
    h.checkpointFrames = j.at("checkpointFrames").get<int>();
    h.balanceKeys = j.at("balances").get<std::vector<std::string>>();
    // Optional, unlike the other fields: a header without it reads as 0.
    h.showFrom = j.value("showFrom", uint64_t(0));
    // Playback divides by fps, so a zero must not get through.
    if (!(h.fps > 0) || h.checkpointFrames < 1) throw std::invalid_argument("fps and checkpoint frames must be above 0");
    return h;
}

// The body opens with a frame number, and each event then gives its distance from the one before:
// 300, 0, 0, 10 means events at frames 300, 300 and 310. Since every chunk starts from its own
// number, it decodes without those before it. Events are appended to out, which collects them over
// all chunks.
void decodeEvents(BodyReader& in, std::vector<Event>& out) {
    uint64_t frame = in.varint();
    while (!in.done()) {
        Event e;
        frame += in.varint();
        e.frame = frame;
        const uint8_t kind = in.byte();
        e.kind = EventKind(kind);
        switch (e.kind) {
        case EventKind::Key: e.text = in.text(); e.down = in.byte() != 0; break;
        case EventKind::Axis: e.text = in.text(); e.v[0] = in.f32(); break;
        case EventKind::MouseButton: e.id = int32_t(in.signedVarint()); e.down = in.byte() != 0; break;
        case EventKind::MousePosition: e.v[0] = in.f32(); e.v[1] = in.f32(); break;
        case EventKind::Scroll: e.v[0] = in.f32(); break;
        case EventKind::TouchDown:
        case EventKind::TouchMove: e.id = int32_t(in.signedVarint()); e.v[0] = in.f32(); e.v[1] = in.f32(); break;
        case EventKind::TouchUp: e.id = int32_t(in.signedVarint()); break;
        case EventKind::Acceleration: for (float& f : e.v) f = in.f32(); break;
        case EventKind::ReleaseAll: break;
        case EventKind::Line:
        case EventKind::Output: e.text = in.text(); break;
        case EventKind::Traffic: {
            e.id = int32_t(in.signedVarint());
            e.call = in.varint();
            const uint8_t t = in.byte();
            if (t < 1 || t > 3) in.fail("unknown network event " + std::to_string(t));
            e.traffic = network::TrafficEvent(t);
            e.text = in.text();
            e.extra = in.text();
            break;
        }
        case EventKind::Checkpoint: e.checkpoint = getCheckpoint(in); break;
        case EventKind::Screen: e.id = int32_t(in.signedVarint()); e.id2 = int32_t(in.signedVarint()); e.down = in.byte() != 0; break;
        case EventKind::FrameTime: {
            const uint64_t low = in.u32(), high = in.u32();
            e.seconds = std::bit_cast<double>(low | high << 32);
            // The negated test also refuses NaN, which fails every comparison, and the upper limit
            // refuses infinity.
            if (!(e.seconds >= 0) || e.seconds > 3600) in.fail("a frame time of " + std::to_string(e.seconds) + " s");
            break;
        }
        case EventKind::TouchScreen: e.down = in.byte() != 0; break;
        case EventKind::Ui: {
            const uint8_t action = in.byte();
            if (action < 1 || action > ui_input::kLastUiActionKind) in.fail("unknown UI action " + std::to_string(action));
            // What follows depends on the kind: a pointer id and two points if pointed(), text for
            // Type, nothing otherwise.
            e.ui.kind = ui_input::UiActionKind(action);
            if (e.ui.pointed()) {
                e.ui.pointer = int32_t(in.signedVarint());
                e.ui.p.x = in.f32(), e.ui.p.y = in.f32();
                e.ui.screen.x = in.f32(), e.ui.screen.y = in.f32();
            } else if (e.ui.kind == ui_input::UiActionKind::Type) {
                e.ui.text = in.text();
            }
            break;
        }
        // Events carry no length, so there is no telling where an unknown one ends, and reading
        // cannot go on past it.
        default: in.fail("unknown event kind " + std::to_string(kind));
        }
        out.push_back(std::move(e));
    }
}

} // namespace

const std::string& gameVersion() {
    static const std::string v = carcity::kVersion;
    return v;
}

bool Checkpoint::operator==(const Checkpoint& o) const {
    // To the bit: the run repeats exactly, or it does not.
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    if (hasCar != o.hasCar || balances != o.balances) return false;
    // Without a car its position, rotation and speed are not stored in the file, so they must not
    // count here.
    if (!hasCar) return true;
    for (int i = 0; i < 3; ++i)
        if (!same(position[i], o.position[i])) return false;
    for (int i = 0; i < 4; ++i)
        if (!same(rotation[i], o.rotation[i])) return false;
    return same(speed, o.speed);
}

std::string Checkpoint::describe(const std::vector<std::string>& keys) const {
    std::ostringstream s;
    // Nine digits tell any two floats apart, so values that differ only in their last bit also
    // print differently.
    s.precision(9);
    if (hasCar)
        s << "car at (" << position.x << ", " << position.y << ", " << position.z << ") rotation (" << rotation.w << ", " << rotation.x
          << ", " << rotation.y << ", " << rotation.z << ") " << speed << " km/h";
    else
        s << "no car";
    for (size_t i = 0; i < balances.size(); ++i) s << ", " << (i < keys.size() ? keys[i] : "balance") << " " << balances[i];
    return s.str();
}

// The ending's frame count comes first, as a run can go on after its last event. Without an ending
// the last event's frame stands in, or 0 if there are no events.
uint64_t Replay::lastFrame() const {
    if (ending) return ending->frames;
    return events.empty() ? 0 : events.back().frame;
}

Bytes fileStart() {
    Bytes out(kMark, kMark + sizeof kMark);
    out.push_back(uint8_t(kFormatVersion));
    out.push_back(uint8_t(kFormatVersion >> 8));
    return out;
}

Bytes headerChunk(const Header& h) {
    nlohmann::json options = nlohmann::json::array();
    for (const auto& [k, v] : h.options) options.push_back({k, v});
    const nlohmann::json j = {{"game", h.gameVersion},   {"seed", h.seed},
                              {"fps", h.fps},            {"screen", {h.width, h.height, h.fullscreen}},
                              {"options", options},      {"profile", profileJson(h.profile)},
                              {"profileKept", h.profileKept}, {"date", h.date},
                              {"checkpointFrames", h.checkpointFrames}, {"balances", h.balanceKeys},
                              {"showFrom", h.showFrom}};
    // By default dump throws on text that is not valid UTF-8; with replace, U+FFFD takes the place
    // of the bad bytes and the header is still written.
    const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return chunk(kHeaderChunk, Bytes(text.begin(), text.end()));
}

Bytes eventChunk(const std::vector<Event>& events) {
    ChunkWriter w;
    for (const Event& e : events) w.add(e);
    return w.finish();
}

// Appends an event to the open chunk's body as frame distance, kind and fields. Add events in
// frame order, since lastFrame() may rely on the last one being the latest. Nothing in the body
// names its fields, so a change of order or width here needs the same change in decodeEvents.
void ChunkWriter::add(const Event& e) {
    Bytes& raw = raw_;
    // The chunk's first event sets the start frame, so its own distance below is 0.
    if (empty_) {
        putVarint(raw, e.frame);
        frame_ = e.frame;
        empty_ = false;
    }
    putVarint(raw, e.frame - frame_);
    frame_ = e.frame;
    raw.push_back(uint8_t(e.kind));
    switch (e.kind) {
    case EventKind::Key: putText(raw, e.text); raw.push_back(e.down); break;
    case EventKind::Axis: putText(raw, e.text); putFloat(raw, e.v[0]); break;
    case EventKind::MouseButton: putSigned(raw, e.id); raw.push_back(e.down); break;
    case EventKind::MousePosition: putFloat(raw, e.v[0]); putFloat(raw, e.v[1]); break;
    case EventKind::Scroll: putFloat(raw, e.v[0]); break;
    case EventKind::TouchDown:
    case EventKind::TouchMove: putSigned(raw, e.id); putFloat(raw, e.v[0]); putFloat(raw, e.v[1]); break;
    case EventKind::TouchUp: putSigned(raw, e.id); break;
    case EventKind::Acceleration: for (float f : e.v) putFloat(raw, f); break;
    case EventKind::ReleaseAll: break;
    case EventKind::Line:
    case EventKind::Output: putText(raw, e.text); break;
    case EventKind::Traffic:
        putSigned(raw, e.id);
        putVarint(raw, e.call);
        raw.push_back(uint8_t(e.traffic));
        putText(raw, e.text);
        putText(raw, e.extra);
        break;
    case EventKind::Checkpoint: putCheckpoint(raw, e.checkpoint); break;
    case EventKind::Screen: putSigned(raw, e.id); putSigned(raw, e.id2); raw.push_back(e.down); break;
    case EventKind::FrameTime: {
        // Stored as its 64 bits in two halves, low one first, so exactly the same double comes
        // back.
        const uint64_t bits = std::bit_cast<uint64_t>(e.seconds);
        putU32(raw, uint32_t(bits));
        putU32(raw, uint32_t(bits >> 32));
        break;
    }
    case EventKind::TouchScreen: raw.push_back(e.down); break;
    case EventKind::Ui:
        raw.push_back(uint8_t(e.ui.kind));
        if (e.ui.pointed()) {
            putSigned(raw, e.ui.pointer);
            putFloat(raw, e.ui.p.x), putFloat(raw, e.ui.p.y);
            putFloat(raw, e.ui.screen.x), putFloat(raw, e.ui.screen.y);
        } else if (e.ui.kind == ui_input::UiActionKind::Type) {
            putText(raw, e.ui.text);
        }
        break;
    }
}

// Closes the chunk and makes the writer ready for the next. frame_ can keep its old value, because
// add sets it again while empty_ is true.
Bytes ChunkWriter::finish() {
    Bytes out = peek();
    raw_.clear();
    empty_ = true;
    return out;
}

// Packs the events so far and leaves the writer as it is, so they come again in the next peek or
// finish.
Bytes ChunkWriter::peek() const {
    if (empty_) {
        Bytes raw;
        // decodeEvents reads a start frame before it looks for events, so a body without events
        // still needs one.
        putVarint(raw, 0);
        return chunk(kEventChunk, raw);
    }
    return chunk(kEventChunk, raw_);
}

// The body must already be laid out as add writes it, with the start frame first; nothing is
// checked here.
Bytes eventChunkOfBody(const Bytes& body) { return chunk(kEventChunk, body); }

Bytes endChunk(const Ending& ending) {
    Bytes raw;
    putVarint(raw, ending.frames);
    putSigned(raw, ending.status);
    return chunk(kEndChunk, raw);
}

// Checks run from the outside in: mark and version, then for each chunk its lengths, checksum,
// inflated size and contents. The first failure throws, so no half-read replay is returned. A file
// that stops exactly between two chunks is accepted, and its ending stays empty if no end chunk
// was reached.
Replay parseReplay(const Bytes& file) {
    if (file.size() < kStartBytes || std::memcmp(file.data(), kMark, sizeof kMark) != 0)
        throw ReplayFileError("not a carcity replay: the file does not start with the replay mark");
    const uint16_t version = uint16_t(file[8] | file[9] << 8);
    if (version < kOldestFormatVersion || version > kFormatVersion)
        throw ReplayFileError("the replay is in format version " + std::to_string(version) + "; this game reads versions " +
                              std::to_string(kOldestFormatVersion) + " to " + std::to_string(kFormatVersion));
    Replay out;
    bool haveHeader = false;
    size_t pos = kStartBytes;
    while (pos < file.size()) {
        const size_t at = pos;
        const size_t left = file.size() - pos;
        auto cutOff = [&](const std::string& what) {
            return ReplayFileError("the replay is cut off at byte " + std::to_string(file.size()) + ": the chunk at byte " +
                                   std::to_string(at) + " " + what);
        };
        if (left < kChunkHead) throw cutOff("has no room for its length");
        const uint8_t type = file[pos];
        const uint32_t stored = getU32(&file[pos + 1]), raw = getU32(&file[pos + 5]);
        // Both lengths are limited before use: the raw one decides how much memory is allocated
        // below, the stored one how many bytes must follow.
        if (stored > kMaxChunkBytes || raw > kMaxChunkBytes)
            throw ReplayFileError("the replay is damaged at byte " + std::to_string(at) + ": a chunk length of " +
                                  std::to_string(std::max(stored, raw)) + " bytes");
        if (left < kChunkHead + stored + kChunkTail)
            throw cutOff("needs " + std::to_string(kChunkHead + stored + kChunkTail) + " bytes, " + std::to_string(left) + " are left");
        const uint32_t sum = getU32(&file[pos + kChunkHead + stored]);
        if (uint32_t(crc32(0, &file[pos], uInt(kChunkHead + stored))) != sum)
            throw ReplayFileError("the replay is damaged at byte " + std::to_string(at) + ": the chunk's checksum does not match");
        Bytes body(raw);
        uLongf bodySize = raw;
        // bodySize goes in as the room there is and comes back as the bytes written. Data longer
        // than raw fails in uncompress, and shorter data is caught by the comparison.
        if (uncompress(body.data(), &bodySize, &file[pos + kChunkHead], stored) != Z_OK || bodySize != raw)
            throw ReplayFileError("the replay is damaged at byte " + std::to_string(at) + ": the chunk does not inflate");
        pos += kChunkHead + stored + kChunkTail;
        if (!haveHeader && type != kHeaderChunk)
            throw ReplayFileError("the replay is damaged at byte " + std::to_string(at) + ": it does not start with its header");
        BodyReader in(body, at);
        if (type == kHeaderChunk) {
            if (haveHeader) in.fail("a second header");
            // Errors from the JSON library and from headerFromJson both become a ReplayFileError
            // that names the chunk.
            try {
                out.header = headerFromJson(nlohmann::json::parse(body.begin(), body.end()));
            } catch (const std::exception& e) {
                in.fail(std::string("the header does not read: ") + e.what());
            }
            haveHeader = true;
            // The header has to be the first chunk, so a replay from another game version is
            // turned away before any event is decoded.
            if (out.header.gameVersion != gameVersion())
                throw ReplayFileError("the replay was recorded by carcity " + out.header.gameVersion + " and this is carcity " +
                                      gameVersion() + "; another version's game may not run the same, so it is not played");
        } else if (type == kEventChunk) {
            decodeEvents(in, out.events);
        } else if (type == kEndChunk) {
            Ending e;
            e.frames = in.varint();
            e.status = int(in.signedVarint());
            out.ending = e;
        } else {
            in.fail("unknown chunk type " + std::to_string(type));
        }
    }
    // A file of just its ten start bytes ends up here, as the loop never runs for it.
    if (!haveHeader) throw ReplayFileError("the replay is cut off at byte " + std::to_string(file.size()) + ": it has no header");
    return out;
}

Replay readReplayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ReplayFileError("cannot read the replay " + path);
    // The extra parentheses keep this line from being read as a function declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseReplay(file);
}

} // namespace replay
