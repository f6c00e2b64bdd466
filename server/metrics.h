#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

// The server's figures in the Prometheus text format (GET /metrics on --metrics-listen):
// requests by route and status, the verify queue's depth, how long checks and posts take,
// runs stored and database errors since the start.
namespace server {

// The route a request's target falls under, as a label: "/api/v1/runs/ID" for every run,
// "other" for what the server does not serve.
std::string_view RouteOf(std::string_view target);

class Histogram {
public:
    // Upper bounds in seconds, from a tenth of a millisecond to half a minute.
    static constexpr std::array<double, 14> kBounds = {0.0001, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,    0.25,  0.5,    1,     5,     30};
    void Observe(double seconds);
    // The exposition lines of a histogram called name.
    std::string Text(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::array<uint64_t, kBounds.size()> counts_{};  // each bucket alone; summed as written
    uint64_t count_ = 0;
    double sum_ = 0;
};

class Metrics {
public:
    void Request(std::string_view target, int status);
    Histogram verify, post;
    std::atomic<uint64_t> runsStored{0}, dbErrors{0};
    std::function<uint32_t()> queueDepth;  // the checks waiting, read as the figures are
    std::function<uint64_t()> logDropped;  // access lines the log's full queue dropped

    std::string Text() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, uint64_t> requests_;  // (route, status)
};

}  // namespace server
