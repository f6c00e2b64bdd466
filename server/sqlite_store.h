#pragma once

#include <memory>
#include <string>

#include "server/board_store.h"

namespace server {

// The database file at path, made when missing; in WAL mode with a full sync at each commit.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections);

}  // namespace server
