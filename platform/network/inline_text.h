#pragma once
// A string of the size of std::string that holds up to 31 bytes in place (std::string: 15).
// The server keeps one for every networked object's template path, and those are mostly 16 to
// 31 bytes long: in a std::string each would take a heap block of its own.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace network {

class InlineText {
public:
    static constexpr size_t kInline = 31;

    InlineText() { bytes_[kInline] = 0; }
    explicit InlineText(std::string_view text) { assign(text); }
    InlineText(const InlineText& other) { assign(other.view()); }
    InlineText(InlineText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kInline] = 0; // the block, if any, is this one's now
    }
    InlineText& operator=(const InlineText& other) {
        if (this != &other) *this = InlineText(other);
        return *this;
    }
    InlineText& operator=(InlineText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kInline] = 0;
        }
        return *this;
    }
    ~InlineText() { release(); }

    std::string_view view() const {
        if (!onHeap()) return {reinterpret_cast<const char*>(bytes_), bytes_[kInline]};
        return {heapData(), heapSize()};
    }
    std::string str() const { return std::string(view()); }
    size_t size() const { return view().size(); }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    static constexpr uint8_t kHeap = 0xFF; // the last byte: the size when in place, or this

    bool onHeap() const { return bytes_[kInline] == kHeap; }
    char* heapData() const {
        char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    size_t heapSize() const {
        size_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    void assign(std::string_view text) {
        if (text.size() <= kInline) {
            if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
            bytes_[kInline] = uint8_t(text.size());
            return;
        }
        char* p = new char[text.size()];
        std::memcpy(p, text.data(), text.size());
        const size_t n = text.size();
        std::memcpy(bytes_, &p, sizeof p);
        std::memcpy(bytes_ + sizeof p, &n, sizeof n);
        bytes_[kInline] = kHeap;
    }
    void release() {
        if (onHeap()) delete[] heapData();
        bytes_[kInline] = 0;
    }

    alignas(8) uint8_t bytes_[kInline + 1];
};

static_assert(sizeof(InlineText) == sizeof(std::string));

} // namespace network
