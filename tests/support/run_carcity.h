#pragma once
// Runs the real carcity executable as a test's player would, without a display, and reads what it
// wrote: its standard output, its status and its standard error.
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace testsupport {

struct Launch {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command and reads its standard output to the end; the status is -1 when it did not
// exit on its own.
inline Launch runShell(const std::string& command) {
    Launch l;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) l.out.append(buffer, n);
    const int raw = pclose(pipe);
    l.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return l;
}

// `args` are shell words, `input` goes to its standard input, `environment` holds NAME=value
// words for the run; the input and standard error pass through files in `dir`.
inline Launch runCarcity(const std::string& executable, const TempDir& dir, const std::string& args, const std::string& input = "",
                         const std::string& environment = "") {
    std::ofstream(dir / "stdin.txt", std::ios::binary) << input;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " '" + executable + "' " + args + " < '" +
                                (dir / "stdin.txt").string() + "' 2> '" + (dir / "stderr.txt").string() + "'";
    Launch l = runShell(command);
    l.err = slurp(dir / "stderr.txt");
    return l;
}

} // namespace testsupport
