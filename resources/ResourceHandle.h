#pragma once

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
          position(other.position != nullptr ? manager->AddReference(other.position) : nullptr) {}

    ResourceHandle(ResourceHandle&& other) noexcept
        : manager(std::exchange(other.manager, nullptr)),
          position(std::exchange(other.position, nullptr)) {}

    ResourceHandle& operator=(ResourceHandle other) noexcept {
        std::swap(manager, other.manager);
        std::swap(position, other.position);
        return *this;
    }

    ~ResourceHandle() { Reset(); }

    void Reset() {
        if (position != nullptr) {
            manager->Release(position);
        }
        manager = nullptr;
        position = nullptr;
    }

    bool IsEmpty() const { return position == nullptr; }

    // The object exists or its creation failed; an empty handle is ready.
    bool IsReady() const { return position == nullptr || manager->IsReady(position); }

    // Waits until the resource is created; null if that failed or the handle is empty.
    T* Get() const {
        return position != nullptr ? static_cast<T*>(manager->GetObject(position)) : nullptr;
    }

private:
    ResourceManager* manager = nullptr;
    ResourceManager::Position position = nullptr;
};
