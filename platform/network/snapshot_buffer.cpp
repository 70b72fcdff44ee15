/*
 * Keeps timed poses in arrival order and computes the pose to show by blending the two around a
 * slightly delayed time, or by extending the last step when that time is past the newest pose.
 */
#include "platform/network/snapshot_buffer.h"

#include <algorithm>

namespace network {

void SnapshotBuffer::add(double time, const Pose& pose) {
    // Times never decrease, which the search in sample() relies on.
    if (!snapshots_.empty() && time < snapshots_.back().time) time = snapshots_.back().time;
    snapshots_.push_back({time, pose});
    // A second of history is more than interpolation ever looks back.
    while (snapshots_.size() > 2 && snapshots_[1].time < time - 1.0) snapshots_.pop_front();
}

std::optional<Pose> SnapshotBuffer::sample(double now) const {
    if (snapshots_.empty()) return std::nullopt;
    const double shown = now - delay;
    if (snapshots_.size() == 1 || shown <= snapshots_.front().time) return snapshots_.front().pose;
    for (size_t i = 1; i < snapshots_.size(); ++i) {
        const Snapshot& a = snapshots_[i - 1];
        const Snapshot& b = snapshots_[i];
        if (shown <= b.time) {
            const double span = b.time - a.time;
            // With poses at 1.00 and 1.05 and a shown time of 1.02, t is 0.4.
            const float t = span > 0 ? float((shown - a.time) / span) : 1.f;
            return Pose{glm::mix(a.pose.position, b.pose.position, t), glm::slerp(a.pose.rotation, b.pose.rotation, t)};
        }
    }
    // Past the newest update: carry the last motion on, briefly.
    const Snapshot& a = snapshots_[snapshots_.size() - 2];
    const Snapshot& b = snapshots_.back();
    const double span = b.time - a.time;
    // Two poses with the same time give no speed to extend.
    if (span <= 0) return b.pose;
    const double ahead = std::min(shown - b.time, maxExtrapolation);
    // In steps of the last interval: 0.10 s ahead with a span of 0.05 gives 2, so the last move
    // and turn are applied twice more.
    const float t = float(ahead / span);
    const glm::vec3 velocityStep = b.pose.position - a.pose.position;
    const glm::quat turn = b.pose.rotation * glm::inverse(a.pose.rotation);
    const glm::quat carried = glm::slerp(glm::quat(1, 0, 0, 0), turn, t) * b.pose.rotation;
    return Pose{b.pose.position + velocityStep * t, glm::normalize(carried)};
}

} // namespace network
