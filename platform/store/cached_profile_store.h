#pragma once
// The one ProfileStore implementation: values live in a hash map; with a writer behind it,
// written keys are remembered and handed to it, copied, at each flush.
#include "platform/store/profile_store.h"
#include "platform/store/profile_writer.h"
#include "platform/store/stored_value.h"

#include <memory>

namespace store::detail {

class CachedProfileStore final : public ProfileStore {
public:
    // Without a writer the store is memory only: nothing is pending and flush does nothing.
    CachedProfileStore(ValueMap values, std::unique_ptr<ProfileWriter> writer);
    ~CachedProfileStore() override;

    int32_t getInt(std::string_view key) const override;
    float getFloat(std::string_view key) const override;
    const std::string& getString(std::string_view key) const override;

    void setInt(std::string_view key, int32_t value) override { write(key, value); }
    void setFloat(std::string_view key, float value) override { write(key, value); }
    void setString(std::string_view key, std::string_view value) override { write(key, value); }

    void flush() override;
    void flushAndWait() override;
    void tick(double elapsedSeconds) override;
    std::vector<std::string> takeNotices() override;
    std::vector<Entry> entries() const override;
    bool dirty() const override { return !pending_.empty() || (writer_ && writer_->busy()); }

private:
    const StoredValue* find(std::string_view key) const;
    void submitEverything();
    template <class T>
    void write(std::string_view key, T value);

    ValueMap values_;
    std::unique_ptr<ProfileWriter> writer_;
    PendingList pending_;
    double secondsPending_ = 0.0;
};

} // namespace store::detail
