#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A few database connections shared by the threads that use the store: each call takes one for its
// statements and hands it back, opening a new one while fewer than the limit exist.
namespace server {

template <class Connection>
class Pool {
public:
    using Open = std::function<std::unique_ptr<Connection>()>;
    Pool(Open open, int limit) : open_(std::move(open)), limit_(limit < 1 ? 1 : limit) {}

    class Lease {
    public:
        Lease(Pool* pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        Lease(Lease&&) = default;
        ~Lease() {
            // A moved-from lease holds null and gives nothing back.
            if (c_) pool_->Give(std::move(c_));
        }
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
    };

    Lease Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return !idle_.empty() || open_count_ < limit_; });
        if (!idle_.empty()) {
            std::unique_ptr<Connection> c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(c));
        }
        // Counted before unlocking, so other threads cannot pass the limit while this slow open
        // runs without the lock.
        ++open_count_;
        lock.unlock();
        try {
            return Lease(this, open_());
        } catch (...) {
            // A failed open frees its place and wakes a waiter, which might otherwise sleep
            // forever.
            lock.lock();
            --open_count_;
            wake_.notify_one();
            throw;
        }
    }

private:
    void Give(std::unique_ptr<Connection> c) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(c));
        wake_.notify_one();
    }

    Open open_;
    int limit_;
    // Idle and leased connections together, plus those being opened.
    int open_count_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
