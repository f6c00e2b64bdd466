#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/board_store.h"

// The threads of a store that write the runs handed to it: every run waiting when a commit
// begins goes into that one transaction and its one sync (group commit), and each is answered
// once the commit that holds it is durable, on the thread that wrote it. No poster's thread
// waits for it. One thread for a database with one writer at a time; more where commits can
// overlap, each taking what came while the others write.
namespace server {

class StoreWriter {
public:
    struct Pending {
        NewRun run;
        Inserted result;
        InsertDone done;
    };
    // Writes a batch in one transaction, each result filled in (its rank as well), and
    // throws to undo all of it.
    using Commit = std::function<void(std::vector<Pending>& batch)>;

    explicit StoreWriter(Commit commit, int threads = 1);
    ~StoreWriter();  // what was handed over is written first
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    void Add(NewRun run, InsertDone done);

private:
    void Write();

    Commit commit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Pending> waiting_;
    int asleep_ = 0;
    bool wakeSent_ = false, stopping_ = false;
    std::vector<std::thread> threads_;
};

// Store::Insert for a store that writes with InsertLater: hands the run over and waits for it.
Inserted InsertAndWait(Store& store, const NewRun& run);

}  // namespace server
