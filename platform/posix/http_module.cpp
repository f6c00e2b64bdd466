/*
 * Passes each request through one function pointer that the first call looks up in a shared
 * library. HttpGet and HttpPost both go to Send, which runs Open once; Open leaves either entry or
 * failure set, and later calls only read them. A failed opening is therefore final for the
 * process: every later request returns the same text.
 */
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>

#include "platform/network.h"

// The requests, from kippeldash-http.so (http_client.cpp), opened at the first one: beside the
// running program, else where it is installed. Never from a search path or the working
// directory, which are anyone's.
namespace platform {

namespace {

using Request = void (*)(const std::string*, const std::string*, const std::string*, HttpReply*);

Request entry = nullptr;
std::string failure;

std::string BesideProgram() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string program(path, static_cast<size_t>(n));
    const size_t slash = program.rfind('/');
    // "/opt/kd/game" gives "/opt/kd/kippeldash-http.so"; Open skips an empty result.
    return slash == std::string::npos ? "" : program.substr(0, slash + 1) + "kippeldash-http.so";
}

void Open() {
    std::string said;
    for (const std::string& path : {BesideProgram(), std::string(KD_HTTP_MODULE)}) {
        // An absent file leaves said alone, so an error from the first path survives when the
        // second is missing.
        if (path.empty() || access(path.c_str(), F_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) {
            // dlsym checks no types: Request must match KdHttpRequest's parameters, and both sides
            // must agree on HttpReply's layout.
            entry = reinterpret_cast<Request>(dlsym(module, "KdHttpRequest"));
            if (entry != nullptr) return;
        }
        const char* why = dlerror();
        said = why != nullptr ? why : path + " has no requests in it";
    }
    failure = said.empty() ? "no network library (" + std::string(KD_HTTP_MODULE) + " is missing)" : said;
}

HttpReply Send(const std::string& url, const std::string* body, const std::string& contentType) {
    static std::once_flag opened;
    std::call_once(opened, Open);
    HttpReply reply;
    if (entry == nullptr) {
        reply.error = failure;
        return reply;
    }
    entry(&url, body, &contentType, &reply);
    return reply;
}

}  // namespace

HttpReply HttpGet(const std::string& url) { return Send(url, nullptr, ""); }

HttpReply HttpPost(const std::string& url, const std::string& body, const std::string& contentType) {
    return Send(url, &body, contentType);
}

}  // namespace platform
