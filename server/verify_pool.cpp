#include "server/verify_pool.h"

namespace server {

VerifyPool::VerifyPool(Verifier verifier, uint32_t workers, uint32_t queueLength)
    : verifier_(std::move(verifier)), queueLength_(queueLength) {
    if (workers == 0) workers = 1;
    for (uint32_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

VerifyPool::~VerifyPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

std::future<RunCheck> VerifyPool::Submit(std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= queueLength_) return {};
    queue_.push_back(Job{std::move(bytes), {}});
    std::future<RunCheck> future = queue_.back().result.get_future();
    wake_.notify_one();
    return future;
}

uint32_t VerifyPool::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(queue_.size());
}

void VerifyPool::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        RunCheck check;
        try {
            check = verifier_(job.bytes);
        } catch (...) {
            check = RunCheck{};
            check.reason = "could not be checked";
        }
        job.result.set_value(std::move(check));
    }
}

}  // namespace server
