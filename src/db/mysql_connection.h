// What every connection of the MySQL driver is opened with: the Connector/C options
// and the session settings sent after the login. The open benchmark opens a plain
// Connector/C connection with the same to compare the driver's open against.
#pragma once

#include "db/connection_info.h"

#include <string>

struct st_mysql;

void ApplyMySqlOptions(bool ssl, const ServerWaits& waits, st_mysql* handle);
// The one statement of the session settings.
std::string MySqlSessionSettings(const ServerWaits& waits);
