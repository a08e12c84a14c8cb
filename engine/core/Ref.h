#pragma once
// A reference to a scene object or component that tests false once its target is destroyed.
//
// The target's data stays allocated while a Ref holds it, so its fields stay readable and
// writable after destruction; only engine services on it raise MissingReference. Using an
// empty Ref in any way raises MissingReference.
#include <memory>
#include <type_traits>

#include "engine/core/MissingReference.h"
#include "engine/core/Object.h"

namespace engine {

[[noreturn]] void ThrowEmptyReference(const char* typeName);

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a live object owned by the World (every engine Object is).
    Ref(T* target) {
        if (target)
            ptr = std::static_pointer_cast<T>(std::const_pointer_cast<std::remove_const_t<Object>>(
                static_cast<const Object*>(target)->shared_from_this()));
    }
    Ref(T& target) : Ref(&target) {}
    explicit Ref(std::shared_ptr<T> target) : ptr(std::move(target)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr(other.Shared()) {}

    // False when empty or when the target has been destroyed.
    explicit operator bool() const { return ptr && !ptr->IsDestroyed(); }
    bool IsEmpty() const { return !ptr; }
    bool IsAlive() const { return static_cast<bool>(*this); }

    // The target's data, destroyed or not; raises when empty.
    T& operator*() const { return Data(); }
    T* operator->() const { return &Data(); }
    T& Data() const {
        if (!ptr) ThrowEmptyReference(typeid(T).name());
        return *ptr;
    }
    // The target, or null when empty (destroyed targets are still returned).
    T* Get() const { return ptr.get(); }
    const std::shared_ptr<T>& Shared() const { return ptr; }

    // A Ref to the same target as a derived or other component type; empty if it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(std::dynamic_pointer_cast<U>(ptr));
    }

    void Reset() { ptr.reset(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.ptr == b.ptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.ptr.get() == b; }

private:
    std::shared_ptr<T> ptr;
};

}  // namespace engine
