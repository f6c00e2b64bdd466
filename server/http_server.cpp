/*
 * Answers HTTP/1.0 and 1.1 requests from a Service, the game's folder or, with metricsOnly set, a
 * callback alone. The first loop accepts and deals connections out to the loops in turn. A Session
 * stays on its loop, held by its own handlers, and goes round from Next through reading, Handle,
 * Respond and Written back to Next. Core::Route decides whether an answer is made on the loop, on
 * the request pool or by the service's callback; the last two post it back to the session's loop.
 * Bind comes before Run, which lasts until Stop or a drain.
 */
#include "server/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/process.h"

namespace server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;

// The value 0 to 15 of a hex digit in either case, or -1, which Decode takes to mean that a '%' is
// no escape.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query's value: %XX decoded and '+' a space, as a form writes them.
std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // Both digits must be there and be hex, or the '%' stays as it is: "%2F" gives 2 * 16
            // + 15 = 47, a '/', while "%2" and "%zz" come out unchanged.
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The first value of key in a query string, decoded.
std::optional<std::string> Param(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = item.find('=');
        // The key is decoded before it is compared, so an escaped spelling of it matches too. An
        // item without '=' counts as present with an empty value: in "a=1&b", b gives "" and c
        // gives nullopt.
        if (Decode(item.substr(0, eq)) != key) continue;
        return eq == std::string_view::npos ? std::string() : Decode(item.substr(eq + 1));
    }
    return std::nullopt;
}

Reply JsonError(int status, const std::string& message) {
    Reply r;
    r.status = status;
    r.body = ErrorJson(message);
    return r;
}

// Anyone's page may read the board: it is public, and nothing is sent with cookies.
Reply Public(Reply r) {
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return r;
}

const char* TypeOf(std::string_view path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"}, {".wasm", "application/wasm"},
        {".css", "text/css"}, {".png", "image/png"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"}, {".txt", "text/plain; charset=utf-8"}};
    // Compared by ending and with case, so "x.json" is not caught by ".js", and "x.PNG" falls
    // through to the general type.
    for (const auto& [end, type] : types) {
        std::string_view e(end);
        if (path.size() >= e.size() && path.substr(path.size() - e.size()) == e) return type;
    }
    return "application/octet-stream";
}

// A file of the game's folder, named by plain parts only: nothing above the folder, nothing hidden.
bool PlainRelative(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    // With <=, a path ending in '/' gets one more round, whose empty part refuses it: for "img/"
    // start becomes 4, which is the size. "img/a.png" passes.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Refusing a leading dot covers ".", ".." and hidden names at once. An escape such as
        // "%2e" fails below, as '%' is not among the allowed characters and the path is never
        // decoded.
        if (part.empty() || part[0] == '.') return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Gives nullopt when the file does not open or the read breaks; an empty file is an empty string,
// not a failure.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// What a route answers: now, on the loop, or later, on a request thread; or away: handed
// to the service, which calls back when it has the answer (a post, once checked and stored).
struct Routed {
    // Handle looks at away first, then later, and takes now when both are empty, so a route fills
    // just the one it means.
    Reply now;
    std::function<Reply()> later;
    std::function<void(std::function<void(Reply)> answered)> away;
};

class Session;

// Everything the loop and the sessions share. Declared so that the counts outlive the loop's
// handlers, and the request threads end before the loop.
struct Core {
    // Members are set up in the order they are declared: options takes o over first, so
    // loopThreads is read from options and no longer from o, and io can refer to the first loop
    // once loops is made.
    Core(Service& s, HttpOptions o) : service(s), options(std::move(o)), loops(MakeLoops(options.loopThreads)), io(*loops[0]) {}

    static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        // At least one loop is made even for a count of 0 or less, since io is bound to loops[0].
        // The hint of 1 tells Asio that a single thread runs each.
        for (int i = 0; i < std::max(1, count); ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    Service& service;
    HttpOptions options;
    std::string gamePage;  // /play/index.html, told that this server is its board

    std::mutex mutex;  // guards the counts and the sessions
    // Connections admitted and not yet released, those from trusted proxies included.
    uint32_t open = 0;
    std::unordered_map<std::string, uint32_t> perAddress;
    // Plain pointers that keep no session alive: each is put in by Start and taken out by the
    // session's destructor, both under the mutex.
    std::unordered_set<Session*> sessions;
    std::atomic<bool> draining{false};
    uint32_t away = 0;  // requests handed to the service and not yet answered (under mutex)
    std::condition_variable back;

    // One loop a thread, each a connection's for its life: no lock between the loops, no
    // strand. The first also accepts.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Touched by Accept alone, which runs before the loops start or on the first loop, so it needs
    // no lock.
    size_t nextLoop = 0;
    asio::io_context& io;
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io}, drainEnd{io};
    asio::signal_set signals{io};
    std::unique_ptr<asio::thread_pool> requests;

    void StopLoops() {
        for (auto& loop : loops) loop->stop();
    }

    bool Trusted(std::string_view address) const { return IsTrustedProxy(options.trustedProxies, address); }
    // A place for a new connection, or false when it would pass a cap.
    bool Admit(const std::string& peer, bool trusted) {
        std::lock_guard<std::mutex> lock(mutex);
        if (open >= options.maxConnections) return false;
        // Many clients may come through one trusted proxy, so its connections count toward the
        // total only. Release must be given the same trusted value, or the counts drift apart.
        if (!trusted) {
            uint32_t& mine = perAddress[peer];
            // With a cap of 2, the third connection from an address finds mine at 2 and is refused
            // before either count has changed.
            if (mine >= options.connectionsPerAddress) return false;
            ++mine;
        }
        ++open;
        return true;
    }
    // Called from the session's destructor, once for each admitted connection. An address whose
    // count falls to 0 is erased, so the map holds no more than the addresses now connected.
    void Release(const std::string& peer, bool trusted, Session* s) {
        std::lock_guard<std::mutex> lock(mutex);
        --open;
        sessions.erase(s);
        if (!trusted) {
            auto it = perAddress.find(peer);
            if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        }
        // In a drain the last connection to go ends the loops, without waiting for the rest of the
        // grace time.
        if (draining && open == 0) asio::post(io, [this] { StopLoops(); });
    }

    void Away() {
        std::lock_guard<std::mutex> lock(mutex);
        ++away;
    }
    void Back() {
        std::lock_guard<std::mutex> lock(mutex);
        // Notified with the mutex still held, so the server's destructor, which waits on back,
        // cannot go on to destroy it during this call.
        if (--away == 0) back.notify_all();
    }

    void Accept();
    void Accepted(tcp::socket socket);
    Routed Route(Request& req, const std::string& client);
    Routed ServeGame(std::string_view path);
    void BeginDrain(uint32_t graceMs);
};

constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr size_t kBufferBytes = 16 * 1024;  // the headers must fit whole; a body passes through

// One connection and its requests, one after another. Each pending operation holds a shared
// pointer to the session; when a handler ends without starting another, the session dies and its
// destructor gives the place back. Its state is touched on its own loop only, except while a
// request is handed off and the loop leaves it alone.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Core& core, tcp::socket socket, std::string peer, bool trusted)
        : core_(core), stream_(std::move(socket)), buffer_(kBufferBytes), peer_(std::move(peer)), trusted_(trusted) {}
    ~Session() { core_.Release(peer_, trusted_, this); }

    void Start() {
        {
            std::lock_guard<std::mutex> lock(core_.mutex);
            core_.sessions.insert(this);
        }
        // Start runs on the accepting loop, so the first step is sent over to the connection's
        // own. It cannot be done in the constructor, where shared_from_this does not work yet.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Next(); });
    }
    // On the loop: a connection waiting for its next request is closed; one in a request
    // closes after its answer.
    void CloseIfIdle() {
        if (idle_) stream_.close();
    }
    asio::any_io_executor Executor() { return stream_.get_executor(); }

private:
    std::chrono::milliseconds Ms(uint32_t ms) { return std::chrono::milliseconds(ms); }

    // Waits for a request's first byte, as long as a kept connection may idle.
    void Next() {
        if (core_.draining) return Close();
        // Bytes left over from the last read belong to a next request the client sent early;
        // waiting for more could stall on a request that is already here.
        if (buffer_.size() > 0) return Begin();
        // The buffer is empty at this point, so shrinking it frees the memory a large request
        // needed while the connection idles.
        if (buffer_.capacity() > 4096) buffer_.shrink_to_fit();
        idle_ = true;
        // When this time passes, the stream closes itself and the read ends with an error, which
        // leads to Close.
        stream_.expires_after(Ms(core_.options.idleMs));
        stream_.async_read_some(buffer_.prepare(1024), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->idle_ = false;
            if (ec) return self->Close();
            self->buffer_.commit(n);
            self->Begin();
        });
    }

    // From the first byte the whole request, headers and body, has requestMs.
    void Begin() {
        started_ = Clock::now();
        stream_.expires_after(Ms(core_.options.requestMs));
        // A parser reads one message only, so each request gets a new one, and its limits are set
        // again before any byte is parsed.
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(core_.options.headerBytes));
        parser_->body_limit(kMaxReplayBytes);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->OnHeader(ec);
        });
    }

    void OnHeader(beast::error_code ec) {
        if (ec) return Refuse(ec);
        Request& req = parser_->get();
        // Counts header lines, not bytes: with headerLines at 100, a request with 100 passes and
        // one with 101 gets a 431.
        if (static_cast<size_t>(std::distance(req.begin(), req.end())) > core_.options.headerLines) {
            return Fail(431, "the request has too many header lines");
        }
        // A request without a body is complete once its headers are read.
        if (parser_->is_done()) return Handle();
        // Such a client holds its body back until it is told to go on, so the interim answer has
        // to be written before the body is read.
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            asio::async_write(stream_, asio::buffer(kContinue, sizeof kContinue - 1),
                              [self = shared_from_this()](beast::error_code e, size_t) {
                                  if (e) return self->Close();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->Refuse(ec);
            self->Handle();
        });
    }

    // A request that could not be read whole: answered when it broke a rule, else dropped.
    void Refuse(beast::error_code ec) {
        if (ec == http::error::body_limit) return Fail(413, "a replay is at most 64 KB");
        // A full buffer speaks for headers that are too long only while they are still being read.
        if (ec == http::error::header_limit || (ec == http::error::buffer_overflow && !parser_->is_header_done())) {
            return Fail(431, "the request's headers are too long");
        }
        // The library's parsing errors share one category, reached here through one of its codes.
        // Any error in it gets a 400, except the two below, which mean that the peer ended the
        // connection before or within a request.
        static const beast::error_category& parsing = beast::error_code(http::error::bad_target).category();
        if (&ec.category() == &parsing && ec != http::error::end_of_stream && ec != http::error::partial_message) {
            return Fail(400, "not a request this server reads");
        }
        Close();  // the peer left, or took too long (the stream is closed then)
    }

    void Handle() {
        Request& req = parser_->get();
        keepAlive_ = req.keep_alive();
        head_ = req.method() == http::verb::head;
        client_ = peer_;
        // The header is read only from a trusted proxy, since any client can write one. Other
        // requests, and posts from anyone else, keep the peer's own address.
        if (req.method() == http::verb::post && trusted_) {
            std::vector<std::string_view> lines;
            // The library keeps fields of the same name next to each other, so the walk can stop
            // at the first other name. The views point into the request, which lives until Written
            // resets the parser.
            for (auto it = req.find("X-Forwarded-For"); it != req.end() && beast::iequals(it->name_string(), "X-Forwarded-For");
                 ++it) {
                lines.push_back(it->value());
            }
            client_ = PosterAddress(peer_, lines, core_.options.trustedProxies);
        }
        Routed routed = core_.Route(req, client_);
        if (routed.away) {
            // Counted before the hand-over, since the service may answer at once: a Back ahead of
            // its Away would take the unsigned count below 0.
            core_.Away();
            return routed.away([self = shared_from_this()](Reply reply) mutable {
                // The core and the executor are fetched first because self is moved into the
                // posted handler and is empty afterwards. Back comes last: until then the server's
                // destructor waits, so core is still there.
                Core& core = self->core_;
                const asio::any_io_executor loop = self->Executor();
                asio::post(loop, [self = std::move(self), reply = std::move(reply)]() mutable {
                    self->Respond(std::move(reply), false);
                });
                core.Back();  // the session is the loop's again by now
            });
        }
        if (!routed.later) return Respond(std::move(routed.now), false);
        asio::post(*core_.requests, [self = shared_from_this(), later = std::move(routed.later)] {
            Reply reply;
            // An exception that left a pool thread would end the process; here it costs one
            // request a 500.
            try {
                reply = later();
            } catch (...) {
                reply = JsonError(500, "the server failed");
            }
            asio::post(self->Executor(), [self, reply = std::move(reply)]() mutable {
                self->Respond(std::move(reply), false);
            });
        });
    }

    // An answer to a request broken off: sent, then the connection closed.
    void Fail(int status, const std::string& message) { Respond(JsonError(status, message), true); }

    void Respond(Reply reply, bool close) {
        status_ = reply.status;
        // A request refused before its headers were whole has no version to go by and is answered
        // as 1.1.
        const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
        // The connection is kept only if the client wants it, the request was read whole and no
        // drain has begun. A drain that begins later is caught by Next.
        kept_ = keepAlive_ && !close && !core_.draining;
        // The length of the body even for HEAD, which must announce what GET would send: for a
        // body of 1200 bytes, HEAD says Content-Length: 1200 and sends none of them.
        bytes_ = reply.body.size();
        // The answer as one string, written at once: a status line, a few headers, the body.
        out_.clear();
        out_.reserve(256 + (head_ ? 0 : reply.body.size()));
        out_ += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
        out_ += std::to_string(reply.status);
        out_ += ' ';
        out_ += http::obsolete_reason(static_cast<http::status>(reply.status));
        auto header = [this](std::string_view key, std::string_view value) {
            out_ += "\r\n";
            out_ += key;
            out_ += ": ";
            for (char c : value) out_ += c == '\r' || c == '\n' ? ' ' : c;  // ours, but never a header of their own
        };
        header("Content-Type", reply.contentType);
        header("Content-Length", std::to_string(bytes_));
        header("X-Content-Type-Options", "nosniff");
        header("Cache-Control", "no-store");
        for (const auto& [key, value] : reply.headers) header(key, value);
        if (!kept_) {
            header("Connection", "close");
        } else if (version == 10) {
            // HTTP/1.0 closes by default, so keeping the connection has to be said; in 1.1 it is
            // the rule.
            header("Connection", "keep-alive");
        }
        out_ += "\r\n\r\n";
        if (!head_) out_ += reply.body;
        stream_.expires_after(Ms(core_.options.writeMs));
        // The write reads from out_ itself, so out_ must not change until Written is called.
        asio::async_write(stream_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
            self->Written(ec);
        });
    }

    void Written(beast::error_code ec) {
        // Told for failed writes too, and on the connection's own loop, so with several loops
        // onRequest can be called from several threads at once. It must come before the parser is
        // reset, as the request is read from there.
        if (core_.options.onRequest && parser_) {
            RequestRecord r;
            // The request line is read before the rest: a request refused for its headers or
            // its length (413) still has one.
            {
                const Request& req = parser_->get();
                r.method = req.method_string();
                r.target = req.target();
                r.version = req.version();
                if (auto it = req.find(http::field::referer); it != req.end()) r.referer = it->value();
                if (auto it = req.find(http::field::user_agent); it != req.end()) r.userAgent = it->value();
            }
            r.status = status_;
            r.bytes = bytes_;
            r.ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
            r.peer = peer_;
            r.client = client_;
            core_.options.onRequest(r);
        }
        if (ec) return Close();
        if (!kept_) return Linger();
        // A kept connection does not hold on to the memory of one large answer, such as a game
        // file.
        if (out_.capacity() > 16 * 1024) std::string().swap(out_);
        parser_.reset();
        // Handle sets both, but a next request may fail before it gets there: without this, the
        // error answer after a HEAD would go out without its body.
        keepAlive_ = head_ = false;
        Next();
    }

    // After a last answer: no more is sent, what the client still sends is read and dropped
    // for a moment, so that its end of the connection is not reset before it reads the answer.
    void Linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(2));
        Drop(0);
    }
    void Drop(size_t dropped) {
        // What was read is thrown away before more room is asked for, as the buffer throws when it
        // would grow past kBufferBytes.
        buffer_.consume(buffer_.size());
        // The two seconds set in Linger run over all these reads together, so time or volume ends
        // them. 64 full reads of 4096 make exactly 256 KB, which still passes; the next one
        // closes.
        if (dropped > 256 * 1024) return Close();
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), dropped](beast::error_code ec, size_t n) {
            if (ec) return self->Close();
            self->Drop(dropped + n);
        });
    }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    Core& core_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string out_;  // the answer being written
    std::string peer_, client_;
    bool trusted_, keepAlive_ = false, kept_ = false, head_ = false, idle_ = false;
    int status_ = 0;
    size_t bytes_ = 0;
    Clock::time_point started_;
};

void Core::Accept() {
    // Taken in turn: with 4 loops, accepts 0 and 4 go to the first loop. The socket belongs to the
    // chosen loop, while this handler runs on the acceptor's.
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
        // An accept can finish just before a drain closes the acceptor, so a closed acceptor ends
        // the chain even without an error.
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {  // out of descriptors, most likely: a pause, not a loop on the error
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        Accepted(std::move(socket));
        Accept();
    });
}

void Core::Accepted(tcp::socket socket) {
    beast::error_code ec;
    tcp::endpoint remote = socket.remote_endpoint(ec);
    // The peer has left already; the socket closes as it goes out of scope, and nothing has been
    // counted yet.
    if (ec) return;
    std::string peer = CanonicalAddress(remote.address().to_string());
    bool trusted = Trusted(peer);
    socket.set_option(tcp::no_delay(true), ec);  // an answer is one small write: never held back
    if (!Admit(peer, trusted)) {
        static const std::string full = [] {
            std::string body = ErrorJson("too many connections");
            return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 5\r\n"
                   "Connection: close\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
        }();
        // One try without blocking: a peer that does not read must not hold up the accepting loop.
        // No Session is made and Admit took no place, so there is nothing to release.
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(full), ec);
        socket.close(ec);
        return;
    }
    // From here the session owns the place Admit gave. The handler posted by Start keeps it alive
    // once this temporary pointer is gone.
    std::make_shared<Session>(*this, std::move(socket), std::move(peer), trusted)->Start();
}

// Takes "/play" or a path that begins with "/play/", as Route checks. The page comes from memory;
// other files are read on a request thread, so that the disk does not hold up the loop.
Routed Core::ServeGame(std::string_view path) {
    Routed r;
    if (path == "/play") {
        r.now.status = 302;
        r.now.contentType = "text/plain; charset=utf-8";
        r.now.headers.emplace_back("Location", "/play/");  // so that the page's own files are found beside it
        return r;
    }
    if (path == "/play/" || path == "/play/index.html") {
        r.now.contentType = "text/html; charset=utf-8";
        r.now.body = gamePage;
        return r;
    }
    // Cuts off the 6 characters of "/play/": "/play/img/a.png" leaves "img/a.png". "/play" itself,
    // too short for this, has been answered above.
    std::string relative(path.substr(6));
    if (!PlainRelative(relative)) {
        r.now = JsonError(404, "no such address");
        return r;
    }
    std::string file = options.webDir + "/" + relative;
    r.later = [file] {
        std::optional<std::string> bytes = ReadFile(file);
        if (!bytes) return JsonError(404, "no such address");
        Reply reply;
        reply.contentType = TypeOf(file);
        reply.body = std::move(*bytes);
        return reply;
    };
    return r;
}

// Runs on the connection's loop, so what it calls directly must be quick and bear calls from
// several loops at once. The path and query are views into the request; what later and away need
// is copied or moved into them.
Routed Core::Route(Request& req, const std::string& client) {
    std::string_view target = req.target();
    size_t mark = target.find('?');
    std::string_view path = target.substr(0, mark);
    std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    const bool get = req.method() == http::verb::get || req.method() == http::verb::head;
    Routed r;
    auto wrong = [&](const char* allow) {
        r.now = JsonError(405, "method not allowed");
        r.now.headers.emplace_back("Allow", allow);
        return r;
    };
    // In this mode no other route is reached and the service is not asked.
    if (options.metricsOnly) {
        if (path != "/metrics") {
            r.now = JsonError(404, "no such address");
        } else if (!get) {
            return wrong("GET, HEAD");
        } else {
            r.now.contentType = "text/plain; version=0.0.4; charset=utf-8";
            r.now.body = options.metricsOnly();
        }
        return r;
    }

    if (path == "/api/v1/runs") {
        if (req.method() != http::verb::post) return wrong("POST");
        r.away = [this, name = Param(query, "name"), body = std::move(req.body()),
                  key = LimitKey(client)](std::function<void(Reply)> answered) mutable {
            service.PostRun(std::move(name), std::move(body), std::move(key), std::move(answered));
        };
        return r;
    }
    if (path == "/api/v1/top" || path == "/api/v1/daily") {
        if (!get) return wrong("GET, HEAD");
        // The boards: at once when the service holds the answer, else on a request thread.
        const bool daily = path == "/api/v1/daily";
        std::optional<std::string> limit = Param(query, "limit"), which = Param(query, daily ? "date" : "period");
        std::optional<Reply> ready = daily ? service.DailyWithoutStore(limit, which) : service.TopWithoutStore(limit, which);
        if (ready) {
            r.now = Public(std::move(*ready));
        } else {
            r.later = [this, daily, limit, which] {
                return Public(daily ? service.Daily(limit, which) : service.Top(limit, which));
            };
        }
        return r;
    }
    const std::string_view runs = "/api/v1/runs/";
    if (path.substr(0, runs.size()) == runs) {
        if (!get) return wrong("GET, HEAD");
        std::string id(path.substr(runs.size()));
        const std::string_view replay = "/replay";
        // The longer size asks for an id before the ending: "12/replay" asks for the replay of
        // "12", while "/replay" alone goes on to Run as an id.
        if (id.size() > replay.size() && id.compare(id.size() - replay.size(), replay.size(), replay) == 0) {
            id.resize(id.size() - replay.size());
            r.later = [this, id] { return Public(service.RunReplay(id)); };
        } else {
            r.later = [this, id] { return Public(service.Run(id)); };
        }
        return r;
    }
    if (path == "/") {
        if (!get) return wrong("GET, HEAD");
        r.later = [this, period = Param(query, "period")] { return service.Page(period); };
        return r;
    }
    if (path == "/healthz") {
        if (!get) return wrong("GET, HEAD");
        r.later = [this] { return service.Health(); };
        return r;
    }
    if (!options.webDir.empty() && (path == "/play" || path.substr(0, 6) == "/play/")) {
        if (!get) return wrong("GET, HEAD");
        return ServeGame(path);
    }
    r.now = JsonError(404, "no such address");
    return r;
}

// Must run on the first loop, which owns the acceptor and the timers. It stops accepting, closes
// idle connections and lets the others finish their answers; the loops end when the last has gone
// or graceMs is over.
void Core::BeginDrain(uint32_t graceMs) {
    // Set before the idle ones are closed, so that a session just coming to Next closes by itself.
    draining = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With no connection open, no Release will come to stop the loops.
        if (open == 0) return StopLoops();
        for (Session* s : sessions) {
            // A session in the set may be at the end of its life, but its destructor needs the
            // mutex held here before it can finish, so s can still be used. The weak pointer then
            // finds it gone and does nothing.
            asio::post(s->Executor(), [weak = s->weak_from_this()] {
                if (auto self = weak.lock()) self->CloseIfIdle();
            });
        }
    }
    drainEnd.expires_after(std::chrono::milliseconds(graceMs));
    drainEnd.async_wait([this](beast::error_code ec) {
        if (!ec) StopLoops();
    });
}

}  // namespace

struct HttpServer::Impl {
    explicit Impl(Service& s, HttpOptions o) : core(s, std::move(o)) {}
    Core core;
};

// An IPv6 address is put in brackets to set its colons apart from the port's: "::1" and 8080 give
// "[::1]:8080".
std::string HostPort(const std::string& host, int port) {
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {
    Core& core = impl_->core;
    if (!core.options.webDir.empty()) {
        // Read once, so a changed index.html shows only after a restart. A missing file reads as
        // empty, lacks the tag and ends in the same exception as a wrong page.
        std::string page = ReadFile(core.options.webDir + "/index.html").value_or("");
        const std::string empty = "<meta name=\"kippeldash-leaderboard\" content=\"\">";
        size_t at = page.find(empty);
        if (at == std::string::npos) throw std::runtime_error(core.options.webDir + "/index.html is not the game's page");
        page.replace(at, empty.size(), "<meta name=\"kippeldash-leaderboard\" content=\"/\">");
        core.gamePage = std::move(page);
    }
    core.requests = std::make_unique<asio::thread_pool>(static_cast<size_t>(std::max(1, core.options.threads)));
}

// Run must have returned before this, as nothing here waits for the loop threads. The order
// matters: the service's callbacks and the pool's tasks still post to the loops, so both must be
// done before impl_ goes.
HttpServer::~HttpServer() {
    Core& core = impl_->core;
    core.StopLoops();
    {
        // The posts under way are answered (to loops that no longer send) before they go.
        std::unique_lock<std::mutex> lock(core.mutex);
        core.back.wait(lock, [&core] { return core.away == 0; });
    }
    core.requests->join();  // before the loop and its sessions go
}

// Returns the port in use, which for port 0 is the one the system chose, or -1 with the reason in
// error if that is given. The host must be a numeric address; names are not looked up. After a
// failure the acceptor is closed, so Run returns false.
int HttpServer::Bind(const std::string& host, int port, std::string* error) {
    Core& core = impl_->core;
    beast::error_code ec;
    auto say = [&](const std::string& why) {
        if (error) *error = "cannot listen on " + HostPort(host, port) + ": " + why;
        beast::error_code ignored;
        core.acceptor.close(ignored);
        return -1;
    };
    asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) return say("not an address");
    tcp::endpoint at(address, static_cast<unsigned short>(port));
    core.acceptor.open(at.protocol(), ec);
    if (ec) return say(ec.message());
    // SO_REUSEADDR only, never SO_REUSEPORT: a second server on a port in use fails here
    // instead of sharing the traffic.
    core.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    core.acceptor.bind(at, ec);
    if (ec) return say(ec.message());
    core.acceptor.listen(1024, ec);  // a crowd connecting at once is not left to SYNs sent again
    if (ec) return say(ec.message());
    return core.acceptor.local_endpoint().port();
}

// Blocks until the loops are stopped, with the first loop on the calling thread. It works once: a
// stopped loop is not restarted, so a second call would return at once.
bool HttpServer::Run() {
    Core& core = impl_->core;
    if (!core.acceptor.is_open()) return false;
    // Requests away on their threads, and connections yet to come, keep each loop.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& loop : core.loops) guards.push_back(asio::make_work_guard(*loop));
    core.Accept();
    std::vector<std::thread> others;
    for (size_t i = 1; i < core.loops.size(); ++i) {
        others.emplace_back([&core, i] {
            platform::NameThisThread("kd-loop");
            core.loops[i]->run();
        });
    }
    core.io.run();
    for (auto& t : others) t.join();
    return true;
}

// Ends the loops at once, from any thread, and cuts off answers still being written; Drain lets
// them finish.
void HttpServer::Stop() { impl_->core.StopLoops(); }

// Call it before Run. The handler runs on the first loop as ordinary code, not inside a signal
// handler, so told may lock and allocate. It waits for one signal only: a second one during the
// drain is caught but changes nothing.
void HttpServer::DrainOnSignals(uint32_t graceMs, std::function<void(int signal)> told) {
    Core& core = impl_->core;
    core.signals.add(SIGTERM);
    core.signals.add(SIGINT);
    core.signals.async_wait([&core, graceMs, told = std::move(told)](beast::error_code ec, int signal) {
        if (ec) return;
        if (told) told(signal);
        core.BeginDrain(graceMs);
    });
}

void HttpServer::Drain(uint32_t graceMs) {
    Core& core = impl_->core;
    // Posted because the acceptor and timers belong to the first loop, which lets any thread call
    // this.
    asio::post(core.io, [&core, graceMs] { core.BeginDrain(graceMs); });
}

}  // namespace server
