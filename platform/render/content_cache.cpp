/*
 * Looks a piece up in two maps: held_, whose entries own it through recent_, and alive_, which
 * only watches it. A miss runs the maker with the mutex released, then locks again to store the
 * result. keep() and trim() expect the caller to hold that mutex, which is not recursive, so
 * neither may call a method that locks.
 */
#include "platform/render/content_cache.h"

#include "platform/render/sprite_set.h"

namespace engine::content {

ContentCache& ContentCache::process() {
    static ContentCache cache;
    return cache;
}

std::shared_ptr<Asset> ContentCache::get(std::type_index kind, const std::string& name, const Maker& make) {
    Key key{kind, name};
    {
        std::lock_guard lock(mutex_);
        if (auto it = held_.find(key); it != held_.end()) {
            // Splicing moves the list node without invalidating iterators, so the one stored in
            // held_ stays right.
            recent_.splice(recent_.begin(), recent_, it->second);
            return it->second->asset;
        }
        if (auto it = alive_.find(key); it != alive_.end()) {
            if (auto asset = it->second.lock()) {
                keep(key, asset);
                return asset;
            }
            alive_.erase(it);
        }
    }
    // Made outside the lock: a sprite's maker asks this cache for its texture.
    std::shared_ptr<Asset> made = make();
    if (!made) return nullptr;
    std::lock_guard lock(mutex_);
    // The first result stored wins and this thread's copy is dropped, so both callers share one
    // object.
    if (auto it = held_.find(key); it != held_.end()) return it->second->asset; // another thread was quicker
    ++made_;
    alive_[key] = made;
    keep(key, made);
    return made;
}

// The key must not be in held_ yet: a second entry would leave the first in recent_ with its bytes
// still counted.
void ContentCache::keep(const Key& key, std::shared_ptr<Asset> asset) {
    // Measured before the move empties the pointer, and stored so that trim() subtracts exactly
    // what was added.
    const size_t size = assetBytes(*asset);
    recent_.push_front(Entry{key, std::move(asset), size});
    held_[key] = recent_.begin();
    bytes_ += size;
    trim();
}

void ContentCache::trim() {
    // The newest piece stays even when it alone is over the limit: it is in use right now.
    while (bytes_ > byteLimit_ && recent_.size() > 1) {
        Entry& oldest = recent_.back();
        bytes_ -= oldest.bytes;
        // The key lives inside the list node, so the map entry goes before the node does.
        held_.erase(oldest.key);
        recent_.pop_back();
    }
    // Dead watchers are swept only in bulk: with 10 pieces held, the sweep waits until alive_ has
    // more than 84 entries.
    if (alive_.size() > 2 * held_.size() + 64) std::erase_if(alive_, [](const auto& kv) { return kv.second.expired(); });
}

size_t ContentCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t ContentCache::byteLimit() const {
    std::lock_guard lock(mutex_);
    return byteLimit_;
}

void ContentCache::setByteLimit(size_t limit) {
    std::lock_guard lock(mutex_);
    byteLimit_ = limit;
    trim();
}

size_t ContentCache::made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

// A texture counts in full for each sprite that refers to it.
size_t assetBytes(const Asset& asset) {
    size_t bytes = sizeof(Asset) + asset.name().capacity();
    if (auto* t = dynamic_cast<const Texture*>(&asset)) bytes += t->rgba.capacity();
    else if (auto* s = dynamic_cast<const Sprite*>(&asset)) bytes += s->texture ? assetBytes(*s->texture) : 0;
    else if (auto* set = dynamic_cast<const SpriteSet*>(&asset)) {
        for (const auto& sprite : set->sprites)
            if (sprite) bytes += assetBytes(*sprite);
    } else if (auto* m = dynamic_cast<const Mesh*>(&asset)) {
        bytes += m->positions.capacity() * sizeof(Vec3) + m->normals.capacity() * sizeof(Vec3) +
                 m->uvs.capacity() * sizeof(Vec2) + m->indices.capacity() * sizeof(uint32_t);
    } else if (auto* a = dynamic_cast<const AudioClip*>(&asset)) {
        bytes += a->samples.capacity() * sizeof(float);
    }
    return bytes;
}

} // namespace engine::content
