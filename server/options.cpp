/*
 * Turns the command line into Options, stopping at the first argument it cannot use with a
 * one-line message for main to print. Each argument is split into a name and perhaps a value, then
 * matched in one chain of branches that fetch and check the value through two small lambdas.
 * Fields whose option is not given are left as the caller had them, and an option given twice
 * keeps the last value, except for the proxies, which add up. After a failure the Options may be
 * partly filled, so they should not be used.
 */
#include "server/options.h"

#include "parse/whole_number.h"

namespace server {

using parse::ParseWholeNumber;

bool ParseListen(const std::string& text, std::string* host, int* port) {
    // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:8080" gives
    // "[::1]" and 8080, and the brackets are then taken off to leave "::1".
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = text.substr(0, colon);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    uint32_t p;
    if (!ParseWholeNumber(text.substr(colon + 1), 0u, 65535u, &p)) return false;
    *host = h.empty() ? "0.0.0.0" : h;
    *port = static_cast<int>(p);
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        // Only the first "=" splits, so "--db=sqlite:a=b" keeps "sqlite:a=b" whole. "--web="
        // counts as having a value, an empty one, and does not reach for the next argument.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto take = [&]() {
            // Moving i on makes the loop skip the value it has used. The next argument is taken
            // whatever it looks like, even when it starts with "--".
            if (!hasValue && i + 1 < args.size()) {
                value = args[++i];
                hasValue = true;
            }
            if (!hasValue) *error = arg + " needs a value";
            return hasValue;
        };
        // Expects both ends of the range to be allowed, and names them in the message. When the
        // value is missing, the message from take stands.
        auto count = [&](uint32_t low, uint32_t high, uint32_t* out) {
            if (!take()) return false;
            if (ParseWholeNumber(value, low, high, out)) return true;
            *error = arg + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        };
        uint32_t n = 0;
        // Parsing goes on after --help and --version, so a bad option later on the line still
        // fails, and main reports that instead.
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--version") {
            o->version = true;
        } else if (arg == "--behind-proxy") {
            // It trusted X-Forwarded-For from anyone: a client could post as any address.
            *error = "--behind-proxy is gone: name the proxies with --trusted-proxy CIDR (such as --trusted-proxy 127.0.0.1)";
            return false;
        } else if (arg == "--trusted-proxy") {
            if (!take()) return false;
            Cidr block;
            if (!ParseCidr(value, &block)) {
                *error = "--trusted-proxy takes an address or ADDRESS/BITS, such as 10.0.0.0/8 or fd00::/8";
                return false;
            }
            // Added to the list rather than replacing it, which is what makes the option
            // repeatable.
            o->trustedProxies.push_back(block);
        } else if (arg == "--max-connections") {
            // This is a ceiling, not a promise: main lowers it to what the descriptor limit
            // leaves. With 1024 descriptors and 16 database connections, 1024 - 64 - 16 = 944 are
            // open at most.
            if (!count(1, 1000000, &o->maxConnections)) return false;
        } else if (arg == "--connections-per-address") {
            if (!count(1, 1000000, &o->connectionsPerAddress)) return false;
        } else if (arg == "--request-timeout") {
            // Main turns the seconds into milliseconds in 32 bits. The upper limits on the
            // timeouts keep that from overflowing: the largest, 3600, makes 3,600,000.
            if (!count(1, 600, &o->requestTimeoutS)) return false;
        } else if (arg == "--idle-timeout") {
            if (!count(1, 3600, &o->idleTimeoutS)) return false;
        } else if (arg == "--tracked-addresses") {
            if (!count(1, 10000000, &o->limits.addresses)) return false;
        } else if (arg == "--listen") {
            if (!take()) return false;
            if (!ParseListen(value, &o->host, &o->port)) {
                *error = "--listen takes ADDRESS:PORT, such as 127.0.0.1:8080";
                return false;
            }
        } else if (arg == "--metrics-listen") {
            if (!take()) return false;
            // Main starts the second server for any port from 0 up, so port 0 also turns the
            // figures on, at a free port that it prints.
            if (!ParseListen(value, &o->metricsHost, &o->metricsPort)) {
                *error = "--metrics-listen takes ADDRESS:PORT, such as 127.0.0.1:9100";
                return false;
            }
        } else if (arg == "--access-log") {
            if (!take()) return false;
            // Checked here because main treats whatever is neither json nor off as combined, so a
            // misspelt format would pass silently.
            if (value != "combined" && value != "json" && value != "off") {
                *error = "--access-log takes combined, json or off";
                return false;
            }
            o->accessLog = value;
        } else if (arg == "--stop-grace") {
            if (!count(1, 600, &o->stopGraceS)) return false;
        } else if (arg == "--web") {
            if (!take()) return false;
            o->webDir = value;
        } else if (arg == "--db") {
            if (!take()) return false;
            o->db = value;
        } else if (arg == "--workers") {
            // Starts at 1 because main reads 0 as "not given" and then uses the number of hardware
            // threads.
            if (!count(1, 1024, &o->workers)) return false;
        } else if (arg == "--queue") {
            if (!count(1, 100000, &o->queue)) return false;
        } else if (arg == "--threads") {
            // Goes through n because count writes an unsigned number and threads is an int; 4096
            // fits either.
            if (!count(1, 4096, &n)) return false;
            o->threads = static_cast<int>(n);
        } else if (arg == "--db-connections") {
            if (!count(1, 1000, &o->dbConnections)) return false;
        } else if (arg == "--verify-timeout") {
            if (!count(1, 3600, &o->verifyTimeoutS)) return false;
        } else if (arg == "--posts-per-minute") {
            // The one count that may be 0, which stands for no limit; the burst below still starts
            // at 1.
            if (!count(0, 100000, &o->limits.perMinute)) return false;
        } else if (arg == "--burst") {
            if (!count(1, 100000, &o->limits.burst)) return false;
        } else {
            *error = "unknown option " + arg + " (see --help)";
            // Bare words end here too, as no branch takes them; main has already handled a leading
            // "admin" or "backup".
            return false;
        }
    }
    return true;
}

// The defaults in brackets are plain text, not read from Options, so a changed default or a new
// option has to be written here as well.
std::string UsageText() {
    return "Usage: kippeldash-server [OPTION]...\n"
           "The Kippel Dash!! leaderboard: every run posted is re-played here, and only the score\n"
           "the rules compute goes on the board.\n\n"
           "  --listen ADDR:PORT      where to answer (127.0.0.1:8080; port 0: any free port)\n"
           "  --db URL                sqlite:PATH (sqlite:leaderboard.db) or postgresql://...;\n"
           "                          a password from the URL, PGPASSWORD or ~/.pgpass\n"
           "  --workers N             threads that re-play runs (one a core)\n"
           "  --queue N               runs waiting to be re-played before a post gets 503 (64)\n"
           "  --threads N             reads waiting on the database at once (128)\n"
           "  --max-connections N     connections open at once (10000)\n"
           "  --connections-per-address N  from one address, a trusted proxy's not counted (64)\n"
           "  --request-timeout S     from a request's first byte to its last (5)\n"
           "  --idle-timeout S        a kept connection between requests (10)\n"
           "  --access-log FORMAT     a line a request and a post on standard output: combined\n"
           "                          (the web servers' format, then milliseconds), json, off\n"
           "  --metrics-listen ADDR:PORT  GET /metrics (Prometheus text) there; off unless given\n"
           "  --stop-grace S          on SIGTERM or SIGINT, how long posts under way have to be\n"
           "                          answered before the server stops (10)\n"
           "  --db-connections N      connections to the database (16)\n"
           "  --verify-timeout S      the longest a post waits for its check (20)\n"
           "  --posts-per-minute N    posts from one address a minute, 0 for no limit (6)\n"
           "  --burst N               posts from one address at once (3)\n"
           "  --tracked-addresses N   addresses the limits remember, the least recent\n"
           "                          forgotten first (50000)\n"
           "  --web DIR               serve the game's page (the web build in DIR) at /play/,\n"
           "                          with this board under it\n"
           "  --trusted-proxy CIDR    a proxy in front (repeatable): from it, the poster is the\n"
           "                          rightmost X-Forwarded-For address that is no such proxy\n"
           "  --help, --version\n";
}

}  // namespace server
