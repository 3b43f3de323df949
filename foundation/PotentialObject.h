#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Room for one T inside the holder, built and destroyed on request. Members that are created
// later than their owner, or may be absent, live in one of these; it never allocates.
template <class T>
class PotentialObject {
public:
    PotentialObject() = default;
    PotentialObject(const PotentialObject& other) { *this = other; }
    virtual ~PotentialObject() { Destroy(); }

    PotentialObject& operator=(const PotentialObject& other) {
        if (this == &other) {
            return *this;
        }
        Destroy();
        if (other.constructed) {
            new (storage) T(*other);
            constructed = true;
        }
        return *this;
    }

    // Callers Destroy() first when replacing; a throwing constructor leaves the holder empty.
    template <class... Args>
    T& Construct(Args&&... args) {
        T* object = new (storage) T(std::forward<Args>(args)...);
        constructed = true;
        return *object;
    }

    void Destroy() {
        if (constructed) {
            constructed = false;
            Get()->~T();
        }
    }

    bool IsConstructed() const { return constructed; }

    T& operator*() { return *Get(); }
    const T& operator*() const { return *Get(); }
    T* operator->() { return Get(); }
    const T* operator->() const { return Get(); }

private:
    T* Get() { return std::launder(reinterpret_cast<T*>(storage)); }
    const T* Get() const { return std::launder(reinterpret_cast<const T*>(storage)); }

    alignas(alignof(T) < 8 ? 8 : alignof(T)) std::byte storage[sizeof(T)];
    bool constructed = false;
};
