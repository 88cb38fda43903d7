#include "mirtel/support/detached_thread.h"

#include <system_error>
#include <thread>
#include <utility>

namespace mirtel::support {

bool start_detached_thread(std::move_only_function<void()> work) {
    try {
        std::thread([work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                // Nobody is left to tell; see the header.
            }
        }).detach();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

} // namespace mirtel::support
