#include <httplib.h>

#include "platform/network.h"

namespace platform {

namespace {

// "https://host:port/base" into the part httplib connects to and the path before ours.
bool Split(const std::string& url, std::string* origin, std::string* path, std::string* error) {
    size_t scheme = url.find("://");
    std::string kind = scheme == std::string::npos ? "" : url.substr(0, scheme);
    if (kind != "http" && kind != "https") {
        *error = "the leaderboard's address must start with http:// or https://";
        return false;
    }
    size_t slash = url.find('/', scheme + 3);
    *origin = url.substr(0, slash);
    *path = slash == std::string::npos ? "/" : url.substr(slash);
    if (origin->size() <= scheme + 3) {
        *error = "the leaderboard's address names no host";
        return false;
    }
    return true;
}

std::string Said(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "cannot connect";
        case httplib::Error::ConnectionTimeout: return "no answer in time";
        case httplib::Error::Read: return "the answer broke off";
        case httplib::Error::Write: return "the request broke off";
        case httplib::Error::SSLConnection: return "no secure connection";
        case httplib::Error::SSLServerVerification: return "its certificate is not trusted";
        default: return httplib::to_string(error);
    }
}

HttpReply Request(const std::string& url, const std::string* body, const std::string& contentType) {
    HttpReply reply;
    std::string origin, path;
    if (!Split(url, &origin, &path, &reply.error)) return reply;
    httplib::Client client(origin);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(15, 0);
    client.set_write_timeout(15, 0);
    client.set_follow_location(false);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    client.enable_server_certificate_verification(true);
#endif
    httplib::Result result = body ? client.Post(path.c_str(), *body, contentType.c_str()) : client.Get(path.c_str());
    if (!result) {
        reply.error = Said(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    return reply;
}

}  // namespace

}  // namespace platform

// The module's one entry (http_module.cpp opens it): body null for a GET.
extern "C" __attribute__((visibility("default"))) void KdHttpRequest(const std::string* url, const std::string* body,
                                                                     const std::string* contentType,
                                                                     platform::HttpReply* reply) {
    *reply = platform::Request(*url, body, body ? *contentType : std::string());
}
