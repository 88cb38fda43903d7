#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mirtel::x11_screen_capturer {

// Hands out pixel buffers for screenshots and takes back the last one that
// is dropped, so that the next capture of the same size writes into memory
// that is already mapped instead of a fresh (zero-filled, page-faulting)
// one: for a full screen, that costs as much as reading it from the server.
// At most one buffer waits. Buffers may be dropped on any thread.
class PixelBuffers : public std::enable_shared_from_this<PixelBuffers> {
public:
    // A buffer of `size` bytes, contents undefined.
    std::shared_ptr<std::vector<std::uint8_t>> take(std::size_t size);

private:
    void give_back(std::vector<std::uint8_t>* buffer);

    std::mutex mutex_;
    std::unique_ptr<std::vector<std::uint8_t>> waiting_;
};

} // namespace mirtel::x11_screen_capturer
