#pragma once
// Runs the real carcity for the replay tests, without a display, and reads what it wrote.
#include "platform/replay/replay_file.h"
#include "tests/support/run_carcity.h"

#include <gtest/gtest.h>

#include <string>

namespace replay::testing {

using testsupport::Launch;
using testsupport::slurp;

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// `args` are shell words; `environment` NAME=value words for the run.
inline Launch carcity(const testsupport::TempDir& dir, const std::string& args, const std::string& environment = "") {
    return testsupport::runCarcity(CARCITY_EXECUTABLE, dir, args, "", environment);
}

inline Replay readBack(const std::filesystem::path& p) {
    const std::string s = slurp(p);
    return parseReplay(Bytes(s.begin(), s.end()));
}

inline size_t checkpoints(const Replay& r) {
    size_t n = 0;
    for (const Event& e : r.events) n += e.kind == EventKind::Checkpoint;
    return n;
}

} // namespace replay::testing
