#include "leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define PFAND_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PFAND_LEAK_CHECKED 1
#endif
#endif

#ifdef PFAND_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace desktop {

void keepLibrariesForTheLeakCheck() {
#ifdef PFAND_LEAK_CHECKED
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* names) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    // Outside the walk, which holds the loader's lock: marks each library as never
    // to be unloaded, and lets go of the extra reference at once.
    for (const std::string& name : loaded)
        if (void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(library);
#endif
}

}  // namespace desktop
