#pragma once
// Smooth motion of a remote copy: received poses are shown a little in the past, interpolated
// between the two around the shown time; when updates stop coming, the last motion is carried
// on for a short while and then held.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <deque>
#include <optional>

namespace network {

struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

class SnapshotBuffer {
public:
    // Seconds behind the newest update that poses are shown: two updates at 20 a second.
    double delay = 0.1;
    // Longest a pose is carried on past the newest update.
    double maxExtrapolation = 0.25;

    // `time` is when the update arrived, on the receiver's clock.
    void add(double time, const Pose& pose);
    // The pose to show at `now`; nothing before the first update.
    std::optional<Pose> sample(double now) const;
    size_t size() const { return snapshots_.size(); }

private:
    struct Snapshot {
        double time;
        Pose pose;
    };
    std::deque<Snapshot> snapshots_;
};

} // namespace network
