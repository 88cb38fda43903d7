#pragma once

#include "mirtel/support/result.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mirtel::cloud_client {

// The process that opens the authorize URL in the browser. It may run until
// the browser exits, so nobody waits for it: its end is looked at between
// other work, and one still running when this object goes is left to run and
// collected by a detached thread once it ends.
class BrowserOpener {
public:
    // Starts `command` (not empty) with `url` appended as its last argument, without a
    // shell; standard input, output and error are inherited. Fails with
    // "{command} cannot open the browser: {cause}".
    static support::Result<BrowserOpener> start(std::vector<std::string> const& command, std::string const& url);

    BrowserOpener(BrowserOpener&& other) noexcept;
    BrowserOpener& operator=(BrowserOpener&&) = delete;
    BrowserOpener(BrowserOpener const&) = delete;
    BrowserOpener& operator=(BrowserOpener const&) = delete;
    ~BrowserOpener();

    // Looks without waiting whether the opener has ended: the failure text
    // when it ended unsuccessfully, none while it runs or after a success.
    std::optional<std::string> failure();

private:
    BrowserOpener(std::string name, pid_t pid) : name_(std::move(name)), pid_(pid) {}

    std::string name_;
    pid_t pid_; // -1 once collected
};

} // namespace mirtel::cloud_client
