#pragma once

// A fake cloud with an account signed in, for the tests of whatever calls the
// cloud API through a CloudClient: the sign-in service renews the access
// token whenever asked, and the cloud API answers from the test's responder.

#include "cloud_test_support.h"
#include "fake_cloud_service.h"

#include "mirtel/cloud_client/cloud_client.h"

#include "stored_account.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirtel::cloud_client::test_support {

class SignedInCloud {
public:
    SignedInCloud() {
        fake_service::keep_proxies_off_loopback();
        if (!StoredAccount{"ada@example.com", "refresh-0"}.save(home.account_file()))
            throw std::runtime_error("the test account cannot be stored");
        service.set_responder([this](fake_service::RecordedRequest const& request) -> fake_service::ScriptedAnswer {
            if (request.path() == "/auth/oauth2/token")
                return {200, {}, R"({"access_token": "access-1", "expires_in": 3600})"};
            if (request.path().starts_with("/api/"))
                return api(request);
            return {404, {}, ""};
        });
    }

    // Signs the account out: the next call finds no account.
    void sign_out() { std::filesystem::remove(home.account_file()); }

    // The requests that reached the cloud API, in order.
    std::vector<fake_service::RecordedRequest> api_requests() const {
        std::vector<fake_service::RecordedRequest> found;
        for (auto const& request : service.requests())
            if (request.path().starts_with("/api/"))
                found.push_back(request);
        return found;
    }

    TemporaryHome home;
    // How the cloud API answers; set it before the first call.
    fake_service::FakeCloudService::Responder api = [](fake_service::RecordedRequest const&) {
        return fake_service::ScriptedAnswer{404, {}, ""};
    };
    // After the responder, so that it stops serving before the responder goes.
    fake_service::FakeCloudService service;
    std::shared_ptr<CloudClient> client =
        CloudClient::make({service.base_url() + "/api", service.base_url() + "/auth"}, home.account_file());
};

} // namespace mirtel::cloud_client::test_support
