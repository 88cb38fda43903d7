#pragma once

#include "subprocess.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace mirtel::ui_host::test_support {

// The properties of a window as xprop prints them.
inline std::string xprop_of(unsigned long window) {
    return support::test_fixtures::output_of("xprop -id " + std::to_string(window));
}

// The lines xprop prints for every window of the helper's: its class, the
// machine and the process it belongs to.
inline std::vector<std::string> identity_lines() {
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    return {
        "WM_CLASS(STRING) = \"mirtel\", \"Mirtel\"\n",
        "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host_name) + "\"\n",
        "_NET_WM_PID(CARDINAL) = " + std::to_string(getpid()) + "\n",
    };
}

} // namespace mirtel::ui_host::test_support
