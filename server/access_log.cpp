#include "server/access_log.h"

#include <chrono>
#include <ctime>

#include "server/text.h"

namespace server {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::tm Utc(int64_t unixMs) {
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    return t;
}

// "03/Jan/2027:03:05:00 +0000"
std::string CommonTime(int64_t unixMs) {
    const std::tm t = Utc(unixMs);
    char text[40];
    std::strftime(text, sizeof text, "%d/%b/%Y:%H:%M:%S +0000", &t);
    return text;
}

// "2027-01-03T03:05:00.123Z"
std::string IsoTime(int64_t unixMs) {
    const std::tm t = Utc(unixMs);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(unixMs % 1000));
    return std::string(text) + ms;
}

// Inside the combined format's quotes: a quote, a backslash and what is not printable ASCII
// as \xHH, so that no request can end its field or its line.
std::string Quoted(std::string_view text) {
    if (text.empty()) return "-";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

std::string Address(const RequestRecord& r) { return std::string(r.client.empty() ? r.peer : r.client); }

std::string Version(unsigned version) {
    return "HTTP/" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

}  // namespace

std::string CombinedLine(const RequestRecord& r, int64_t unixMs) {
    const std::string request = r.method.empty() ? "-" : std::string(r.method) + " " + std::string(r.target) + " " +
                                                             Version(r.version);
    return Quoted(Address(r)) + " - - [" + CommonTime(unixMs) + "] \"" + Quoted(request) + "\" " +
           std::to_string(r.status) + " " + std::to_string(r.bytes) + " \"" + Quoted(r.referer) + "\" \"" +
           Quoted(r.userAgent) + "\" " + Milliseconds(r.ms) + "\n";
}

std::string JsonLine(const RequestRecord& r, int64_t unixMs) {
    return "{\"time\":\"" + IsoTime(unixMs) + "\",\"address\":" + JsonString(Address(r)) +
           ",\"method\":" + JsonString(std::string(r.method)) + ",\"path\":" + JsonString(std::string(r.target)) +
           ",\"status\":" + std::to_string(r.status) + ",\"bytes\":" + std::to_string(r.bytes) +
           ",\"ms\":" + Milliseconds(r.ms) + ",\"referer\":" + JsonString(std::string(r.referer)) +
           ",\"user_agent\":" + JsonString(std::string(r.userAgent)) + "}\n";
}

std::string PostLine(const PostVerdict& v, int64_t unixMs, LogFormat format) {
    const bool stored = v.status == 201;
    if (format == LogFormat::Json) {
        return "{\"time\":\"" + IsoTime(unixMs) + "\",\"post\":" + JsonString(v.name) + ",\"address\":" +
               JsonString(v.address) + ",\"status\":" + std::to_string(v.status) +
               (stored ? ",\"id\":" + std::to_string(v.id) + ",\"score\":" + std::to_string(v.score) +
                             ",\"rank\":" + std::to_string(v.rank)
                       : ",\"reason\":" + (v.reason.empty() ? std::string("\"\"") : v.reason)) +
               ",\"ms\":" + Milliseconds(v.ms) + "}\n";
    }
    return "post [" + CommonTime(unixMs) + "] " + Quoted(v.address) + " \"" + Quoted(v.name) + "\" " +
           std::to_string(v.status) +
           (stored ? " stored id=" + std::to_string(v.id) + " score=" + std::to_string(v.score) +
                         " rank=" + std::to_string(v.rank)
                   : " refused " + (v.reason.empty() ? std::string("\"\"") : v.reason)) +
           " " + Milliseconds(v.ms) + "\n";
}

void AccessLog::Request(const RequestRecord& r) {
    if (format_ == LogFormat::Off) return;
    Write(format_ == LogFormat::Json ? JsonLine(r, NowMs()) : CombinedLine(r, NowMs()));
}

void AccessLog::Post(const PostVerdict& v) {
    if (format_ == LogFormat::Off) return;
    Write(PostLine(v, NowMs(), format_));
}

void AccessLog::Write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

}  // namespace server
