#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/Allocator.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"

// A fresh folder for one test's files, removed with everything in it afterwards.
class ScratchDirectory {
public:
    explicit ScratchDirectory(
        const std::filesystem::path& root = std::filesystem::temp_directory_path()) {
        std::string pattern = (root / "tessary-resources-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch folder under " + root.string());
        }
        path = pattern;
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Writes `content` to `name` (folders created as needed) and returns the full path.
    std::string Write(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// The heap, with a count of the blocks it has handed out and not had back.
class CountingAllocator final : public ThreadSafeAllocator {
public:
    void* Allocate(std::size_t size) override {
        ++live;
        return std::malloc(size);
    }
    void Free(void* pointer) override {
        --live;
        std::free(pointer);
    }
    int Live() const { return live; }

private:
    std::atomic<int> live{0};
};

// Polls until `condition` holds, giving up after a generous while so that a broken test
// fails instead of hanging. Never used to measure anything.
inline bool WaitUntil(const std::function<bool()>& condition) {
    constexpr auto giveUpAfter = std::chrono::seconds(30);
    const auto end = std::chrono::steady_clock::now() + giveUpAfter;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The tests' resource type. A file holds either a number ("7"), a reference to another node
// plus an amount to add ("ref other.txt 10", the name resolved like any nested request),
// or anything else, which makes creation throw.
class Node {
public:
    Node(std::istream& in, ResourceManager* manager) {
        std::string word;
        in >> word;
        if (word == "ref") {
            std::string name;
            int add = 0;
            in >> name >> add;
            child = ResourceHandle<Node>(manager, name);
            const Node* part = child.Get();
            if (part == nullptr) {
                throw std::runtime_error("missing part " + name);
            }
            value = part->value + add;
        } else {
            std::size_t used = 0;
            try {
                value = std::stoi(word, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != word.size()) {
                throw std::runtime_error("not a number: '" + word + "'");
            }
        }
        ++created;
    }
    ~Node() {
        ++destroyed;
        std::lock_guard hold(destroyersLock);
        destroyers.insert(std::this_thread::get_id());
    }

    int value = 0;
    ResourceHandle<Node> child;

    static void ResetCounts() {
        created = 0;
        destroyed = 0;
        std::lock_guard hold(destroyersLock);
        destroyers.clear();
    }
    static bool DestroyedOn(std::thread::id thread) {
        std::lock_guard hold(destroyersLock);
        return destroyers.count(thread) != 0;
    }

    static inline std::atomic<int> created{0};
    static inline std::atomic<int> destroyed{0};

private:
    static inline std::mutex destroyersLock;
    static inline std::set<std::thread::id> destroyers;
};
