// Loads a set of files through the resource manager and, in the same run, reads the same
// files with plain sequential reads, then prints the throughputs and their ratios. Both ways
// are timed twice: from the page cache, as when a world is opened again or a model reloaded,
// and with the files evicted from it first, as on the first opening. Each round starts a
// fresh manager, so nothing is found again in its cache; the fetcher lives for the whole run,
// as it does in the programs. Rounds of the four kinds alternate, which way goes first changes
// from round to round, and the best of each kind is kept, which filters out most of the noise
// of a shared machine.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <unistd.h>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"

namespace {

constexpr int smallFileCount = 2000;
constexpr std::size_t smallFileSize = 3000;
constexpr int largeFileCount = 4;
constexpr std::size_t largeFileSize = 6 * 1024 * 1024;
constexpr int rounds = 10;  // an even count: each way goes first equally often
constexpr std::int64_t fetcherBudget = 20000000;  // the editor's
constexpr std::size_t managerBudget = 100000000;
constexpr std::size_t chunkSize = 64 * 1024;

using Clock = std::chrono::steady_clock;

// Consumes a stream the way a parser would touch every byte: a checksum over all of it.
std::uint64_t Checksum(std::istream& in) {
    std::vector<char> chunk(chunkSize);
    std::uint64_t sum = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            sum = sum * 31 + static_cast<unsigned char>(chunk[i]);
        }
    }
    return sum;
}

// The benchmark's resource: the checksum of its file.
struct Blob {
    Blob(std::istream& in, ResourceManager*) : checksum(Checksum(in)) {}
    std::uint64_t checksum;
};

struct FileSet {
    std::string label;
    std::vector<std::string> paths;
    std::uint64_t bytes = 0;
};

// Text like an OBJ file's, varied so that no two files are alike.
std::string Content(std::size_t size, int seed) {
    std::string text;
    text.reserve(size + 64);
    for (int line = 0; text.size() < size; ++line) {
        text += "v " + std::to_string(seed) + "." + std::to_string(line) + " 0.5 -1.25\n";
    }
    text.resize(size);
    return text;
}

void EvictFromPageCache(const FileSet& set) {
    for (const std::string& path : set.paths) {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            fdatasync(file);  // only clean pages can be dropped
            posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
            close(file);
        }
    }
}

FileSet WriteFiles(const std::filesystem::path& folder, const std::string& label, int count,
                   std::size_t size) {
    FileSet set{label, {}, 0};
    std::filesystem::create_directories(folder / label);
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path path = folder / label / (std::to_string(i) + ".obj");
        std::ofstream(path, std::ios::binary) << Content(size, i);
        set.paths.push_back(path.string());
        set.bytes += size;
    }
    return set;
}

std::uint64_t LoadThroughManager(const FileSet& set, FileFetcher& fetcher) {
    ResourceManager manager(&StandardAllocator::Instance(), managerBudget, fetcher);
    std::vector<ResourceHandle<Blob>> handles;
    handles.reserve(set.paths.size());
    for (const std::string& path : set.paths) {
        handles.emplace_back(&manager, path);
    }
    std::uint64_t total = 0;
    for (const ResourceHandle<Blob>& handle : handles) {
        const Blob* blob = handle.Get();
        if (blob == nullptr) {
            throw std::runtime_error("a benchmark file failed to load");
        }
        total += blob->checksum;
    }
    return total;
}

std::uint64_t ReadPlainly(const FileSet& set) {
    std::uint64_t total = 0;
    for (const std::string& path : set.paths) {
        std::ifstream in(path, std::ios::binary);
        total += Checksum(in);
    }
    return total;
}

struct Timings {
    double managerCached = 1e30;
    double managerUncached = 1e30;
    double plainCached = 1e30;
    double plainUncached = 1e30;
};

template <class Run>
double Seconds(Run run, std::uint64_t expected) {
    const auto start = Clock::now();
    if (run() != expected) {
        throw std::runtime_error("checksums differ between the two ways of reading");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One way of reading: its timing function and where its best times go.
struct Way {
    std::function<std::uint64_t()> run;
    double* bestUncached;
    double* bestCached;
};

Timings BestOfRounds(const FileSet& set, FileFetcher& fetcher) {
    const std::uint64_t expected = ReadPlainly(set);
    Timings best;
    Way ways[] = {
        {[&] { return ReadPlainly(set); }, &best.plainUncached, &best.plainCached},
        {[&] { return LoadThroughManager(set, fetcher); }, &best.managerUncached,
         &best.managerCached},
    };
    for (int r = 0; r < rounds; ++r) {
        // Which way goes first alternates, so that neither always meets the machine in the
        // state the other left it in.
        const Way& first = ways[r % 2];
        const Way& second = ways[1 - r % 2];
        for (const Way* way : {&first, &second}) {
            EvictFromPageCache(set);
            *way->bestUncached = std::min(*way->bestUncached, Seconds(way->run, expected));
        }
        // Both ways' reads left the files in the page cache.
        for (const Way* way : {&first, &second}) {
            *way->bestCached = std::min(*way->bestCached, Seconds(way->run, expected));
        }
    }
    return best;
}

double MegabytesPerSecond(std::uint64_t bytes, double seconds) {
    return static_cast<double>(bytes) / 1e6 / seconds;
}

}  // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessary-resource-load-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::vector<FileSet> sets = {
        WriteFiles(folder, "small", smallFileCount, smallFileSize),
        WriteFiles(folder, "large", largeFileCount, largeFileSize),
    };

    // One fetcher for the whole run, as in the programs; each round gets a fresh manager.
    FileFetcher fetcher(fetcherBudget);
    Timings total;
    total.managerCached = total.managerUncached = total.plainCached = total.plainUncached = 0;
    std::uint64_t bytes = 0;
    for (const FileSet& set : sets) {
        const Timings best = BestOfRounds(set, fetcher);
        std::printf(
            "%s files (%zu x %.1f kB): manager %.1f MB/s uncached, %.1f MB/s cached; "
            "plain reads %.1f MB/s uncached, %.1f MB/s cached\n",
            set.label.c_str(), set.paths.size(),
            static_cast<double>(set.bytes) / set.paths.size() / 1e3,
            MegabytesPerSecond(set.bytes, best.managerUncached),
            MegabytesPerSecond(set.bytes, best.managerCached),
            MegabytesPerSecond(set.bytes, best.plainUncached),
            MegabytesPerSecond(set.bytes, best.plainCached));
        total.managerCached += best.managerCached;
        total.managerUncached += best.managerUncached;
        total.plainUncached += best.plainUncached;
        total.plainCached += best.plainCached;
        bytes += set.bytes;
    }
    std::filesystem::remove_all(folder);

    std::printf(
        "all files: manager %.1f MB/s uncached, %.1f MB/s cached; plain reads %.1f MB/s "
        "uncached, %.1f MB/s cached\n",
        MegabytesPerSecond(bytes, total.managerUncached),
        MegabytesPerSecond(bytes, total.managerCached),
        MegabytesPerSecond(bytes, total.plainUncached),
        MegabytesPerSecond(bytes, total.plainCached));
    std::printf("ratio to plain reads of cached files: %.2f\n",
                total.plainCached / total.managerCached);
    std::printf("ratio to plain reads: %.2f\n", total.plainUncached / total.managerUncached);
    return 0;
}
