/*
 * Runs queued tasks on a fixed set of worker threads that share one queue, one mutex and one
 * condition variable. Submit turns a task away when the queue is full; workers take the oldest
 * first and run it unlocked.
 */
#include "server/verify_pool.h"

#include "platform/process.h"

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

bool VerifyPool::Submit(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.size() >= queueLength_) return false;
    queue_.push_back(std::move(task));
    // A busy worker is not counted here, and it looks at the queue again before it sleeps, so a
    // task added without a wake is still taken.
    const bool wake = idle_ > 0;
    lock.unlock();
    if (wake) wake_.notify_one();
    return true;
}

RunCheck VerifyPool::Check(const std::string& bytes) {
    try {
        return verifier_(bytes);
    } catch (...) {
        RunCheck check;
        check.reason = "could not be checked";
        return check;
    }
}

uint32_t VerifyPool::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(queue_.size());
}

void VerifyPool::Work() {
    platform::NameThisThread("kd-verify");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (stopping_) return;
            ++idle_;
            wake_.wait(lock);
            --idle_;
            continue;
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // Run without the lock, since a task may call Submit or Waiting, which take it.
        task();
        task = nullptr;  // what it holds goes before the next is taken
        lock.lock();
    }
}

}  // namespace server
