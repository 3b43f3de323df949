# cmake -DOUTPUT=<file.cpp> -DFILES=<png;...> -P EmbedPngs.cmake: writes a C++ source whose
# WindowIconPngs() returns the bytes of the files, in the order given.
set(arrays "")
set(views "")
set(index 0)
foreach(file IN LISTS FILES)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char png${index}[] = {${bytes}};\n")
    string(APPEND views
           "        {reinterpret_cast<const char*>(png${index}), sizeof png${index}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Written by cmake/EmbedPngs.cmake from the rendered icons.
#include <string_view>
#include <vector>

namespace {
${arrays}}  // namespace

std::vector<std::string_view> WindowIconPngs() {
    return {
${views}    };
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
