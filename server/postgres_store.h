#pragma once

#include <memory>
#include <string>

#include "server/board_store.h"

namespace server {

// The database named by a libpq connection string or URL; a password comes from the URL,
// PGPASSWORD or the password file, never from here.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections);

}  // namespace server
