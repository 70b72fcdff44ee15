#pragma once
// Handling times in 10-microsecond buckets up to 100 ms, for p50 and p99 without keeping samples.
#include <array>
#include <chrono>
#include <cstdint>

namespace network {

class LatencyHistogram {
public:
    void add(std::chrono::nanoseconds d) {
        const auto bucket = uint64_t(d.count() / 10'000);
        sumNanos_ += uint64_t(d.count());
        ++buckets_[bucket < kBuckets ? bucket : kBuckets - 1];
        ++count_;
    }
    // Microseconds under which `fraction` of the samples fall (upper edge of the bucket).
    double quantileMicros(double fraction) const {
        if (count_ == 0) return 0;
        const uint64_t want = uint64_t(fraction * double(count_ - 1)) + 1;
        uint64_t seen = 0;
        for (size_t i = 0; i < kBuckets; ++i)
            if ((seen += buckets_[i]) >= want) return double(i + 1) * 10.0;
        return double(kBuckets) * 10.0;
    }
    uint64_t count() const { return count_; }
    double sumSeconds() const { return double(sumNanos_) * 1e-9; }
    // Samples of at most `micros` (a multiple of 10 µs counts exactly).
    uint64_t countAtMost(double micros) const {
        uint64_t n = 0;
        for (size_t i = 0; i < kBuckets && double(i + 1) * 10.0 <= micros + 1e-9; ++i) n += buckets_[i];
        return n;
    }
    void merge(const LatencyHistogram& other) {
        for (size_t i = 0; i < kBuckets; ++i) buckets_[i] += other.buckets_[i];
        count_ += other.count_;
        sumNanos_ += other.sumNanos_;
    }
    void clear() { buckets_.fill(0); count_ = 0; sumNanos_ = 0; }

private:
    static constexpr size_t kBuckets = 10'000;
    std::array<uint32_t, kBuckets> buckets_{};
    uint64_t count_ = 0, sumNanos_ = 0;
};

} // namespace network
