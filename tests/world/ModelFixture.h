#pragma once

#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

// Resource services whose fetcher holds every file back until Release: the fetcher's whole
// budget is taken by another file's buffer, so a model requested meanwhile waits for its
// bytes however long a test takes, with no race to win.
class FetcherHeldBack {
public:
    // The explorer's, so that the models of a world fit once they are let through.
    static constexpr std::int64_t Budget = 10000000;

    // `blocker` names a scratch file this may fill.
    explicit FetcherHeldBack(const std::filesystem::path& blocker) {
        std::ofstream(blocker, std::ios::binary) << std::string(Budget, 'x');
        std::promise<void> read;
        held = std::make_unique<FileFetcher::FileLoad>(
            &fetcher, blocker.string(), [&read](FileFetcher::FileLoad*) { read.set_value(); });
        holding =
            read.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready &&
            !held->HasFailed();
    }
    FetcherHeldBack(const FetcherHeldBack&) = delete;
    FetcherHeldBack& operator=(const FetcherHeldBack&) = delete;

    // Whether the budget is taken: the files requested now wait.
    bool Holding() const { return holding; }
    ResourceManager* Resources() { return &resources; }
    // The files requested are read from now on.
    void Release() { held.reset(); }

private:
    FileFetcher fetcher{Budget};
    std::unique_ptr<FileFetcher::FileLoad> held;
    bool holding = false;
    ResourceManager resources{&StandardAllocator::Instance(), 100000000, fetcher};
};

// A scratch folder for a test's files and the resource services that load models from it.
class ModelFixture : public testing::Test {
protected:
    static constexpr std::int64_t FetcherBudget = 10000000;
    static constexpr std::size_t ManagerBudget = 100000000;

    // Writes `content` to `name` under the scratch folder and returns the full path.
    std::string Write(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = directory / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    // One object, one triangle per material given.
    static std::string TriangleModel(int materials) {
        std::string obj = "mtllib colours.mtl\no model\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 0; i < materials; ++i) {
            obj += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
        }
        return obj;
    }

    // The library TriangleModel names, for models in `folder`.
    void WriteColours(const std::string& folder = "") const {
        Write(folder + "colours.mtl", "newmtl m0\nKd 1 0 0\nnewmtl m1\nKd 0 1 0\n");
    }

    ScratchFolder scratch{"tessary-world"};
    const std::filesystem::path& directory = scratch.Path();
    FileFetcher fetcher{FetcherBudget};
    ResourceManager resources{&StandardAllocator::Instance(), ManagerBudget, fetcher};
};
