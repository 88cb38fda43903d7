#pragma once

#include <functional>

namespace mirtel::support {

// Runs `work` on a new thread that nobody joins. Every thread Mirtel detaches
// starts here, and this is the rule they live by: the process may end while
// such a thread still runs (exit does not wait for it), so its work holds
// everything it touches by value or shared ownership, touches no object with
// static storage that is destroyed at exit (text tables are constexpr), and
// nothing tears down libcurl or PortAudio at exit. An exception that escapes
// `work` is swallowed there; callers who need to know hand their result over
// a channel and treat its disconnection as the failure.
//
// Gives false, with `work` destroyed, when no thread can be started.
[[nodiscard]] bool start_detached_thread(std::move_only_function<void()> work);

} // namespace mirtel::support
