/*
 * Lets the X server write images into System V shared memory and reuses those segments between
 * captures. SegmentPool::take finds or makes a segment, and after the server has filled it, it
 * either goes straight back with put_back or travels with a screenshot through hand_over, whose
 * last owner puts it back. The pool's mutex guards only the waiting list and the closed flag;
 * requests to the server are made outside it, on the connection's thread.
 */
#include "shared_segments.h"

#include "mirtel/x11/error_trap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace mirtel::x11_screen_capturer {

std::unique_ptr<SharedSegment> SharedSegment::attach(::Display* display, unsigned int width, unsigned int height) {
    auto segment = std::unique_ptr<SharedSegment>(new SharedSegment);
    int const screen = DefaultScreen(display);
    // The image is made without data because its bytes_per_line, padding included, decides how
    // large the segment must be.
    segment->image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                      nullptr, &segment->info_, width, height);
    if (segment->image_ == nullptr)
        return nullptr;
    std::size_t const size = static_cast<std::size_t>(segment->image_->bytes_per_line) * height;
    segment->info_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment->info_.shmid < 0)
        return nullptr;
    void* const address = shmat(segment->info_.shmid, nullptr, 0);
    // shmat reports failure as -1, not null. Nothing is attached yet, so the segment is removed by
    // hand; it would otherwise outlive the process.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment->info_.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    segment->info_.shmaddr = segment->image_->data = static_cast<char*>(address);
    segment->info_.readOnly = False;
    x11::ErrorTrap trap(display);
    XShmAttach(display, &segment->info_);
    // XShmAttach only queues a request, and a refusal comes later as a protocol error. The server
    // must have handled it before the id is removed below, as it finds the segment by that id.
    segment->attached_ = !trap.sync();
    // Once both sides are attached the segment needs no name: it goes away
    // with the last detachment, even if this process ends first.
    shmctl(segment->info_.shmid, IPC_RMID, nullptr);
    if (!segment->attached_)
        return nullptr;
    return segment;
}

SharedSegment::~SharedSegment() {
    // Still null when attach() gave up before mapping the memory.
    if (info_.shmaddr != nullptr)
        shmdt(info_.shmaddr);
    if (image_ != nullptr) {
        image_->data = nullptr; // not XDestroyImage's to free
        XDestroyImage(image_);
    }
}

void SharedSegment::detach_from_server(::Display* display) {
    if (!attached_)
        return;
    // A server that has gone away has let the segment go too.
    x11::ErrorTrap const trap(display);
    XShmDetach(display, &info_);
    attached_ = false;
}

// Only the exact size will do, since the image's dimensions and stride were fixed when it was
// made.
bool SharedSegment::fits(unsigned int width, unsigned int height) const {
    return static_cast<unsigned int>(image_->width) == width && static_cast<unsigned int>(image_->height) == height;
}

session::PixelBytes SharedSegment::bytes() const {
    return {reinterpret_cast<std::uint8_t const*>(info_.shmaddr),
            static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height)};
}

std::unique_ptr<SharedSegment> SegmentPool::take(unsigned int width, unsigned int height) {
    std::vector<std::unique_ptr<SharedSegment>> came_back;
    {
        // Emptying the list under the lock lets other threads put segments back while this one
        // talks to the server.
        std::lock_guard lock(mutex_);
        came_back.swap(waiting_);
    }
    std::unique_ptr<SharedSegment> taken;
    for (std::unique_ptr<SharedSegment>& segment : came_back) {
        // The first fit is kept; the others, even of the same size, are detached from the server
        // here and unmapped when `came_back` goes.
        if (!taken && segment->fits(width, height))
            taken = std::move(segment);
        else
            segment->detach_from_server(display_);
    }
    if (!taken)
        taken = SharedSegment::attach(display_, width, height);
    return taken;
}

// Sends nothing to the server, since it may run on a thread other than the connection's.
void SegmentPool::put_back(std::unique_ptr<SharedSegment> segment) {
    std::lock_guard lock(mutex_);
    if (!closed_)
        waiting_.push_back(std::move(segment));
    // Otherwise `segment` is freed here, on this process's side only.
}

std::shared_ptr<session::PixelBytes const> SegmentPool::hand_over(std::unique_ptr<SharedSegment> segment) {
    // What a screenshot's pixels keep alive: the segment, the pool it goes
    // back to, and the view of its bytes.
    struct Held {
        std::shared_ptr<SegmentPool> pool;
        std::unique_ptr<SharedSegment> segment;
        session::PixelBytes bytes;

        ~Held() { pool->put_back(std::move(segment)); }
    };
    // Read before `segment` is moved from; the view stays valid because the mapping itself does
    // not move.
    session::PixelBytes const bytes = segment->bytes();
    auto held = std::make_shared<Held>(shared_from_this(), std::move(segment), bytes);
    // Points at the view but shares ownership of the whole Held, so dropping the last copy runs
    // ~Held.
    return std::shared_ptr<session::PixelBytes const>(held, &held->bytes);
}

void SegmentPool::close() {
    std::vector<std::unique_ptr<SharedSegment>> leaving;
    {
        std::lock_guard lock(mutex_);
        // Set in the same locked step as the swap, so a segment coming back is either in `leaving`
        // or refused by put_back, never left waiting.
        closed_ = true;
        leaving.swap(waiting_);
    }
    for (std::unique_ptr<SharedSegment>& segment : leaving)
        segment->detach_from_server(display_);
}

} // namespace mirtel::x11_screen_capturer
