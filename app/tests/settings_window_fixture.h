#pragma once

// What the settings window tests share: a private X server the size of the
// window and a driver for the window on it.

#include <gtest/gtest.h>

#include "private_x_server.h"
#include "settings_window_driver.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirtel::app::test_support {

// Skips the test where no X server can start.
class SettingsWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        auto started = x11::test_fixtures::PrivateXServer::start({.width = 880, .height = 640, .compositing = false});
        if (!started)
            GTEST_SKIP() << "no X server for the window: " << started.error();
        x_server = std::move(*started);
        window.emplace(*x_server);
    }

    // The window goes before anything a test class adds, which it may still
    // be using: its home, its cloud.
    void TearDown() override { window.reset(); }

    // Starts the window for the account kept under `home`, in English unless
    // its settings name another language, against the cloud at these URLs;
    // `more` ("NAME=value") go on top. True once it runs.
    bool open_settings(std::filesystem::path const& home, std::string const& api_base_url,
                       std::string const& auth_base_url, std::vector<std::string> more = {}) {
        std::vector<std::string> variables{
            "HOME=" + home.string(),
            "LANGUAGE=en",
            "MIRTEL_API_BASE_URL=" + api_base_url,
            "MIRTEL_AUTH_BASE_URL=" + auth_base_url,
        };
        variables.insert(variables.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        return window->open(std::move(variables));
    }

    // Clicks the Account page's Sign in button; gives its colour before the
    // click.
    std::string click_sign_in() {
        std::string const colour = window->pixel(sign_in_x, sign_in_y);
        window->click(sign_in_x, sign_in_y);
        return colour;
    }

    // Shows the Preferences page: clicks its row until the save bar, which
    // comes with the page, is there.
    void show_preferences() {
        std::string const without_save_bar = window->pixel(save_x, save_y);
        EXPECT_TRUE(eventually([&] {
            window->click(sidebar_x, preferences_row_y);
            window->settle();
            return window->pixel(save_x, save_y) != without_save_bar;
        })) << "the Preferences page did not open";
    }

    std::unique_ptr<x11::test_fixtures::PrivateXServer> x_server;
    std::optional<SettingsWindowDriver> window;
};

} // namespace mirtel::app::test_support
