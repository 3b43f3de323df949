/*
 * Passes the arguments after the program name to Run and returns its exit code.
 */
#include "tools/tsy/TsyCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return TsyCommands::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
