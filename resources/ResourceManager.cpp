#include "resources/ResourceManager.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <vector>

#include "foundation/Check.h"
#include "foundation/PotentialObject.h"
#include "foundation/Thread.h"
#include "resources/ResourceCreator.h"

struct ResourceManager::ResourceEntry {
    std::unique_ptr<ResourceFactory> factory;  // given up to the destroy job at eviction
    int references = 1;
    PotentialObject<ResourceCreator::CreationProcess> creation;
    bool failed = false;     // remembered: later Loads of the name do not retry
    std::string failure;     // why, once failed
    bool forgotten = false;  // no longer found by its name; dropped once unreferenced
    ConditionVariable ready;
    void* object = nullptr;
    // Set, after `object` or `failed`, once creation has finished, and never cleared while the
    // entry is referenced: IsReady reads it without the lock, which the frame thread would
    // otherwise take for every instance it draws while models load.
    std::atomic<bool> finished = false;
    Resources::iterator position;
};

namespace {

// No empty element inside the name, and no "." or "..": a name such as most requests carry,
// which normalising would return unchanged.
bool IsLexicallyNormal(const std::string& name) {
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string_view element(name.data() + start, end - start);
        if ((element.empty() && start != 0) || element == "." || element == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Taking a path apart into elements costs several allocations; a request that names its
// file plainly, as nearly all do, skips it.
std::string LexicallyNormal(const std::string& name) {
    return IsLexicallyNormal(name) ? name : std::filesystem::path(name).lexically_normal().string();
}

}  // namespace

struct ResourceManager::AllocationRecord {
    explicit AllocationRecord(std::size_t size) : size(size) {}

    std::size_t size;
    bool released = false;  // listed in releaseOrder at releasePosition
    std::list<void*>::iterator releasePosition;
    ResourceEntry* resource = nullptr;  // null until the block is a finished resource object
};

struct ResourceManager::DestroyJob {
    void* object;
    std::unique_ptr<ResourceFactory> factory;
};

ResourceManager::ResourceManager(Allocator* parent, std::size_t budget, FileFetcher& fetcher)
    : parent(parent), budget(budget), creator(std::make_unique<ResourceCreator>(&fetcher, this)) {
    completionThread = std::make_unique<Thread>("complete", [this] { RunCompletions(); });
    destroyThread = std::make_unique<Thread>("destroy", [this] { RunDestructions(); });
}

ResourceManager::~ResourceManager() {
    // Destroying an object may release handles it held, which releases further objects; each
    // round evicts what the previous one released. A round that evicts nothing while handles
    // remain means they were leaked, and waiting longer would never end.
    for (;;) {
        creator->WaitIdle();
        WaitCompletionsDrained();
        std::size_t referenced;
        std::size_t evicted;
        {
            ScopedLock hold(lock);
            referenced = CountReferenced();
            evicted = EvictReleased();
        }
        WaitDestructionsDrained();
        if (referenced == 0 || evicted == 0) {
            break;
        }
    }
    {
        ScopedLock hold(completionsLock);
        completions.push_back(Completion{nullptr, nullptr, {}});
        completionAvailable.NotifyAll();
    }
    completionThread->Join();
    {
        ScopedLock hold(destructionsLock);
        destructions.push_back(nullptr);
        destroyAvailable.NotifyAll();
    }
    destroyThread->Join();
    // Remaining entries are remembered failures (or leaked); their processes are finished.
    resources.clear();
    creator.reset();
}

ResourceManager::Position ResourceManager::Load(const std::string& name,
                                                std::unique_ptr<ResourceFactory> factory) {
    ScopedLock hold(lock);
    // Names are resolved before the look-up, so that two requests for one file (two OBJ
    // files of a folder naming one material library) share an entry.
    const std::string resolved = creator->ResolveName(name, std::this_thread::get_id());
    ResourceKey key(LexicallyNormal(resolved), std::type_index(typeid(*factory)));
    const auto found = resources.find(key);
    if (found != resources.end()) {
        ResourceEntry* entry = found->second.get();
        if (entry->references == 0 && entry->object != nullptr) {
            TakeOutOfReleaseOrder(entry->object);
        }
        ++entry->references;
        return entry;
    }
    auto owned = std::make_unique<ResourceEntry>();
    ResourceEntry* entry = owned.get();
    entry->factory = std::move(factory);
    entry->position = resources.emplace(std::move(key), std::move(owned)).first;
    entry->creation.Construct(
        creator.get(), resolved, entry->factory.get(),
        [this, entry](ResourceCreator::CreationProcess* process, void* object) {
            QueueCompletion(entry, object, process->Failure());
        });
    return entry;
}

ResourceManager::Position ResourceManager::AddReference(Position position) {
    ScopedLock hold(lock);
    ++position->references;
    return position;
}

void ResourceManager::Forget(const std::string& name) {
    ScopedLock hold(lock);
    const std::string normal =
        LexicallyNormal(creator->ResolveName(name, std::this_thread::get_id()));
    std::vector<ResourceEntry*> found;
    for (const auto& [key, entry] : resources) {
        if (key.first == normal && !entry->forgotten) {
            found.push_back(entry.get());
        }
    }
    for (ResourceEntry* entry : found) {
        Unlist(entry);
        DropUnreferenced(entry);
    }
}

void ResourceManager::Release(Position position) {
    ScopedLock hold(lock);
    // Released more often than referenced.
    TESSARY_CHECK(position->references > 0, position->references);
    if (--position->references > 0) {
        return;
    }
    // An entry still being created is put into the release order when it completes.
    if (position->forgotten) {
        DropUnreferenced(position);
    } else if (position->object != nullptr) {
        PutIntoReleaseOrder(position->object);
    }
}

std::string ResourceManager::PathInCreation() {
    return creator->NameInCreation(std::this_thread::get_id());
}

std::string ResourceManager::FailureOf(Position position) {
    ScopedLock hold(lock);
    return position->failure;
}

bool ResourceManager::IsReady(Position position) {
    return position->finished.load(std::memory_order_acquire);
}

void* ResourceManager::GetObject(Position position) {
    ScopedLock hold(lock);
    if (!position->failed && position->object == nullptr) {
        ResourceCreator::CreationProcess* process = &*position->creation;
        const std::thread::id thread = std::this_thread::get_id();
        creator->BeginWait(process, thread);
        while (!position->failed && position->object == nullptr) {
            position->ready.Wait(lock);
        }
        creator->EndWait(process, thread);
    }
    return position->failed ? nullptr : position->object;
}

void* ResourceManager::Allocate(std::size_t size) {
    ScopedLock hold(lock);
    // With nothing left to evict the allocation goes over budget: failing it would fail a
    // resource that the machine can still hold.
    while (ExceedsBudget(size) && !releaseOrder.empty()) {
        Unload(allocations.find(releaseOrder.front()));
    }
    void* object = parent->Allocate(size);
    if (object == nullptr) {
        throw std::bad_alloc();
    }
    allocations.emplace(object, AllocationRecord(size));
    bytesInUse += size;
    return object;
}

void ResourceManager::Free(void* pointer) {
    ScopedLock hold(lock);
    const auto block = allocations.find(pointer);
    // A block the manager did not allocate.
    TESSARY_CHECK(block != allocations.end(), pointer);
    Unload(block);
}

std::size_t ResourceManager::BytesInUse() {
    ScopedLock hold(lock);
    return bytesInUse;
}

void ResourceManager::ChargeFootprint(AllocationRecord& record, std::size_t footprint) {
    if (footprint <= record.size) {
        return;
    }
    bytesInUse += footprint - record.size;
    record.size = footprint;
    // Objects nobody holds make room; those in use stay, over the budget if need be, since
    // dropping one would leave a symbol without its model.
    while (ExceedsBudget(0) && !releaseOrder.empty()) {
        Unload(allocations.find(releaseOrder.front()));
    }
    if (ExceedsBudget(0) && !overBudgetNoticed) {
        overBudgetNoticed = true;
        std::cerr << "Notice: the models in use take " + std::to_string(bytesInUse) +
                         " bytes, more than the resource budget of " + std::to_string(budget) +
                         "; they stay loaded while they are used.\n"
                  << std::flush;
    }
}

bool ResourceManager::ExceedsBudget(std::size_t size) const {
    return bytesInUse > budget || size > budget - bytesInUse;
}

void ResourceManager::PutIntoReleaseOrder(void* object) {
    AllocationRecord& record = allocations.find(object)->second;
    record.releasePosition = releaseOrder.insert(releaseOrder.end(), object);
    record.released = true;
}

void ResourceManager::TakeOutOfReleaseOrder(void* object) {
    AllocationRecord& record = allocations.find(object)->second;
    releaseOrder.erase(record.releasePosition);
    record.released = false;
}

void ResourceManager::Unload(Allocations::iterator block) {
    void* object = block->first;
    AllocationRecord& record = block->second;
    bytesInUse -= record.size;
    if (record.resource == nullptr) {
        parent->Free(object);
    } else {
        // The memory goes back to the parent only after the destroy thread has run the
        // object's destructor.
        {
            ScopedLock hold(destructionsLock);
            destructions.push_back(std::make_unique<DestroyJob>(
                DestroyJob{object, std::move(record.resource->factory)}));
            destroyAvailable.NotifyAll();
        }
        if (record.released) {
            releaseOrder.erase(record.releasePosition);
        }
        EraseEntry(record.resource);
    }
    allocations.erase(block);
}

void ResourceManager::EraseEntry(ResourceEntry* entry) {
    resources.erase(entry->position);
}

// The entry stays in the map, where eviction and shutdown find it, under a key that no path
// has (paths hold no NUL character).
void ResourceManager::Unlist(ResourceEntry* entry) {
    auto node = resources.extract(entry->position);
    std::string unlisted(1, '\0');
    unlisted += std::to_string(++forgottenCount);
    node.key().first = std::move(unlisted);
    entry->position = resources.insert(std::move(node)).position;
    entry->forgotten = true;
}

// A forgotten entry nobody references can never be used again: its object is destroyed now
// rather than kept for a Load that will not come. One still being created is dropped when it
// completes.
void ResourceManager::DropUnreferenced(ResourceEntry* entry) {
    if (entry->references > 0) {
        return;
    }
    if (entry->object != nullptr) {
        Unload(allocations.find(entry->object));
    } else if (entry->failed) {
        EraseEntry(entry);
    }
}

void ResourceManager::QueueCompletion(ResourceEntry* entry, void* object,
                                      const std::string& failure) {
    ScopedLock hold(completionsLock);
    completions.push_back(Completion{entry, object, failure});
    completionAvailable.NotifyAll();
}

void ResourceManager::RunCompletions() {
    for (;;) {
        Completion completion;
        {
            ScopedLock hold(completionsLock);
            while (completions.empty()) {
                completionAvailable.Wait(completionsLock);
            }
            completion = completions.front();
            if (completion.entry == nullptr) {
                completions.pop_front();
                return;
            }
        }
        HandleCompletion(completion);
        ScopedLock hold(completionsLock);
        completions.pop_front();
        if (completions.empty()) {
            completionsDrained.NotifyAll();
        }
    }
}

void ResourceManager::HandleCompletion(const Completion& completion) {
    ScopedLock hold(lock);
    ResourceEntry* entry = completion.entry;
    if (completion.object != nullptr) {
        AllocationRecord& record = allocations.find(completion.object)->second;
        record.resource = entry;
        entry->object = completion.object;
        entry->finished.store(true, std::memory_order_release);
        ChargeFootprint(record, entry->factory->Footprint(completion.object));
        if (entry->references == 0 && entry->forgotten) {
            DropUnreferenced(entry);
            return;
        }
        if (entry->references == 0) {
            PutIntoReleaseOrder(entry->object);
        }
    } else {
        entry->failed = true;
        entry->failure = completion.failure;
        entry->finished.store(true, std::memory_order_release);
        if (entry->references == 0) {
            EraseEntry(entry);
            return;
        }
    }
    entry->ready.NotifyAll();
}

void ResourceManager::RunDestructions() {
    for (;;) {
        DestroyJob* job;
        {
            ScopedLock hold(destructionsLock);
            while (destructions.empty()) {
                destructionsDrained.NotifyAll();
                destroyAvailable.Wait(destructionsLock);
            }
            job = destructions.front().get();
            if (job == nullptr) {
                destructions.pop_front();
                return;
            }
        }
        // Without `lock`: a destructor may release the handles its object holds.
        job->factory->Destroy(job->object);
        {
            ScopedLock hold(lock);
            parent->Free(job->object);
        }
        ScopedLock hold(destructionsLock);
        destructions.pop_front();
        if (destructions.empty()) {
            destructionsDrained.NotifyAll();
        }
    }
}

void ResourceManager::WaitCompletionsDrained() {
    ScopedLock hold(completionsLock);
    while (!completions.empty()) {
        completionsDrained.Wait(completionsLock);
    }
}

void ResourceManager::WaitDestructionsDrained() {
    ScopedLock hold(destructionsLock);
    while (!destructions.empty()) {
        destructionsDrained.Wait(destructionsLock);
    }
}

std::size_t ResourceManager::EvictReleased() {
    std::size_t evicted = 0;
    while (!releaseOrder.empty()) {
        Unload(allocations.find(releaseOrder.front()));
        ++evicted;
    }
    return evicted;
}

std::size_t ResourceManager::CountReferenced() {
    std::size_t referenced = 0;
    for (const auto& [key, entry] : resources) {
        if (entry->references > 0) {
            ++referenced;
        }
    }
    return referenced;
}
