/*
 * Serves reads from memory and passes changes to the writer in batches. A write updates the map at
 * once and queues its entry; tick or flush later copies the queued entries into a batch for the
 * writer. When the writer asks for everything, the whole map goes instead, queue or no queue. A
 * slot's pending flag and its place in pending_ are set and cleared together, so a key is queued
 * at most once.
 */
#include "platform/store/cached_profile_store.h"

#include <algorithm>

namespace store::detail {

namespace {
// getString returns a reference, so its result for a missing key must outlive the call.
const std::string kEmptyString;
}

CachedProfileStore::CachedProfileStore(ValueMap values, std::unique_ptr<ProfileWriter> writer)
    : values_(std::move(values)), writer_(std::move(writer)) {}

CachedProfileStore::~CachedProfileStore() {
    // The writer goes last, after the final batches have been submitted to it.
    flush();
    // A file removed since the last write gets a whole profile at its path again.
    if (writer_ && (writer_->wantsEverything() || writer_->fileGone())) submitEverything();
    writer_.reset(); // stores what it was given before it stops
}

const StoredValue* CachedProfileStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second.value;
}

int32_t CachedProfileStore::getInt(std::string_view key) const {
    const StoredValue* v = find(key);
    // Kinds are not converted: a key stored as the float 2.5 reads as 0 here.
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

std::vector<ProfileStore::Entry> CachedProfileStore::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, slot] : values_) {
        const StoredValue& v = slot.value;
        if (v.kind == ValueKind::Int) out.push_back({key, v.intValue});
        else if (v.kind == ValueKind::Float) out.push_back({key, v.floatValue});
        else out.push_back({key, v.stringValue});
    }
    // The hash map has no useful order; sorting makes the list the same for the same values.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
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
    if (writer_ && !it->second.pending) {
        it->second.pending = true;
        // Keeps a pointer into the map, so entries must neither move as it grows nor be erased
        // while queued. The value is read at flush: setting 5 and then 7 sends one entry, holding
        // 7.
        pending_.push_back(&*it);
    }
}

void CachedProfileStore::submitEverything() {
    WriteBatch batch;
    batch.reserve(values_.size());
    for (auto& [key, slot] : values_) {
        batch.push_back({key, slot.value});
        slot.pending = false;
    }
    pending_.clear();
    writer_->submit(std::move(batch), true);
}

void CachedProfileStore::flush() {
    if (writer_ && writer_->wantsEverything()) return submitEverything();
    // Past this line a writer exists, since write() queues nothing without one.
    if (pending_.empty()) return;
    secondsPending_ = 0.0;
    WriteBatch batch;
    batch.reserve(pending_.size());
    for (ValueMap::value_type* entry : pending_) {
        batch.push_back({entry->first, entry->second.value});
        entry->second.pending = false;
    }
    pending_.clear();
    writer_->submit(std::move(batch));
}

void CachedProfileStore::flushAndWait() {
    flush();
    if (writer_) writer_->waitUntilStored();
}

std::vector<std::string> CachedProfileStore::takeNotices() { return writer_ ? writer_->takeNotices() : std::vector<std::string>{}; }

void CachedProfileStore::tick(double elapsedSeconds) {
    if (writer_ && writer_->wantsEverything()) return submitEverything();
    if (pending_.empty()) return;
    // Later writes do not restart the wait, so a key that changes every frame still gets flushed.
    if (elapsedSeconds > 0.0) secondsPending_ += elapsedSeconds;
    if (secondsPending_ >= kFlushIntervalSeconds) flush();
}

} // namespace store::detail
