#include "server/options.h"

namespace server {

namespace {

bool ParseCount(const std::string& text, uint32_t low, uint32_t high, uint32_t* value) {
    if (text.empty() || text.size() > 6) return false;
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

}  // namespace

bool ParseListen(const std::string& text, std::string* host, int* port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = text.substr(0, colon);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    uint32_t p;
    if (!ParseCount(text.substr(colon + 1), 0, 65535, &p)) return false;
    *host = h.empty() ? "0.0.0.0" : h;
    *port = static_cast<int>(p);
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto take = [&]() {
            if (!hasValue && i + 1 < args.size()) {
                value = args[++i];
                hasValue = true;
            }
            if (!hasValue) *error = arg + " needs a value";
            return hasValue;
        };
        auto count = [&](uint32_t low, uint32_t high, uint32_t* out) {
            if (!take()) return false;
            if (ParseCount(value, low, high, out)) return true;
            *error = arg + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        };
        uint32_t n = 0;
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--version") {
            o->version = true;
        } else if (arg == "--behind-proxy") {
            o->behindProxy = true;
        } else if (arg == "--listen") {
            if (!take()) return false;
            if (!ParseListen(value, &o->host, &o->port)) {
                *error = "--listen takes ADDRESS:PORT, such as 127.0.0.1:8080";
                return false;
            }
        } else if (arg == "--web") {
            if (!take()) return false;
            o->webDir = value;
        } else if (arg == "--db") {
            if (!take()) return false;
            o->db = value;
        } else if (arg == "--workers") {
            if (!count(1, 1024, &o->workers)) return false;
        } else if (arg == "--queue") {
            if (!count(1, 100000, &o->queue)) return false;
        } else if (arg == "--threads") {
            if (!count(1, 4096, &n)) return false;
            o->threads = static_cast<int>(n);
        } else if (arg == "--db-connections") {
            if (!count(1, 1000, &o->dbConnections)) return false;
        } else if (arg == "--verify-timeout") {
            if (!count(1, 3600, &o->verifyTimeoutS)) return false;
        } else if (arg == "--posts-per-minute") {
            if (!count(0, 100000, &o->limits.perMinute)) return false;
        } else if (arg == "--burst") {
            if (!count(1, 100000, &o->limits.burst)) return false;
        } else {
            *error = "unknown option " + arg + " (see --help)";
            return false;
        }
    }
    return true;
}

std::string UsageText() {
    return "Usage: kippeldash-server [OPTION]...\n"
           "The Kippel Dash!! leaderboard: every run posted is re-played here, and only the score\n"
           "the rules compute goes on the board.\n\n"
           "  --listen ADDR:PORT      where to answer (127.0.0.1:8080; port 0: any free port)\n"
           "  --db URL                sqlite:PATH (sqlite:leaderboard.db) or postgresql://...;\n"
           "                          a password from the URL, PGPASSWORD or ~/.pgpass\n"
           "  --workers N             threads that re-play runs (one a core)\n"
           "  --queue N               runs waiting to be re-played before a post gets 503 (64)\n"
           "  --threads N             connections served at once (128)\n"
           "  --db-connections N      connections to the database (16)\n"
           "  --verify-timeout S      the longest a post waits for its check (20)\n"
           "  --posts-per-minute N    posts from one address a minute, 0 for no limit (6)\n"
           "  --burst N               posts from one address at once (3)\n"
           "  --web DIR               serve the game's page (the web build in DIR) at /play/,\n"
           "                          with this board under it\n"
           "  --behind-proxy          the poster's address is the last of X-Forwarded-For\n"
           "  --help, --version\n\n"
           "       kippeldash-server admin [--db URL] list|remove|restore|ban|unban|audit ...\n"
           "       kippeldash-server backup [--db sqlite:PATH] FILE\n"
           "                          moderate the board, copy it while it serves (admin --help)\n";
}

}  // namespace server
