/*
 * Builds the command line that makes the fake browser program record into a private temporary
 * directory, then learns what that program did by polling the directory for its files. The URL is
 * looked for in `opened` and the page, for the actions that load one, in `page`. The directory
 * must outlive a fake that is still loading, so destruction first waits for the page.
 */
#include "fake_cloud_service.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mirtel::cloud_client::fake_service {

namespace {

std::string_view action_name(FakeBrowserAction action) {
    switch (action) {
    case FakeBrowserAction::Follow: return "follow";
    case FakeBrowserAction::FollowAndStay: return "follow-stay";
    case FakeBrowserAction::RecordOnly: return "record";
    case FakeBrowserAction::Fail: return "fail";
    }
    return "record";
}

// The content of `path` once it exists; the fake writes each file whole.
std::optional<std::string> file_once_written(std::string const& path, std::chrono::milliseconds wait) {
    auto const deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (std::ifstream file{path, std::ios::binary}) {
            std::ostringstream content;
            content << file.rdbuf();
            return content.str();
        }
        // Tested only after a look at the file, so a wait of zero still finds a file that is
        // already there.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

FakeBrowser::FakeBrowser(FakeBrowserAction action)
    : action_(action), directory_("mirtel-fake-browser"), directory_path_(directory_.path().string()) {
    opener_ = {MIRTEL_FAKE_BROWSER_PATH, "--record=" + directory_path_, "--action=" + std::string(action_name(action))};
}

FakeBrowser::~FakeBrowser() {
    // A fake that follows may still be writing the page it loaded.
    bool const follows = action_ == FakeBrowserAction::Follow || action_ == FakeBrowserAction::FollowAndStay;
    // The zero wait asks only whether the fake was started; if it was not, waiting for a page
    // would cost the full ten seconds.
    if (follows && opened_url(std::chrono::milliseconds(0)))
        loaded_page();
}

std::optional<std::string> FakeBrowser::opened_url(std::chrono::milliseconds wait) const {
    return file_once_written(directory_path_ + "/opened", wait);
}

std::optional<std::string> FakeBrowser::loaded_page(std::chrono::milliseconds wait) const {
    return file_once_written(directory_path_ + "/page", wait);
}

} // namespace mirtel::cloud_client::fake_service
