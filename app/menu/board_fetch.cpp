/*
 * Runs one board request at a time and holds its answer for a menu that polls. Start numbers the
 * request, then asks the system by ticket, fails at once without a getter, or calls the getter in
 * place or on a detached thread. The answer lands in a block shared with that thread, where Busy
 * and Take read it under its mutex.
 */
#include "app/menu/board_fetch.h"

#include <mutex>
#include <thread>

namespace app {

struct BoardFetch::Shared {
    std::mutex mutex;
    uint64_t asked = 0;  // the number of the last request: older answers are dropped
    bool busy = false;
    bool ready = false;
    platform::HttpReply reply;
};

BoardFetch::BoardFetch(HttpGetter get, bool waits, HttpLater later)
    : get_(std::move(get)), waits_(waits), later_(std::move(later)), shared_(std::make_shared<Shared>()) {}

BoardFetch::~BoardFetch() {
    if (ticket_ != 0) later_.forget(ticket_);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->asked;  // whatever comes now is no one's
}

void BoardFetch::Start(const std::string& url) {
    uint64_t number = 0;
    {
        // The lock must end with this block: ask() takes the same mutex, and with waits_ it does
        // so on this very thread.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        number = ++shared_->asked;
        shared_->busy = true;
        shared_->ready = false;
    }
    if (later_.start) {
        if (ticket_ != 0) later_.forget(ticket_);
        ticket_ = later_.start(url);
        return;
    }
    if (!get_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->busy = false;
        shared_->ready = true;
        shared_->reply = platform::HttpReply{};
        shared_->reply.error = "this build reaches no network";
        return;
    }
    // Captures copies and the shared block, not this, so a request can outlive the BoardFetch that
    // made it.
    auto ask = [shared = shared_, get = get_, url, number] {
        platform::HttpReply reply = get(url);
        std::lock_guard<std::mutex> lock(shared->mutex);
        // After two Starts asked is 2: a late answer numbered 1 is dropped here and leaves busy
        // and ready to request 2.
        if (number != shared->asked) return;
        shared->reply = std::move(reply);
        shared->busy = false;
        shared->ready = true;
    };
    if (waits_) {
        ask();
    } else {
        std::thread(ask).detach();
    }
}

void BoardFetch::Look() const {
    platform::HttpReply reply;
    if (ticket_ == 0 || !later_.take(ticket_, &reply)) return;
    // Zeroed so that a ticket already answered is neither taken nor forgotten again.
    ticket_ = 0;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->reply = std::move(reply);
    shared_->busy = false;
    shared_->ready = true;
}

bool BoardFetch::Busy() const {
    Look();
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->busy;
}

bool BoardFetch::Take(platform::HttpReply* reply) {
    Look();
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->ready) return false;
    shared_->ready = false;
    *reply = std::move(shared_->reply);
    return true;
}

}  // namespace app
