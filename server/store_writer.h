#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/board_store.h"

// One thread a store that writes the runs handed to it: every run waiting when a commit begins
// goes into that one transaction and its one sync (group commit), and each is answered once
// the commit that holds it is durable, on this thread. No poster's thread waits for it.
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

    explicit StoreWriter(Commit commit);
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
    bool asleep_ = false, stopping_ = false;
    std::thread thread_;
};

// Store::Insert for a store that writes with InsertLater: hands the run over and waits for it.
Inserted InsertAndWait(Store& store, const NewRun& run);

}  // namespace server
