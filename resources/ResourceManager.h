#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "foundation/Allocator.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceFactory.h"

class ResourceCreator;
class Thread;

// Owns every resource object loaded from a file, keyed by path, shared through reference
// counts that ResourceHandles hold. Requests return at once; objects are created in the
// background and a holder that needs one waits for it. Objects nobody references stay alive
// and are found again by name until an allocation needs their memory; they are then evicted,
// least recently released first, and destroyed on the manager's destroy thread. The manager
// is also the allocator in which resource objects are placed, and each finished object is
// charged against the budget with all it holds (its factory's Footprint). Objects in use are
// never evicted: past the budget they stay, and one notice says so.
//
// Lock order: `lock`, then the destructions' mutex, then the creator's lock.
class ResourceManager final : public ThreadSafeAllocator {
public:
    struct ResourceEntry;
    // Identifies a resource for the handles that reference it; null is no resource.
    using Position = ResourceEntry*;

    ResourceManager(Allocator* parent, std::size_t budget, FileFetcher& fetcher);
    // Runs after every handle is gone: evicts and destroys every object, in rounds, since
    // destroying one object may release others it referenced.
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Registers one reference to the resource at `name` created by factories of this type;
    // `factory` is dropped if the resource is already known. Never waits for a file.
    Position Load(const std::string& name, std::unique_ptr<ResourceFactory> factory);
    Position AddReference(Position position);
    // The file at `name` has changed: the next Load of it, as any kind of resource, reads it
    // again (a remembered failure included). Holders of the old object keep it; it is destroyed
    // once the last of them releases it, since nobody can find it again.
    void Forget(const std::string& name);
    void Release(Position position);
    // The object exists or its creation failed.
    bool IsReady(Position position);
    // Waits until creation has finished; null if it failed.
    void* GetObject(Position position);
    // Why creation failed, once it has; empty while it runs and after a success.
    std::string FailureOf(Position position);
    // For a resource's constructor: the path of the resource the calling thread is creating,
    // as resolved; empty on a thread that creates none.
    std::string PathInCreation();

    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;

    std::size_t BytesInUse();

private:
    struct AllocationRecord;
    struct DestroyJob;
    struct Completion {
        ResourceEntry* entry;  // null ends the completion thread
        void* object;          // null when creation failed
        std::string failure;   // why, when it failed
    };
    using Allocations = std::map<void*, AllocationRecord>;
    // The lexically normal form of the resolved path, in which two names of one file are one
    // string; the factory's type keeps a file requested as two different kinds of resource
    // apart.
    using ResourceKey = std::pair<std::string, std::type_index>;
    using Resources = std::map<ResourceKey, std::unique_ptr<ResourceEntry>>;

    bool ExceedsBudget(std::size_t size) const;
    void ChargeFootprint(AllocationRecord& record, std::size_t footprint);
    void PutIntoReleaseOrder(void* object);
    void TakeOutOfReleaseOrder(void* object);
    void Unload(Allocations::iterator block);
    void EraseEntry(ResourceEntry* entry);
    void Unlist(ResourceEntry* entry);
    void DropUnreferenced(ResourceEntry* entry);
    void QueueCompletion(ResourceEntry* entry, void* object, const std::string& failure);
    void RunCompletions();
    void HandleCompletion(const Completion& completion);
    void RunDestructions();
    void WaitCompletionsDrained();
    void WaitDestructionsDrained();
    std::size_t EvictReleased();
    std::size_t CountReferenced();

    Allocator* parent;
    std::size_t budget;
    std::unique_ptr<ResourceCreator> creator;

    Mutex lock;  // guards everything below up to the completions, every entry and record
    Allocations allocations;
    std::size_t bytesInUse = 0;
    bool overBudgetNoticed = false;
    std::list<void*> releaseOrder;  // unreferenced objects, oldest release first
    Resources resources;
    std::size_t forgottenCount = 0;  // numbers the keys of forgotten entries apart

    Mutex completionsLock;
    std::deque<Completion> completions;  // the front stays listed while it is handled
    ConditionVariable completionAvailable;
    ConditionVariable completionsDrained;
    std::unique_ptr<Thread> completionThread;

    Mutex destructionsLock;
    std::list<std::unique_ptr<DestroyJob>> destructions;  // the same; null ends the thread
    ConditionVariable destroyAvailable;
    ConditionVariable destructionsDrained;
    std::unique_ptr<Thread> destroyThread;
};
