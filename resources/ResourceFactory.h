#pragma once

#include <cstddef>
#include <istream>
#include <new>

class ResourceManager;

// Knows how to build one kind of resource object from a file's bytes in memory the caller
// provides, and how to destroy it again in place. The memory itself is the caller's.
class ResourceFactory {
public:
    virtual ~ResourceFactory() = default;

    // Builds the object in `memory`, which holds ObjectSize() bytes. May throw a standard
    // exception for bad content; the memory then holds no object.
    virtual void Create(void* memory, std::istream& in) = 0;
    // Runs the object's destructor without freeing `memory`.
    virtual void Destroy(void* memory) = 0;
    virtual std::size_t ObjectSize() const = 0;
    // Bytes the built object in `memory` holds, itself and what it owns: what the manager's
    // budget is charged for it.
    virtual std::size_t Footprint(const void*) const { return ObjectSize(); }
};

template <class T>
class TypedResourceFactory : public ResourceFactory {
public:
    // The manager's memory comes from the heap, aligned for any fundamental type only.
    static_assert(alignof(T) <= alignof(std::max_align_t), "resource objects need heap alignment");

    void Destroy(void* memory) override { static_cast<T*>(memory)->~T(); }
    std::size_t ObjectSize() const override { return sizeof(T); }
};

// Constructs T(in, manager), so that a resource may request further resources from the
// manager while it is being built.
template <class T>
class DefaultFactory : public TypedResourceFactory<T> {
public:
    explicit DefaultFactory(ResourceManager* manager) : manager(manager) {}

    void Create(void* memory, std::istream& in) override { new (memory) T(in, manager); }

private:
    ResourceManager* manager;
};
