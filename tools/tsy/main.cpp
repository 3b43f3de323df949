#include "foundation/SafeFileWriter.h"
#include "tools/tsy/TsyCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Ctrl+C or a kill during `tsy pack` leaves no half-written world beside the target.
    SafeFileWriter::RemoveTemporariesOnSignals();
    return TsyCommands::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
