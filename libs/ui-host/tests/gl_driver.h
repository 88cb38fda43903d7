#pragma once

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace mirtel::ui_host::test_support {

// Keeps Mesa's driver loaded until the process ends. Otherwise closing the
// display unloads it, and LeakSanitizer cannot name the driver behind the
// memory it sets up once per process (tests/mesa.lsan-suppressions). Call
// it once a GLX call has loaded the driver.
inline void keep_gl_driver_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            std::string_view const name = info->dlpi_name;
            if (name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (std::string const& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace mirtel::ui_host::test_support
