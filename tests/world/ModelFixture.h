#pragma once

#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
