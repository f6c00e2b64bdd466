#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/network.h"

namespace app {

using HttpGetter = std::function<platform::HttpReply(const std::string& url)>;

// One request to the board at a time, on a thread of its own, so that the menu goes on
// drawing while it waits: the menu looks once a frame. Leaving drops an answer still to come
// (the request ends by its own time limit).
class BoardFetch {
public:
    // waits: each request done before Start returns (the runner: its frames then hold the
    // answer at the same update on every run).
    explicit BoardFetch(HttpGetter get, bool waits = false);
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
    HttpGetter get_;
    bool waits_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace app
