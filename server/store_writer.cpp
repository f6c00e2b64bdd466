#include "server/store_writer.h"

#include <future>
#include <iterator>

namespace server {

namespace {

// Runs in one transaction at most: a commit's statements and their answers stay within what
// a connection buffers.
constexpr size_t kMaxBatch = 256;

}  // namespace

StoreWriter::StoreWriter(Commit commit) : commit_(std::move(commit)), thread_([this] { Write(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StoreWriter::Add(NewRun run, InsertDone done) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.push_back(Pending{std::move(run), Inserted{}, std::move(done)});
    const bool wake = asleep_;
    lock.unlock();
    if (wake) wake_.notify_one();
}

void StoreWriter::Write() {
    std::vector<Pending> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            if (stopping_) return;
            asleep_ = true;
            wake_.wait(lock);
            asleep_ = false;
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
