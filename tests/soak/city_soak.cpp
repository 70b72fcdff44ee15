// An hour of game time in the city, driven at random, on a profile file: samples the process's
// resident memory and the profile's -wal file once a game minute and fails when memory grows
// more than 5% after the first minute. Prints the curve: minute, resident KiB, -wal KiB.
//   city_soak [--minutes N] [--seed N] [--wal-limit-kib N]
// With --wal-limit-kib it also fails when the -wal file ever holds more than N KiB.
#include "platform/driver/driver.h"
#include "app/runtime/game_session.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

long residentKiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long fileKiB(const std::filesystem::path& p) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    return ec ? 0 : long(size / 1024);
}

// Driving as a player might: throttle, brake and steering changing every few
// seconds, now and then a handbrake turn or the nitrous.
std::string minuteOfDriving(std::mt19937& random, double length) {
    std::uniform_real_distribution<double> steer(-1, 1), hold(1.5, 6);
    std::uniform_int_distribution<int> pick(0, 9);
    std::ostringstream script;
    for (double t = 0; t < length;) {
        const double seconds = std::min(hold(random), length - t);
        const int p = pick(random);
        script << "axis Vertical " << (p < 6 ? 1 : p < 8 ? 0.4 : -1) << "\naxis Horizontal " << steer(random) << "\n";
        script << "key space " << (p == 9 ? "down" : "up") << "\nkey \"left shift\" " << (p == 0 ? "down" : "up") << "\n";
        script << "wait " << seconds << "\n";
        t += seconds;
    }
    return script.str();
}

// Runs a driver script; the answers' text, or nothing after an error (said on stderr).
std::optional<std::string> run(engine::World& world, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    if (driver::runScript(world, in, out) == 0) return out.str();
    std::cerr << "city_soak: the driver stopped: " << out.str().substr(0, 2000) << std::endl;
    return std::nullopt;
}

// Into a city from the garage; the car's start position, as the driver prints it.
std::optional<std::string> enterCity(engine::World& world, int city) {
    const std::string name = "FreeCityMode" + std::to_string(city);
    auto answers = run(world, "call UIScripts OpenSceene " + name + "\nawait scene " + name + "\nframes 1\nget #Car0.position\n");
    if (!answers) return std::nullopt;
    return engine::Json::parse(*answers)["value"].dump();
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 60;
    unsigned seed = 1;
    long walLimit = 0; // KiB; 0: not checked
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--minutes") minutes = std::max(2, std::atoi(argv[i + 1]));
        else if (flag == "--seed") seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        else if (flag == "--wal-limit-kib") walLimit = std::atol(argv[i + 1]);
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "carcity-soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path dir = pattern;
    // Removed however the run ends.
    struct RemoveAtEnd {
        std::filesystem::path dir;
        ~RemoveAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } removeAtEnd{dir};
    int status = 0;
    {
        runtime::GameOptions options;
        options.profilePath = dir / "profile.db";
        options.seed = seed;
        runtime::GameSession session(options);
        engine::World& world = session.world();
        if (!run(world, "await scene Garage_Scene\nwait 1\n")) return 1;
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> heading(0, 359);
        std::optional<std::string> start;
        // A minute of driving in `city`, from its start point with a full tank, so the car drives
        // instead of resting against a wall; a new city is entered from the garage first.
        auto drive = [&](int city, double seconds) {
            // Once the parking task's time is up its screen covers the HUD, and its own garage
            // button leads home.
            const char* home = world.find("HomeButton") ? "click #HomeButton\n" : "click #GarageButton\n";
            if (city > 0 && (!run(world, std::string(home) + "await scene Garage_Scene\nwait 1\n") || !(start = enterCity(world, city))))
                return false;
            const std::string placed = "set #Car0:CarController.fuelTank 100\nset #Car0.position " + *start +
                                       "\nset #Car0.eulerAngles [0," + std::to_string(heading(random)) + ",0]\ncall Rigidbody setVelocity [0,0,0]\n";
            return bool(run(world, placed + minuteOfDriving(random, seconds)));
        };
        std::vector<long> resident;
        std::printf("minute resident_KiB wal_KiB\n");
        for (int m = 1; m <= minutes && status == 0; ++m) {
            bool driven = true;
            if (m == 1) {
                // The first minute visits every city once: what is made on a first visit is made then.
                if (!(start = enterCity(world, 2))) return 1;
                driven = drive(0, 20) && drive(3, 20) && drive(1, 20);
            } else {
                // Every ten minutes home and into the next city.
                driven = drive(m % 10 == 0 ? 1 + m / 10 % 3 : 0, 60);
            }
            if (!driven) status = 1;
            resident.push_back(residentKiB());
            const long wal = fileKiB(dir / "profile.db-wal");
            std::printf("%d %ld %ld\n", m, resident.back(), wal);
            if (walLimit > 0 && wal > walLimit) {
                std::fprintf(stderr, "city_soak: the profile's -wal file holds %ld KiB, more than %ld\n", wal, walLimit);
                status = 1;
            }
            std::fflush(stdout);
        }
        if (status == 0) {
            const long first = resident.front(), peak = *std::max_element(resident.begin(), resident.end());
            const double growth = double(peak - first) / double(first);
            std::printf("growth after the first minute: %.2f%% (peak %ld KiB, minute 1 %ld KiB)\n", growth * 100, peak, first);
            if (growth > 0.05) {
                std::fprintf(stderr, "city_soak: resident memory grew %.2f%%, more than 5%%\n", growth * 100);
                status = 1;
            }
        }
        session.shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
