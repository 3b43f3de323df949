#pragma once

#include <filesystem>

// Folders of the checkout the build was configured from, for the tests and benchmarks that read
// its files. Only their definitions are compiled with the checkout's path, so that a checkout in
// another folder recompiles nothing else.
std::filesystem::path SourceFolder();
std::filesystem::path ExampleWorldsFolder();
// Models made by other projects, kept beside the checkout; tests that read them skip themselves
// where the folder is absent.
std::filesystem::path SharedModelsFolder();
