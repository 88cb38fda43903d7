#pragma once

#include "mirtel/support/unique_fd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirtel::cloud_client::fake_service {

// A small HTTP/1.1 server on 127.0.0.1 that keeps its connections open
// between requests, as real services do, and can close one without answering.
// It answers the requests it receives, in order of arrival, from its script;
// requests beyond the script are closed without an answer. Each connection is
// served on a thread of its own. All members may be called from any thread.
class KeepAliveServer {
public:
    struct Step {
        int status = 200;
        std::string body;
        bool close_without_answer = false;
    };
    struct Received {
        std::string request_line; // "POST /v1/guidance HTTP/1.1"
        std::string body;
        int connection; // 1 for the first connection accepted, 2 for the next...
    };

    explicit KeepAliveServer(std::vector<Step> script);
    ~KeepAliveServer();
    KeepAliveServer(KeepAliveServer const&) = delete;
    KeepAliveServer& operator=(KeepAliveServer const&) = delete;

    // "http://127.0.0.1:{port}"
    std::string base_url() const;
    // Every request received so far, in order of arrival.
    std::vector<Received> received() const;

private:
    void accept_connections();
    void serve(int connection, int number);
    // The step for a request just received, which it records.
    Step next_step(Received request);

    support::UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<Step> script_;
    std::vector<Received> received_;
    std::vector<std::thread> connection_threads_;
    std::thread accept_thread_;
};

} // namespace mirtel::cloud_client::fake_service
