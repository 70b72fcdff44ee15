#include "platform/store/cached_profile_store.h"

#include <cstdio>

namespace store::detail {

namespace {
const std::string kEmptyString;
}

CachedProfileStore::CachedProfileStore(ValueMap values, std::unique_ptr<ProfileDatabase> database)
    : values_(std::move(values)), database_(std::move(database)) {}

CachedProfileStore::~CachedProfileStore() { flush(); }

const StoredValue* CachedProfileStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second.value;
}

int32_t CachedProfileStore::getInt(std::string_view key) const {
    const StoredValue* v = find(key);
    return v && v->kind == ValueKind::Int ? v->intValue : 0;
}

float CachedProfileStore::getFloat(std::string_view key) const {
    const StoredValue* v = find(key);
    return v && v->kind == ValueKind::Float ? v->floatValue : 0.0f;
}

const std::string& CachedProfileStore::getString(std::string_view key) const {
    const StoredValue* v = find(key);
    return v && v->kind == ValueKind::String ? v->stringValue : kEmptyString;
}

template <class T>
void CachedProfileStore::write(std::string_view key, T value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), Slot{}).first;
    } else if (it->second.value.holds(value)) {
        // The fuel gauge and the money floor rewrite unchanged values; they cost no disk write.
        return;
    }
    it->second.value.assign(value);
    if (database_ && !it->second.pending) {
        it->second.pending = true;
        pending_.push_back(&*it);
    }
}

void CachedProfileStore::flush() {
    if (pending_.empty()) return;
    secondsPending_ = 0.0; // a failed flush waits a whole interval before trying again
    std::string error;
    if (!database_->write(pending_, error)) {
        // The game checks no errors; keep the keys pending so nothing is lost, and say it once.
        if (!failureReported_) std::fprintf(stderr, "carcity: could not save the profile, will retry: %s\n", error.c_str());
        failureReported_ = true;
        return;
    }
    for (ValueMap::value_type* entry : pending_) entry->second.pending = false;
    pending_.clear();
    failureReported_ = false;
}

void CachedProfileStore::tick(double elapsedSeconds) {
    if (pending_.empty()) return;
    if (elapsedSeconds > 0.0) secondsPending_ += elapsedSeconds;
    if (secondsPending_ >= kFlushIntervalSeconds) flush();
}

} // namespace store::detail
