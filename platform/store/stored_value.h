#pragma once
// The in-memory form of the store: one typed value per key, plus the list of keys written
// since the last flush. Shared by the cache and the SQLite file behind it.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace store::detail {

// The numbers are the `kind` column on disk: never renumber them.
enum class ValueKind : uint8_t { Int = 0, Float = 1, String = 2 };

struct StoredValue {
    ValueKind kind = ValueKind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    bool holds(int32_t v) const { return kind == ValueKind::Int && intValue == v; }
    // Bitwise, so that NaN equals itself and -0.0 is not 0.0: a float reads back exactly as written.
    bool holds(float v) const {
        return kind == ValueKind::Float && std::bit_cast<uint32_t>(floatValue) == std::bit_cast<uint32_t>(v);
    }
    bool holds(std::string_view v) const { return kind == ValueKind::String && stringValue == v; }

    void assign(int32_t v) { kind = ValueKind::Int; intValue = v; releaseString(); }
    void assign(float v) { kind = ValueKind::Float; floatValue = v; releaseString(); }
    void assign(std::string_view v) { kind = ValueKind::String; stringValue.assign(v); }

private:
    void releaseString() { std::string().swap(stringValue); }
};

struct Slot {
    StoredValue value;
    bool pending = false; // written since the last successful flush
};

// Transparent hashing lets a read look up a std::string_view without building a std::string.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

using ValueMap = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;
// Map nodes never move, so pointers to them stay valid while other keys are added.
using PendingList = std::vector<ValueMap::value_type*>;

// A copy of one written key, owned by the writer thread once handed over.
struct PendingWrite {
    std::string key;
    StoredValue value;
};
// Stored in order, so a later write of a key replaces an earlier one in the same batch.
using WriteBatch = std::vector<PendingWrite>;
// Batches waiting for one transaction, in the order they were handed over.
using BatchQueue = std::vector<WriteBatch>;

} // namespace store::detail
