#pragma once

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include <filesystem>
#include <string>

// A tiny tmpfs mounted on a folder, to make writes fail part-way as on a full disk. Mounting
// needs root; elsewhere Mounted() is false and the test skips itself.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) : folder(folder) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted =
            geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) {
            umount(folder.c_str());
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted; }

private:
    std::filesystem::path folder;
    bool mounted = false;
};
