/*
 * Recycles one byte vector through the deleter of the shared_ptr that carries it: the last owner's
 * release returns the vector to the pool for the next request.
 */
#include "pixel_buffers.h"

namespace mirtel::x11_screen_capturer {

std::shared_ptr<std::vector<std::uint8_t>> PixelBuffers::take(std::size_t size) {
    std::unique_ptr<std::vector<std::uint8_t>> buffer;
    {
        std::lock_guard lock(mutex_);
        buffer = std::move(waiting_);
    }
    if (!buffer || buffer->size() != size)
        buffer = std::make_unique<std::vector<std::uint8_t>>(size);
    // Weak, so that a buffer still in use does not keep the pool alive.
    std::weak_ptr<PixelBuffers> const pool = weak_from_this();
    return std::shared_ptr<std::vector<std::uint8_t>>(buffer.release(), [pool](std::vector<std::uint8_t>* dropped) {
        if (std::shared_ptr<PixelBuffers> const alive = pool.lock())
            alive->give_back(dropped);
        else
            delete dropped;
    });
}

void PixelBuffers::give_back(std::vector<std::uint8_t>* buffer) {
    // Declared before the lock, so what it ends up holding is freed after the mutex is released.
    std::unique_ptr<std::vector<std::uint8_t>> returned(buffer);
    std::lock_guard lock(mutex_);
    waiting_.swap(returned);
    // The buffer that waited before, if any, is freed with `returned`.
}

} // namespace mirtel::x11_screen_capturer
