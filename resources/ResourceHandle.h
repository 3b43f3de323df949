#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "resources/ResourceFactory.h"
#include "resources/ResourceManager.h"

// The factory a ResourceHandle<T> makes for its resource. By default T is built by
// DefaultFactory<T>, as T(stream, manager). A type built some other way specialises this
// trait next to its own declaration, so that every user of ResourceHandle<T> sees the
// specialisation:
//
//     template <>
//     struct ResourceFactoryOf<Model> {
//         using Type = ModelFromObjFactory;
//     };
//
// The factory type is constructed from the ResourceManager*.
template <class T>
struct ResourceFactoryOf {
    using Type = DefaultFactory<T>;
};

// One counted reference to the resource at a path. Copies add a reference, destruction
// releases it. A default-constructed handle references nothing and Get() returns null.
template <class T>
class ResourceHandle {
public:
    ResourceHandle() = default;

    // Requests the resource; returns at once.
    ResourceHandle(ResourceManager* manager, const std::string& name)
        : manager(manager),
          position(manager->Load(name,
                                 std::make_unique<typename ResourceFactoryOf<T>::Type>(manager))) {}

    ResourceHandle(const ResourceHandle& other)
        : manager(other.manager),
          position(other.position != nullptr ? manager->AddReference(other.position) : nullptr),
          created(other.created.load(std::memory_order_acquire)) {}

    ResourceHandle(ResourceHandle&& other) noexcept
        : manager(std::exchange(other.manager, nullptr)),
          position(std::exchange(other.position, nullptr)),
          created(other.created.exchange(nullptr, std::memory_order_acq_rel)) {}

    ResourceHandle& operator=(ResourceHandle other) noexcept {
        std::swap(manager, other.manager);
        std::swap(position, other.position);
        T* const mine = created.load(std::memory_order_acquire);
        created.store(other.created.exchange(mine, std::memory_order_acq_rel),
                      std::memory_order_release);
        return *this;
    }

    ~ResourceHandle() { Reset(); }

    void Reset() {
        if (position != nullptr) {
            manager->Release(position);
        }
        manager = nullptr;
        position = nullptr;
        created.store(nullptr, std::memory_order_release);
    }

    bool IsEmpty() const { return position == nullptr; }

    // The object exists or its creation failed; an empty handle is ready.
    bool IsReady() const { return position == nullptr || manager->IsReady(position); }

    // Waits until the resource is created; null if that failed or the handle is empty.
    T* Get() const {
        if (T* object = created.load(std::memory_order_acquire)) {
            return object;
        }
        if (position == nullptr) {
            return nullptr;
        }
        T* object = static_cast<T*>(manager->GetObject(position));
        created.store(object, std::memory_order_release);
        return object;
    }

    // The object if it is created, without waiting: null while it is being created, if that
    // failed, and for an empty handle. Once created it is as quick as Get.
    T* GetIfReady() const {
        if (T* object = created.load(std::memory_order_acquire)) {
            return object;
        }
        return position != nullptr && manager->IsReady(position) ? Get() : nullptr;
    }

    // Why the resource could not be created, once that is known (after Get, or once IsReady
    // holds); empty while it loads, after a success and for an empty handle.
    std::string Failure() const { return position == nullptr ? "" : manager->FailureOf(position); }

private:
    ResourceManager* manager = nullptr;
    ResourceManager::Position position = nullptr;
    // The object once created: it stays while this handle references it, so later calls need
    // not ask the manager (and take its lock) again. The explorer asks once per drawn instance.
    mutable std::atomic<T*> created = nullptr;
};
