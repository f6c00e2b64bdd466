// The leaderboard's requests through WinHTTP, Windows' own HTTP client (a system DLL): http://
// and https:// with the system's certificates, bounded as on the other systems: a few seconds
// for a whole answer, 256 KB at most.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <string>

#include "platform/network.h"

namespace platform {

namespace {

// The read loop tests this before it appends, so an answer of exactly 262144 bytes still passes
// and one byte more fails the request.
constexpr size_t kMaxAnswerBytes = 256 * 1024;
// The first two bound single steps inside WinHTTP. kWholeSeconds is compared with the clock only
// between reads, so a read already waiting ends by its own timeout.
constexpr int kConnectMs = 3000, kAnswerMs = 5000, kWholeSeconds = 8;

// The first call measures, the second fills. The explicit length keeps a terminator out of the
// count, and empty text returns early because MultiByteToWideChar fails on length 0. A failed
// conversion also gives an empty string.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

// Owns one WinHTTP handle. A copy would close it twice, so copying is deleted. Request declares
// session, connection and request in that order, and every return closes them in reverse.
struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET handle) : h(handle) {}
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Takes the code rather than fetching it, so callers read GetLastError straight after the failing
// call.
std::string Said(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "cannot connect";
        case ERROR_WINHTTP_TIMEOUT: return "no answer in time";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "the answer broke off";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the answer is not HTTP";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return "its certificate is not trusted";
        default: return "the request failed (WinHTTP error " + std::to_string(error) + ")";
    }
}

// A null body makes a GET; any other, even an empty string, makes a POST. A failure fills only
// reply.error. An HTTP status such as 404 is no failure here: it comes back with its body.
HttpReply Request(const std::string& url, const std::string* body, const std::string& contentType) {
    HttpReply reply;
    std::wstring address = Wide(url);
    // WinHttpCrackUrl copies each part into these buffers because both pointer and length are set.
    // It fails when a part does not fit, which ends the request with the address message below.
    wchar_t host[256] = {}, path[2048] = {}, query[2048] = {};
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    parts.lpszExtraInfo = query;
    parts.dwExtraInfoLength = 2048;
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        reply.error = "the leaderboard's address must start with http:// or https://";
        return reply;
    }
    // Taken before connecting, so time spent there counts too: if the headers arrive after 6 s,
    // about 2 s remain for the body.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWholeSeconds);
    // A direct connection, as the other systems make it.
    Handle session(WinHttpOpen(L"kippeldash", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.h) {
        reply.error = Said(GetLastError());
        return reply;
    }
    // In order: resolve, connect, send, receive. Set on the session before the others are opened,
    // because they inherit its values.
    WinHttpSetTimeouts(session.h, kConnectMs, kConnectMs, kAnswerMs, kAnswerMs);
    Handle connection(WinHttpConnect(session.h, host, parts.nPort, 0));
    // The extra part keeps its question mark, so "/top" and "?n=5" join to "/top?n=5".
    std::wstring target = std::wstring(path) + query;
    // A failed connection passes on as null, so the one check below covers both steps.
    Handle request(connection.h ? WinHttpOpenRequest(connection.h, body ? L"POST" : L"GET", target.c_str(), nullptr,
                                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                     parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
                                : nullptr);
    if (!request.h) {
        reply.error = Said(GetLastError());
        return reply;
    }
    // Must be set before sending. A 3xx answer then reaches the caller as its status instead of
    // being followed.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    // The headers as a whole, however slowly they come.
    DWORD headersMs = kAnswerMs;
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, sizeof headersMs);
    const std::wstring headers = body ? L"Content-Type: " + Wide(contentType) + L"\r\n" : std::wstring();
    // The parameter is not const, but the body is only read. The session was opened without the
    // async flag, so the caller's string need only outlive this call.
    void* data = body ? const_cast<char*>(body->data()) : WINHTTP_NO_REQUEST_DATA;
    const DWORD length = body ? static_cast<DWORD>(body->size()) : 0;
    // The length -1 lets WinHTTP count the header text up to its terminator. Giving the body's
    // length twice says that all of it goes with this call, with no later writes.
    if (!WinHttpSendRequest(request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), data, length, length, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr)) {
        reply.error = Said(GetLastError());
        return reply;
    }
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        reply.error = Said(GetLastError());
        return reply;
    }
    std::string received;
    char chunk[8192];
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            reply.error = "no whole answer within " + std::to_string(kWholeSeconds) + " s";
            return reply;
        }
        DWORD got = 0;
        if (!WinHttpReadData(request.h, chunk, sizeof chunk, &got)) {
            reply.error = Said(GetLastError());
            return reply;
        }
        // A successful read of zero bytes marks the end of the answer.
        if (got == 0) break;
        if (received.size() + got > kMaxAnswerBytes) {
            reply.error = "the answer is longer than " + std::to_string(kMaxAnswerBytes / 1024) + " KB";
            return reply;
        }
        received.append(chunk, got);
    }
    // Set only after the whole body is in, so a partial answer never reaches the caller.
    reply.status = static_cast<int>(status);
    reply.body = std::move(received);
    return reply;
}

}  // namespace

HttpReply HttpGet(const std::string& url) { return Request(url, nullptr, ""); }

HttpReply HttpPost(const std::string& url, const std::string& body, const std::string& contentType) {
    return Request(url, &body, contentType);
}

}  // namespace platform
