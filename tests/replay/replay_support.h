#pragma once
// Runs the real carcity for the replay tests, without a display, and reads what it wrote.
#include "platform/replay/replay_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace replay::testing {

struct Launch {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// `args` are shell words; `environment` NAME=value words for the run.
inline Launch carcity(const testsupport::TempDir& dir, const std::string& args, const std::string& environment = "") {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " '" CARCITY_EXECUTABLE "' " + args +
                                " < /dev/null 2> " + quoted(dir / "stderr.txt");
    Launch l;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) l.out.append(buffer, n);
    const int raw = pclose(pipe);
    l.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    l.err = slurp(dir / "stderr.txt");
    return l;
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
