#include "server/http_server.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/listen_queue.h"

namespace server {

namespace {

std::optional<std::string> Param(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return std::nullopt;
    return req.get_param_value(key);
}

void Send(const Reply& reply, httplib::Response* res) {
    res->status = reply.status;
    for (const auto& [key, value] : reply.headers) res->set_header(key, value);
    res->set_content(reply.body, reply.contentType.c_str());
}

// Anyone's page may read the board: it is public, and nothing is sent with cookies.
void Public(httplib::Response* res) { res->set_header("Access-Control-Allow-Origin", "*"); }

const char* Reason(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "no such address";
        case 405: return "method not allowed";
        case 413: return "a replay is at most 64 KB";
        case 414: return "the address is too long";
        default: return "the request failed";
    }
}

// The game's page at /play/, told that this server is its board (the page then shows it).
void ServeGame(httplib::Server* http, const std::string& dir) {
    std::ifstream in(dir + "/index.html", std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string empty = "<meta name=\"kippeldash-leaderboard\" content=\"\">";
    size_t at = page.find(empty);
    if (!in || at == std::string::npos) throw std::runtime_error(dir + "/index.html is not the game's page");
    page.replace(at, empty.size(), "<meta name=\"kippeldash-leaderboard\" content=\"/\">");
    // Before the folder's own files, which httplib serves ahead of any route.
    http->set_pre_routing_handler([page](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET") return httplib::Server::HandlerResponse::Unhandled;
        if (req.path == "/play") {
            res.set_redirect("/play/");  // so that the page's own files are found beside it
        } else if (req.path == "/play/" || req.path == "/play/index.html") {
            res.set_content(page, "text/html; charset=utf-8");
        } else {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    http->set_mount_point("/play", dir);
    http->set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
}

}  // namespace

// httplib's server, with its listening socket in reach.
struct Listener : httplib::Server {
    int Socket() const { return static_cast<int>(svr_sock_); }
};

struct HttpServer::Impl {
    Listener http;
};

HttpServer::HttpServer(Service& service, HttpOptions options) : impl_(std::make_unique<Impl>()) {
    httplib::Server& http = impl_->http;
    int threads = options.threads < 1 ? 1 : options.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // A slow or endless body never ties up a thread for long, nor fills memory.
    http.set_payload_max_length(kMaxReplayBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_tcp_nodelay(true);  // an answer is one small write: never held back for an ACK
    // A client keeps its connection: httplib listens with a backlog of 5, so a crowd of new
    // connections at once waits for SYNs sent again.
    http.set_keep_alive_max_count(100000);
    http.set_keep_alive_timeout(5);
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

    bool behindProxy = options.behindProxy;
    http.Post("/api/v1/runs", [&service, behindProxy](const httplib::Request& req, httplib::Response& res) {
        std::string address = req.remote_addr;
        if (behindProxy && req.has_header("X-Forwarded-For")) {
            std::string chain = req.get_header_value("X-Forwarded-For");
            size_t comma = chain.rfind(',');
            address = chain.substr(comma == std::string::npos ? 0 : comma + 1);
        }
        Send(service.PostRun(Param(req, "name"), req.body, address), &res);
    });
    http.Get("/api/v1/top", [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.Top(Param(req, "limit"), Param(req, "period")), &res);
        Public(&res);
    });
    http.Get(R"(/api/v1/runs/([^/]+))", [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.Run(req.matches[1]), &res);
        Public(&res);
    });
    http.Get(R"(/api/v1/runs/([^/]+)/replay)", [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.RunReplay(req.matches[1]), &res);
        Public(&res);
    });
    http.Get("/", [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.Page(Param(req, "period")), &res);
    });
    if (!options.webDir.empty()) ServeGame(&http, options.webDir);
    http.Get("/healthz", [&service](const httplib::Request&, httplib::Response& res) {
        Send(service.Health(), &res);
    });
    // What httplib answers itself (no route, a body too long, a bad request) as JSON too.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(ErrorJson(Reason(res.status)), "application/json");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(ErrorJson("the server failed"), "application/json");
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
    int bound = port == 0 ? impl_->http.bind_to_any_port(host) : impl_->http.bind_to_port(host, port) ? port : -1;
    // httplib listens with a backlog of 5; a hundred clients connecting at once need more.
    if (bound > 0) platform::LengthenListenQueue(impl_->http.Socket(), 1024);
    return bound;
}

bool HttpServer::Run() { return impl_->http.listen_after_bind(); }

void HttpServer::Stop() { impl_->http.stop(); }

}  // namespace server
