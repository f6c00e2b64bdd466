#pragma once

#include <string>
#include <vector>

// kippeldash-server's commands beside serving, on the same --db:
//   admin [--db URL] list [--name NAME | --flagged] [--limit N] | remove ID | restore ID |
//         ban NAME | unban NAME (each with [--reason TEXT]) | audit [--limit N]
//   backup [--db URL] FILE
// Each returns the process's exit status: 0 done, 1 refused or failed, 2 a usage error.
namespace server {

int AdminCommand(const std::vector<std::string>& args);
int BackupCommand(const std::vector<std::string>& args);
std::string AdminUsage();

}  // namespace server
