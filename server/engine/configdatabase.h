#pragma once

#include <QString>

class Database;

// StudioConfig.mdb: the five tables, created in this order with their fields in order.
void CreateConfigTables(Database &db);

// The largest counts the creation accepts: a Pod sits on a port 0..98 and carries at most
// 30 lines.
constexpr int MaxConfiguredInterfaces = 99;
constexpr int MaxConfiguredLines = MaxConfiguredInterfaces * 30;
