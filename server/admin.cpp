/*
 * Carries out the admin and backup commands on the board's database from the command line. Both
 * entry points read their arguments with the same parser into one Command, and only then open the
 * store, so a malformed option never reaches the database. Run then checks the verb and its
 * operand before it changes anything, and reports on standard output. Errors go to standard error,
 * and store exceptions are caught in the entry points and become exit status 1.
 */
#include "server/admin.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "parse/player_name.h"
#include "server/board_store.h"
#include "server/moderation.h"
#include "server/service.h"

namespace server {

namespace {

// The initial values are what holds when an option is left out: a SQLite file in the current
// directory, and at most 50 rows for list and audit.
struct Command {
    std::string db = "sqlite:leaderboard.db";
    std::string name, reason;
    bool flagged = false;
    int limit = 50;
    std::vector<std::string> words;  // the command and its operand
};

// Options may stand before, between or after the words, and a repeated option replaces the earlier
// value. On false, error holds the message and the command may be partly filled, so it must not be
// used.
bool Parse(const std::vector<std::string>& args, Command* c, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        // Split at the first equals sign: "--reason=a=b" gives the option --reason and the value
        // "a=b". Arguments without the two dashes are left whole, so a file name may contain the
        // sign.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Yields the option's value: the part after the equals sign if there was one, even an
        // empty one, otherwise the next argument, which is consumed by moving the loop's index.
        // That next argument is taken whatever it looks like, even if it starts with two dashes.
        auto take = [&]() {
            if (!hasValue && i + 1 < args.size()) value = args[++i], hasValue = true;
            if (!hasValue) *error = arg + " needs a value";
            return hasValue;
        };
        if (arg == "--db") {
            if (!take()) return false;
            c->db = value;
        } else if (arg == "--name") {
            if (!take()) return false;
            c->name = value;
        } else if (arg == "--reason") {
            if (!take()) return false;
            c->reason = value;
        } else if (arg == "--limit") {
            if (!take()) return false;
            // The tests run from left to right, so std::stoi sees only one to six digits and can
            // neither throw nor overflow. The last one refuses "0" and "000".
            if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1) {
                *error = "--limit takes a number from 1 to 999999";
                return false;
            }
            c->limit = std::stoi(value);
        } else if (arg == "--flagged") {
            c->flagged = true;
        } else if (arg.rfind("--", 0) == 0) {
            *error = "unknown option " + arg;
            return false;
        } else {
            // An argument with a single dash lands here too, as a word.
            c->words.push_back(arg);
        }
    }
    return true;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Digits only, as the API reads a run's id.
bool RunId(const std::string& text, int64_t* id) {
    // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the conversion
    // cannot overflow. Zero is refused as well, since the store uses id 0 for a run that was not
    // stored.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *id = std::stoll(text);
    return *id > 0;
}

// Returns the status for a usage error, so that callers can print the message and leave in one
// statement.
int Usage(const std::string& error) {
    std::fprintf(stderr, "kippeldash-server: %s\n%s", error.c_str(), AdminUsage().c_str());
    return 2;
}

// Needs at least one word, which AdminCommand has checked. Exceptions from the store pass through
// to it.
int Run(Store& store, const Command& c) {
    const std::string& verb = c.words[0];
    const std::string operand = c.words.size() > 1 ? c.words[1] : "";
    // The operand count is checked before the verb is known to exist: an unknown verb on its own
    // is told that it takes one operand, and with one it reaches the last line of this function.
    if (verb == "list" || verb == "audit") {
        if (c.words.size() != 1) return Usage(verb + " takes no operand");
    } else if (c.words.size() != 2) {
        return Usage(verb + " takes one operand");
    }
    if (verb == "list") {
        // When both options are given, --flagged wins and the name does not choose the listing.
        const Listing listing = c.flagged ? Listing::Flagged : c.name.empty() ? Listing::Recent : Listing::ByName;
        std::printf("%8s  %-16s %9s %8s %5s  %-16s  %s\n", "id", "name", "score", "updates", "flags", "stored (UTC)",
                    "state");
        // A run can be both removed and under a banned name; its state then reads "removed,
        // banned".
        for (const ListedRun& r : ListRuns(store, listing, c.name, c.limit)) {
            std::string state = r.removed ? "removed" : "";
            if (r.banned) state += state.empty() ? "banned" : ", banned";
            std::printf("%8lld  %-16s %9u %8u %5u  %-16s  %s\n", static_cast<long long>(r.run.id), r.run.name.c_str(),
                        r.run.score, r.run.updates, r.run.flags, UtcTime(r.run.created).c_str(), state.c_str());
        }
        return 0;
    }
    if (verb == "audit") {
        std::printf("%6s  %-16s  %-7s  %8s  %-16s  %s\n", "#", "when (UTC)", "what", "run", "name", "reason");
        for (const AuditRow& a : AuditLog(store, c.limit)) {
            // An entry with run id 0 concerns no single run and shows a dash. The temporary
            // strings behind the c_str calls live until printf has returned.
            std::printf("%6lld  %-16s  %-7s  %8s  %-16s  %s\n", static_cast<long long>(a.id), UtcTime(a.at).c_str(),
                        a.action.c_str(), a.runId ? std::to_string(a.runId).c_str() : "-", a.name.c_str(),
                        a.reason.c_str());
        }
        return 0;
    }
    if (verb == "remove" || verb == "restore") {
        int64_t id;
        if (!RunId(operand, &id)) return Usage(verb + " takes a run's id, a number");
        (verb == "remove" ? RemoveRun : RestoreRun)(store, id, c.reason, Now());
        // Reached only when the change went through without an exception.
        std::printf("run %lld %s\n", static_cast<long long>(id), verb == "remove" ? "removed" : "restored");
        return 0;
    }
    if (verb == "ban" || verb == "unban") {
        std::string name;
        // The cleaned form of the name is what gets banned and printed, not the operand as typed.
        if (!parse::CleanPlayerName(operand, &name)) return Usage(std::string("a name is ") + parse::kPlayerNameRule);
        (verb == "ban" ? BanName : UnbanName)(store, name, c.reason, Now());
        std::printf("%s %s\n", name.c_str(), verb == "ban" ? "banned" : "unbanned");
        return 0;
    }
    return Usage("unknown admin command " + verb);
}

}  // namespace

std::string AdminUsage() {
    return "Usage: kippeldash-server admin [--db URL] COMMAND\n"
           "  list [--name NAME | --flagged] [--limit N]   runs, newest first (flagged: removed or banned)\n"
           "  remove ID [--reason TEXT]                    take a run off the board (kept, for restore)\n"
           "  restore ID [--reason TEXT]                   put a removed run back\n"
           "  ban NAME [--reason TEXT]                     the name's runs leave the board, its posts get 403\n"
           "  unban NAME [--reason TEXT]\n"
           "  audit [--limit N]                            what was done, newest first\n"
           "       kippeldash-server backup [--db sqlite:PATH] FILE   a consistent copy while it serves\n";
}

int AdminCommand(const std::vector<std::string>& args) {
    // Help is looked for before parsing, because Parse would refuse "--help" as an unknown option.
    // It is recognised only as the first argument.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(AdminUsage().c_str(), stdout);
        return 0;
    }
    Command c;
    std::string error;
    if (!Parse(args, &c, &error)) return Usage(error);
    if (c.words.empty()) return Usage("admin needs a command");
    try {
        // One connection is enough, as the command makes its calls one after another.
        std::unique_ptr<Store> store = OpenStore(c.db, 1);
        return Run(*store, c);
    } catch (const Refused& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
    } catch (const StoreError& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
    }
    return 1;
}

// Uses the same parser as the admin commands, but only the database URL and the single word, the
// file to write, matter here.
int BackupCommand(const std::vector<std::string>& args) {
    Command c;
    std::string error;
    if (!Parse(args, &c, &error)) return Usage(error);
    if (c.words.size() != 1) return Usage("backup takes one FILE");
    try {
        std::unique_ptr<Store> store = OpenStore(c.db, 1);
        // A database without a built-in copy throws StoreError here, which ends in status 1 and
        // the cause on standard error.
        store->Backup(c.words[0]);
        std::printf("kippeldash-server: the board is copied to %s\n", c.words[0].c_str());
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
    }
    return 1;
}

}  // namespace server
