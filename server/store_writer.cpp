#include "server/store_writer.h"

#include <algorithm>
#include <future>
#include <iterator>

#include "platform/process.h"

namespace server {

namespace {

// Runs in one transaction at most: a commit's statements and their answers stay within what
// a connection buffers.
constexpr size_t kMaxBatch = 256;

}  // namespace

StoreWriter::StoreWriter(Commit commit, int threads) : commit_(std::move(commit)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Write(); });
}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void StoreWriter::Add(NewRun run, InsertDone done) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.push_back(Pending{std::move(run), Inserted{}, std::move(done)});
    // One writer woken for what comes until it looks: the runs handed over meanwhile are its
    // batch too, and none of them wakes another.
    const bool wake = asleep_ > 0 && !wakeSent_;
    if (wake) wakeSent_ = true;
    lock.unlock();
    if (wake) wake_.notify_one();
}

void StoreWriter::Write() {
    platform::NameThisThread("kd-store");
    std::vector<Pending> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            if (stopping_) return;
            ++asleep_;
            wake_.wait(lock);
            --asleep_;
            wakeSent_ = false;
            continue;
        }
        if (waiting_.size() <= kMaxBatch) {
            batch.swap(waiting_);
        } else {
            batch.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.begin() + kMaxBatch));
            waiting_.erase(waiting_.begin(), waiting_.begin() + kMaxBatch);
        }
        lock.unlock();
        std::exception_ptr error;
        try {
            commit_(batch);
        } catch (...) {
            error = std::current_exception();
        }
        for (Pending& p : batch) {
            if (error) p.result = Inserted{};
            try {
                p.done(p.result, error);
            } catch (...) {  // the poster's to answer; the next batch goes on
            }
        }
        batch.clear();  // what the answers held goes now, not with the next batch
        lock.lock();
    }
}

Inserted InsertAndWait(Store& store, const NewRun& run) {
    std::promise<Inserted> stored;
    std::future<Inserted> result = stored.get_future();
    store.InsertLater(run, [&stored](const Inserted& in, std::exception_ptr error) {
        if (error) {
            stored.set_exception(error);
        } else {
            stored.set_value(in);
        }
    });
    return result.get();
}

}  // namespace server
