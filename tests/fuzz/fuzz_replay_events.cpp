// Bytes as the events of a replay file (behind a good checksum, which random damage would not
// pass): they are refused with a reason, or read back to the same events once written again.
#include "platform/replay/replay_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    replay::Header header;
    header.gameVersion = replay::gameVersion();
    header.date = "2027-01-02";
    replay::Bytes file = replay::fileStart();
    const replay::Bytes head = replay::headerChunk(header), events = replay::eventChunkOfBody(replay::Bytes(data, data + size));
    file.insert(file.end(), head.begin(), head.end());
    file.insert(file.end(), events.begin(), events.end());
    replay::Replay first;
    try {
        first = replay::parseReplay(file);
    } catch (const replay::ReplayFileError& e) {
        if (!*e.what()) std::abort();
        return 0;
    }
    replay::Bytes again = replay::fileStart();
    const replay::Bytes rewritten = replay::eventChunk(first.events);
    again.insert(again.end(), head.begin(), head.end());
    again.insert(again.end(), rewritten.begin(), rewritten.end());
    const replay::Replay second = replay::parseReplay(again);
    if (second.events.size() != first.events.size()) std::abort();
    for (size_t i = 0; i < first.events.size(); ++i)
        if (second.events[i].frame != first.events[i].frame || second.events[i].kind != first.events[i].kind ||
            second.events[i].text != first.events[i].text)
            std::abort();
    return 0;
}
