// faults_infwriter PATH: writes Linehub.inf records to PATH one after the other until it is
// killed, and prints "wrote N" once record N is in place. Record N listens on port 10000 + N;
// an even N holds the password "plumage" with "&Password Required" marked, an odd N "heron"
// unmarked, so a record put together from two writes shows. The fault tests kill it with
// SIGKILL at arbitrary moments and read what the file holds.
#include "server/engine/serversettings.h"

#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: faults_infwriter PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        for (qint32 n = 0;; ++n) {
            ServerSettingsRecord record;
            record.ListenPort = 10000 + n;
            record.ServerPassword = n % 2 == 0 ? "plumage" : "heron";
            record.PasswordRequired = n % 2 == 0;
            writeServerSettings(path, record);
            std::printf("wrote %d\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "faults_infwriter: %s\n", failure.what());
        return 1;
    }
}
