#pragma once
// Ref<T>: a script's reference to a scene object or component. It reads as null once the
// target has been removed, so a script never touches a dead object. Scene objects live and die
// on the game's thread only, so a reference that has not expired points at a live target for
// the whole call: reading one costs no atomic increment, which scripts do many times a frame.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

class NullReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.weak()), raw_(other.raw_) {}
    // From a raw pointer to an engine-owned object (objects and components are shared-owned).
    Ref(T* p) {
        if (p) ptr_ = std::static_pointer_cast<T>(p->sharedSelf());
        raw_ = p;
    }

    T* get() const { return ptr_.expired() || raw_->removed() ? nullptr : raw_; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    const std::weak_ptr<T>& weak() const { return ptr_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T& deref() const {
        T* p = get();
        if (!p) throw NullReference(std::string("null reference to ") + typeid(T).name());
        return *p;
    }
    template <class U> friend class Ref;
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr; // the target, read only while ptr_ has not expired
};

} // namespace engine
