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

BoardFetch::BoardFetch(HttpGetter get, bool waits)
    : get_(std::move(get)), waits_(waits), shared_(std::make_shared<Shared>()) {}

BoardFetch::~BoardFetch() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->asked;  // whatever comes now is no one's
}

void BoardFetch::Start(const std::string& url) {
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        number = ++shared_->asked;
        shared_->busy = true;
        shared_->ready = false;
    }
    if (!get_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->busy = false;
        shared_->ready = true;
        shared_->reply = platform::HttpReply{};
        shared_->reply.error = "this build reaches no network";
        return;
    }
    auto ask = [shared = shared_, get = get_, url, number] {
        platform::HttpReply reply = get(url);
        std::lock_guard<std::mutex> lock(shared->mutex);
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

bool BoardFetch::Busy() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->busy;
}

bool BoardFetch::Take(platform::HttpReply* reply) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->ready) return false;
    shared_->ready = false;
    *reply = std::move(shared_->reply);
    return true;
}

}  // namespace app
