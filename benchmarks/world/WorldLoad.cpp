// world-load [largest]: writes world files of symbol chains (S0 -> S1, S1 -> S2, ...) of
// 25,000 productions, doubling up to `largest` (1,600,000), into a temporary folder, reads each
// back as the explorer does and prints the time taken, in all and per production: a loading
// that is linear in the productions shows the same time per production for every size.

#include "benchmarks/ThreadCpuTime.h"
#include "world/ToolWorldDefinition.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t SmallestWorld = 25000;
constexpr std::size_t DefaultLargest = 1600000;

void WriteChain(std::size_t productions, const std::filesystem::path& file) {
    ToolWorldDefinition world(nullptr);
    std::vector<ToolSymbol*> symbols;
    symbols.reserve(productions + 1);
    for (std::size_t i = 0; i <= productions; ++i) {
        symbols.push_back(world.AddSymbol("S" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < productions; ++i) {
        world.AddChild(world.CreateProduction(symbols[i], NoFade), symbols[i + 1]);
    }
    world.Save(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : DefaultLargest;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("world-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;
    try {
        std::cout << std::setw(12) << "productions" << std::setw(14) << "file bytes"
                  << std::setw(12) << "load s" << std::setw(20) << "us per production\n";
        for (std::size_t productions = SmallestWorld; productions <= largest; productions *= 2) {
            const std::filesystem::path file = folder / "chain.tsy";
            WriteChain(productions, file);
            const double start = ThreadCpuSeconds();
            const ToolWorldDefinition world(nullptr, file);
            const double seconds = ThreadCpuSeconds() - start;
            std::cout << std::setw(12) << world.Productions().size() << std::setw(14)
                      << std::filesystem::file_size(file) << std::setw(12) << std::fixed
                      << std::setprecision(3) << seconds << std::setw(19) << std::setprecision(2)
                      << seconds * 1e6 / static_cast<double>(productions) << "\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
