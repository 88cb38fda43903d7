// Signing in from the settings window, end to end: the window's Sign in
// button, the browser (Debian's chromium, headless) opened through a
// stand-in xdg-open, the fake sign-in service and the fake cloud API.

#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "fake_cloud_service.h"
#include "settings_window_fixture.h"
#include "sign_in_page.h"

#include "mirtel/cloud_client/cloud_client.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mirtel::app {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using cloud_client::fake_service::FakeCloudService;
using cloud_client::fake_service::RecordedRequest;
using cloud_client::fake_service::ScriptedAnswer;
using cloud_client::test_support::contents_of;
using cloud_client::test_support::parameter_value;

// The sign-in service sends the browser straight back with a code and
// exchanges that code for tokens naming ada@example.com; the cloud API
// knows her account.
ScriptedAnswer sign_in_service(RecordedRequest const& request) {
    if (request.path() == "/auth/oauth2/authorize") {
        std::string const back = parameter_value(request.query(), "redirect_uri") +
                                 "?code=code-1&state=" + parameter_value(request.query(), "state");
        return {302, {{"Location", back}}, ""};
    }
    if (request.path() == "/auth/oauth2/token" && parameter_value(request.body, "code") == "code-1") {
        std::string const id_token =
            cloud_client::test_support::id_token_with_claims(R"({"email": "ada@example.com", "sub": "7"})");
        return {200,
                {},
                R"({"access_token": "access-1", "expires_in": 3600, "refresh_token": "refresh-1", "id_token": ")" +
                    id_token + "\"}"};
    }
    if (request.path() == "/api/v1/account")
        return {200, {}, R"({"email": "ada@example.com"})"};
    return {404, {}, ""};
}

class SettingsSignIn : public SettingsWindowFixture {
protected:
    cloud_client::test_support::TemporaryHome home;
};

TEST_F(SettingsSignIn, SignsInThroughTheBrowserAndShowsTheAccount) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed (Debian package chromium), so there is no browser to sign in with";
    if (!cloud_client::test_support::wait_for_free_sign_in_ports())
        GTEST_SKIP() << "another socket on this machine has held a sign-in port for over a minute";

    cloud_client::fake_service::keep_proxies_off_loopback();
    FakeCloudService service;
    service.set_responder(sign_in_service);

    // xdg-open as the sign-in runs it, with the URL as its argument: a
    // headless chromium that loads it, follows the redirects and writes the
    // page it ends on.
    fs::path const browser = home.path() / "browser";
    fs::create_directories(browser / "bin");
    fs::path const page = browser / "page.html";
    fs::path const opener = browser / "bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                          << "echo $$ > '" << (browser / "pid").string() << "'\n"
                          << "exec chromium --headless --no-sandbox --disable-gpu --no-first-run"
                          << " --disable-background-networking --disable-component-update --disable-sync"
                          << " --no-proxy-server --user-data-dir='" << (browser / "profile").string() << "'"
                          << " --dump-dom \"$1\" > '" << page.string() << "' 2> '"
                          << (browser / "chromium.log").string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);

    ASSERT_TRUE(open_settings(home.path(), service.base_url() + "/api", service.base_url() + "/auth",
                              {"PATH=" + (browser / "bin").string() + ":" + std::getenv("PATH")}));
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    std::string const amber = click_sign_in();

    std::string_view const success = cloud_client::sign_in_page_texts[configuration::Language::English].success_title;
    bool const browser_succeeded =
        eventually([&] { return contents_of(page).find(success) != std::string::npos; }, std::chrono::seconds(60));
    if (fs::exists(browser / "pid")) {
        int const browser_pid = std::stoi(contents_of(browser / "pid"));
        kill(browser_pid, SIGTERM);
    }
    ASSERT_TRUE(browser_succeeded) << "the browser ended on: " << contents_of(page) << "\n"
                                   << contents_of(browser / "chromium.log");
    // The page the browser shows comes before the settings window has
    // exchanged the code and stored the account.
    ASSERT_TRUE(eventually([&] { return fs::exists(home.account_file()); }));
    // After the sign-in the page asks for the account's status and shows
    // its address with Sign out in place of the Sign in button.
    ASSERT_TRUE(eventually([&] {
        auto const requests = service.requests();
        return !requests.empty() && requests.back().path() == "/api/v1/account";
    }));
    EXPECT_TRUE(eventually([&] { return window->pixel(sign_in_x, sign_in_y) != amber; }));
    EXPECT_TRUE(window->screenshot("settings-en-account-after-sign-in"));
}

TEST_F(SettingsSignIn, WaitsForTheBrowserWithTheSignInButtonDisabled) {
    if (!cloud_client::test_support::wait_for_free_sign_in_ports())
        GTEST_SKIP() << "another socket on this machine has held a sign-in port for over a minute";
    // A browser that opens nothing: the sign-in waits for it.
    fs::create_directories(home.path() / "bin");
    fs::path const opened = home.path() / "opened";
    std::ofstream(home.path() / "bin/xdg-open") << "#!/bin/sh\necho \"$1\" > '" << opened.string() << "'\n";
    fs::permissions(home.path() / "bin/xdg-open", fs::perms::owner_all);

    ASSERT_TRUE(open_settings(home.path(), "http://127.0.0.1:9", "http://127.0.0.1:9",
                              {"PATH=" + (home.path() / "bin").string() + ":" + std::getenv("PATH")}));
    ASSERT_TRUE(window->shows_title("Mirtel settings"));
    std::string const amber = click_sign_in();
    ASSERT_TRUE(eventually([&] { return fs::exists(opened); }));
    EXPECT_TRUE(eventually([&] { return window->pixel(sign_in_x, sign_in_y) != amber; }));
    EXPECT_TRUE(window->screenshot("settings-en-signing-in"));
}

} // namespace
} // namespace mirtel::app
