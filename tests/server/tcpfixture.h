#pragma once

#include "tests/server/tcpconsole.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"

#include <QByteArray>

#include <memory>

class Linehub;

// A Linehub serving consoles over TCP, with two Pods on simulators, started afresh for each
// test function:
//   Pod A: type 1 on COM5, lines 1 to 10 on its ports 1 to 10; studio "Studio A" (group 1)
//          has its studio lines 1 to 10 on ports 1 to 10.
//   Pod B: type 2 on COM6, lines 11 to 40 on its ports 1 to 30; studio "Studio B" (group 2)
//          has 16 studio lines on the ports in StudioBPorts (line 2 on port 14, line 13 on 5,
//          lines 14 to 16 on ports 20 to 22).
// Runs in debug mode, so LHDebug.txt holds every trace.
class TcpFixture {
public:
    static const QList<int> StudioBPorts;

    // Starts the simulators and the server; false (with the reason logged) when one did not.
    bool start();
    void stop();

    Linehub &window() const;
    LinehubHarness &harness() const { return *harness_; }
    PodsimProcess &podA() const { return *podA_; }
    PodsimProcess &podB() const { return *podB_; }
    quint16 port() const;

    // A console connected to the server and logged in: with "&Password Required" off, an
    // automatic login; with it on, the given credentials. Null when either step failed.
    std::unique_ptr<TcpConsole> openConsole();
    std::unique_ptr<TcpConsole> loginConsole(const QByteArray &name, const QByteArray &password,
                                             quint8 group = 1);
    // Registers the console for the group and waits for its status reply and first pushes
    // (the next call comes last).
    static bool registerFor(TcpConsole &console, quint8 group);

    // An account with its rights table, as the user editor makes it.
    static qint32 addUser(const QByteArray &name, const QByteArray &password);
    // Stores `rights` in the user's row of the studio with that CountID.
    void setRights(qint32 userId, int studioCountId, const QByteArray &rights) const;
    // UserData and UserData2 of the account.
    QPair<QString, QString> storedProfile(const QByteArray &name) const;

    // Everything traced so far.
    QByteArray trace() const;
    // The messages a Pod received that were not state queries.
    static QList<QByteArray> commands(const PodsimProcess &pod);

private:
    std::unique_ptr<PodsimProcess> podA_;
    std::unique_ptr<PodsimProcess> podB_;
    std::unique_ptr<LinehubHarness> harness_;
};
