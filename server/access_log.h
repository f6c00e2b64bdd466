#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "server/http_server.h"
#include "server/service.h"

// One line a request and one a post, on standard output: the combined format of web servers
// (with the milliseconds after it) or JSON lines, chosen by --access-log.
namespace server {

enum class LogFormat { Off, Combined, Json };

// Milliseconds since 1970, UTC.
std::string CombinedLine(const RequestRecord& r, int64_t unixMs);
std::string JsonLine(const RequestRecord& r, int64_t unixMs);
std::string PostLine(const PostVerdict& v, int64_t unixMs, LogFormat format);

class AccessLog {
public:
    AccessLog(LogFormat format, std::FILE* out) : format_(format), out_(out) {}
    void Request(const RequestRecord& r);
    void Post(const PostVerdict& v);

private:
    void Write(const std::string& line);
    LogFormat format_;
    std::FILE* out_;
    std::mutex mutex_;
};

}  // namespace server
