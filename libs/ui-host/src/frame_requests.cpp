#include "frame_requests.h"

#include "mirtel/support/os_error.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace mirtel::ui_host {

support::Result<std::shared_ptr<FrameRequests>> FrameRequests::create() {
    int const fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return std::unexpected("frame requests: " + support::os_error_text(errno));
    return std::shared_ptr<FrameRequests>(new FrameRequests(support::UniqueFd(fd)));
}

FrameRequests::FrameRequests(support::UniqueFd wake) : wake_(std::move(wake)) {}

void FrameRequests::request() {
    if (requested_.exchange(true, std::memory_order_seq_cst))
        return;
    std::uint64_t const one = 1;
    // Only the overflow of a 64-bit counter could refuse this; the loop is
    // woken either way.
    [[maybe_unused]] ssize_t const written = write(wake_.get(), &one, sizeof one);
}

bool FrameRequests::take() {
    std::uint64_t count = 0;
    if (read(wake_.get(), &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        return false;
    // The wake-up is taken before the flag is cleared: a request made in
    // between finds the flag still set and is served by the frame that runs
    // now; one made after it wakes the loop again.
    requested_.store(false, std::memory_order_release);
    return true;
}

} // namespace mirtel::ui_host
