#pragma once
// Generated content is the same for the same name in every World, so a process makes each piece
// once and every World shares it. The cache holds the recently asked-for pieces up to a number of
// bytes, dropping the least recently asked-for first; a piece dropped from it lives on for as
// long as a World's objects use it, and is found again while it does.
#include "platform/engine/asset.h"

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace engine::content {

class ContentCache {
public:
    static constexpr size_t kDefaultByteLimit = size_t(128) << 20;

    // The process's cache, shared by its Worlds (and safe to use from several threads).
    static ContentCache& process();

    explicit ContentCache(size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}
    ContentCache(const ContentCache&) = delete;
    ContentCache& operator=(const ContentCache&) = delete;

    using Maker = std::function<std::shared_ptr<Asset>()>;
    // The piece of that kind and name, made by `make` (null: none) when nobody has it.
    std::shared_ptr<Asset> get(std::type_index kind, const std::string& name, const Maker& make);
    template <class A>
    std::shared_ptr<A> get(const std::string& name, const std::function<std::shared_ptr<A>()>& make) {
        return std::static_pointer_cast<A>(get(typeid(A), name, [&]() -> std::shared_ptr<Asset> { return make(); }));
    }

    size_t bytes() const;
    size_t byteLimit() const;
    void setByteLimit(size_t limit);
    size_t made() const; // pieces made so far, for tests of reuse

private:
    struct Key {
        std::type_index kind;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<std::string>()(k.name) ^ k.kind.hash_code(); }
    };
    struct Entry {
        Key key;
        std::shared_ptr<Asset> asset;
        size_t bytes;
    };
    void keep(const Key& key, std::shared_ptr<Asset> asset); // under the lock
    void trim();                                              // under the lock

    mutable std::mutex mutex_;
    size_t byteLimit_;
    size_t bytes_ = 0;
    size_t made_ = 0;
    std::list<Entry> recent_; // most recently asked-for first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> held_;
    std::unordered_map<Key, std::weak_ptr<Asset>, KeyHash> alive_; // also the ones trimmed away
};

// Heap bytes an asset keeps alive: pixels, vertices, samples, and a sprite's texture.
size_t assetBytes(const Asset& asset);

} // namespace engine::content
