#include "rendering/GraphicsDriverResidency.h"

#if TESSARY_LEAK_CHECKED

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace {

// Mesa's drivers are loaded from its driver folder as <name>_dri.so, whichever window system
// (GLX or EGL) asked for them.
constexpr std::string_view driverSuffix = "_dri.so";

bool IsGraphicsDriver(std::string_view path) {
    return path.size() >= driverSuffix.size() &&
           path.substr(path.size() - driverSuffix.size()) == driverSuffix;
}

int PinIfDriver(dl_phdr_info* info, size_t /*size*/, void* /*data*/) {
    if (info->dlpi_name != nullptr && IsGraphicsDriver(info->dlpi_name)) {
        // RTLD_NOLOAD takes a reference only to what is already there, and RTLD_NODELETE set
        // on a loaded object keeps it mapped until the process ends; the handle itself is
        // never closed, on purpose.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

}  // namespace

void KeepGraphicsDriversLoaded() {
    dl_iterate_phdr(PinIfDriver, nullptr);
}

#else

void KeepGraphicsDriversLoaded() {}

#endif
