#pragma once
// Ref<T>: a script's reference to a scene object or component. It reads as null once the
// target has been removed, so a script never touches a dead object.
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
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}
    // From a raw pointer to an engine-owned object (objects and components are shared-owned).
    Ref(T* p) {
        if (p) ptr_ = std::static_pointer_cast<T>(p->sharedSelf());
    }

    T* get() const {
        if (auto s = ptr_.lock()) return s->removed() ? nullptr : s.get();
        return nullptr;
    }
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
    std::weak_ptr<T> ptr_;
};

} // namespace engine
