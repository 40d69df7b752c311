#pragma once

#include <QList>
#include <QString>

class Database;

// StudioConfig.mdb: the five tables, created in this order with their fields in order.
void CreateConfigTables(Database &db);
// One Pods row; portLines[k-1] is the line wired to port k (missing ports hold 0).
void AddPodRow(Database &db, int number, const QString &name, int commPort, int type,
               const QList<int> &portLines = {});
// One StudioDefs row; ports[j-1] is the Pod port of studio line j (missing lines hold 0).
// The engine gives its CountID.
void AddStudioRow(Database &db, int number, const QString &name, int podNumber,
                  const QList<int> &ports = {}, bool kappa1 = true, bool kappa2 = true,
                  bool mitel1 = true, bool mitel2 = true);
// The rows every configuration holds: the serial ports 0 to 99 and the three Pod types.
void AddStandardConfigRows(Database &db);

// A configuration needs at least one studio group; a file without one (the remains of a
// set-up that was stopped) leads back to the set-up.
bool HasStudio(const Database &db);
// Where the set-up builds a new configuration before it puts it at `path`.
QString ConfigBuildPath(const QString &path);
// Where an existing configuration without a studio is kept when the set-up replaces it.
QString UnusableConfigPath(const QString &path);

// The largest counts the creation accepts: a Pod sits on a port 0..98 and carries at most
// 30 lines.
constexpr int MaxConfiguredInterfaces = 99;
constexpr int MaxConfiguredLines = MaxConfiguredInterfaces * 30;
