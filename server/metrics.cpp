/*
 * Counts what the server does and writes the counts out as Prometheus text. Requests, checks and
 * posts add to the figures while a scrape may be reading them, so the request map and each
 * histogram have a mutex of their own and the plain totals are atomics. The queue depth and the
 * dropped lines are asked through callbacks at the scrape. The parts of one scrape are read one
 * after another, so they need not show the same instant.
 */
#include "server/metrics.h"

#include <cstdio>

namespace server {

// The path "/", "/healthz" or "/metrics" comes back as a view into target, not as a literal, so a
// caller that keeps the label must copy it, as Request does.
std::string_view RouteOf(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/api/v1/runs") return "/api/v1/runs";
    if (path == "/api/v1/top") return "/api/v1/top";
    if (path == "/api/v1/daily") return "/api/v1/daily";
    const std::string_view runs = "/api/v1/runs/", replay = "/replay";
    if (path.substr(0, runs.size()) == runs) {
        // The length test demands an ID between the two parts: "/api/v1/runs/7/replay" has 21
        // characters, more than 13 + 7, while "/api/v1/runs/replay" has 19 and counts as a run
        // called "replay".
        const bool ofReplay = path.size() > runs.size() + replay.size() &&
                              path.substr(path.size() - replay.size()) == replay;
        return ofReplay ? "/api/v1/runs/ID/replay" : "/api/v1/runs/ID";
    }
    if (path == "/" || path == "/healthz" || path == "/metrics") return path;
    if (path == "/play" || path.substr(0, 6) == "/play/") return "/play/";
    return "other";
}

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

void Histogram::Observe(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first bound that holds the value is counted, so 0.003 goes under 0.005 alone. A
    // value above 30 finds no bucket and shows only in the count and the sum.
    for (size_t i = 0; i < kBounds.size(); ++i) {
        if (seconds <= kBounds[i]) {
            ++counts_[i];
            break;
        }
    }
    ++count_;
    sum_ += seconds;
}

std::string Histogram::Text(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    uint64_t below = 0;
    for (size_t i = 0; i < kBounds.size(); ++i) {
        // Prometheus buckets are cumulative: after 0.003 and 0.7 the lines read 0 up to 0.0025, 1
        // from 0.005 and 2 from 1 on.
        below += counts_[i];
        out += name + "_bucket{le=\"" + Number(kBounds[i]) + "\"} " + std::to_string(below) + "\n";
    }
    out += name + "_bucket{le=\"+Inf\"} " + std::to_string(count_) + "\n";
    out += name + "_sum " + Number(sum_) + "\n";
    out += name + "_count " + std::to_string(count_) + "\n";
    return out;
}

void Metrics::Request(std::string_view target, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by route, not by target, so made-up paths share "other" and cannot grow the map.
    ++requests_[{std::string(RouteOf(target)), status}];
}

std::string Metrics::Text() const {
    std::string out =
        "# HELP kippeldash_http_requests_total Requests answered, by route and status.\n"
        "# TYPE kippeldash_http_requests_total counter\n";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, count] : requests_) {
            out += "kippeldash_http_requests_total{route=\"" + key.first + "\",status=\"" +
                   std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
        }
    }
    // The lock is released by now, so the callbacks run without it. An unset one reads as 0, since
    // calling an empty std::function throws.
    out += "# HELP kippeldash_verify_queue_depth Runs waiting to be re-played.\n"
           "# TYPE kippeldash_verify_queue_depth gauge\n"
           "kippeldash_verify_queue_depth " + std::to_string(queueDepth ? queueDepth() : 0) + "\n";
    out += "# HELP kippeldash_verify_seconds How long a post waited for its re-play, the queue included.\n"
           "# TYPE kippeldash_verify_seconds histogram\n" +
           verify.Text("kippeldash_verify_seconds");
    out += "# HELP kippeldash_post_seconds How long a post took, from its body read to its answer.\n"
           "# TYPE kippeldash_post_seconds histogram\n" +
           post.Text("kippeldash_post_seconds");
    out += "# HELP kippeldash_runs_stored_total Runs this server put on the board.\n"
           "# TYPE kippeldash_runs_stored_total counter\n"
           "kippeldash_runs_stored_total " + std::to_string(runsStored.load()) + "\n";
    out += "# HELP kippeldash_db_errors_total Statements the database failed.\n"
           "# TYPE kippeldash_db_errors_total counter\n"
           "kippeldash_db_errors_total " + std::to_string(dbErrors.load()) + "\n";
    out += "# HELP kippeldash_access_log_dropped_total Access and post lines dropped: the log's output did not keep up.\n"
           "# TYPE kippeldash_access_log_dropped_total counter\n"
           "kippeldash_access_log_dropped_total " + std::to_string(logDropped ? logDropped() : 0) + "\n";
    return out;
}

}  // namespace server
