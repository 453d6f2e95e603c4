#include "sim/engine/Simulator.h"

namespace sim {

Simulator::Simulator(ServerConfig config, const Catalogue& catalogue)
    : server_(std::make_unique<Server>(std::move(config), catalogue)) {}

Simulator::~Simulator() { Stop(); }

std::uint16_t Simulator::Start(std::uint16_t port, const std::string& host) {
    const std::uint16_t bound = server_->Listen(host, port);
    stop_ = false;
    thread_ = std::thread([this] { Loop(); });
    return bound;
}

void Simulator::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    server_->Wake();
    thread_.join();
}

void Simulator::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    server_->Wake();
}

void Simulator::Loop() {
    // The calls of one turn are swapped out whole; the two vectors trade
    // their room back and forth, so a turn allocates nothing.
    std::vector<std::function<void()>> jobs;
    auto runJobs = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs.swap(jobs_);
        }
        for (auto& job : jobs) job();
        jobs.clear();
    };
    while (!stop_) {
        server_->RunOnce(200);
        runJobs();
    }
    // Calls that came too late still get their answer (run here, in order).
    runJobs();
}

}  // namespace sim
