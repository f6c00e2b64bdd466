#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/network.h"

namespace app {

using HttpGetter = std::function<platform::HttpReply(const std::string& url)>;

// A request the system answers later, looked for once a frame: the page's, which has no
// threads to wait on (platform::HttpGetStart). Empty: the getter, on a thread.
struct HttpLater {
    std::function<int(const std::string& url)> start;            // a ticket
    std::function<bool(int ticket, platform::HttpReply*)> take;  // true once, when it answered
    std::function<void(int ticket)> forget;                      // its answer no one's
};

// One request to the board at a time, on a thread of its own (on the page, the browser's
// fetch()), so that the menu goes on
// drawing while it waits: the menu looks once a frame. Leaving drops an answer still to come
// (the request ends by its own time limit).
class BoardFetch {
public:
    // waits: each request done before Start returns (the runner: its frames then hold the
    // answer at the same update on every run).
    explicit BoardFetch(HttpGetter get, bool waits = false, HttpLater later = {});
    ~BoardFetch();
    BoardFetch(const BoardFetch&) = delete;
    BoardFetch& operator=(const BoardFetch&) = delete;

    // Asks for url; the answer of a request still under way is dropped.
    void Start(const std::string& url);
    bool Busy() const;
    // True once, when an answer has come.
    bool Take(platform::HttpReply* reply);

private:
    struct Shared;
    // The answer of the request the system answers later, when it came.
    void Look() const;
    HttpGetter get_;
    bool waits_;
    HttpLater later_;
    mutable int ticket_ = 0;  // of the request under way with later_; 0: none
    std::shared_ptr<Shared> shared_;
};

}  // namespace app
