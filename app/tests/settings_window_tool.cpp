// Opens the settings window as `mirtel --settings` will: over the cloud
// client of HOME's account and the URLs in MIRTEL_API_BASE_URL and
// MIRTEL_AUTH_BASE_URL. For tests and screenshots.

#include "mirtel/app/cloud_client_account.h"
#include "mirtel/configuration/cloud_urls.h"
#include "mirtel/configuration/configuration_directory.h"
#include "mirtel/settings/settings_window.h"
#include "mirtel/support/standard_error.h"

#include <cstdlib>

int main() {
    using namespace mirtel;
    char const* home = std::getenv("HOME");
    if (!home) {
        support::write_diagnostic("HOME is not set");
        return 1;
    }
    support::Result<configuration::CloudUrls> urls = configuration::CloudUrls::read();
    if (!urls) {
        support::write_diagnostic(urls.error());
        return 1;
    }
    auto client = cloud_client::CloudClient::make(std::move(*urls),
                                                  configuration::ConfigurationDirectory::of_home(home).account_file());
    auto account = std::make_shared<app::CloudClientAccount>(std::move(client));
    if (support::Result<void> ran = settings::run_settings_window(home, std::move(account)); !ran) {
        support::write_diagnostic(ran.error());
        return 1;
    }
    return 0;
}
