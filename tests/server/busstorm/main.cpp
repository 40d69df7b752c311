// busstorm: peers on the session bus that write calls to Linehub and never read their sockets,
// for measuring Linehub under a flood and under a crowd of connections. Each peer is a bare
// socket speaking the bus protocol: it reads only the answer to its Hello (its unique name), and
// nothing after that.
//
//   busstorm flood PEERS SECONDS [CALLS_PER_SECOND_PER_PEER]
//     Every method of both of Linehub's objects with odd arguments, a quarter of them caller data
//     of 32 KiB, at the given rate per peer (default 2000), no reply read.
//   busstorm crowd CONNECTIONS SECONDS [EVERY_SECONDS]
//     Each connection registers 8 objects (/p0 ... /p7) for group 1 under its own name every
//     EVERY_SECONDS (default 3), the first round spread over the first period.
//
// Prints "READY <peers>" once every peer is on the bus, "DONE <calls written> <calls not
// written>" at the end (a call not written found the peer's socket full), and leaves the bus.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Also the bound for random offsets into the pool: an offset of at most 32767 plus a cut of 32768
// bytes ends at 65535, inside the pool's 65536.
constexpr int MaxText = 32768;

// Little-endian marshalling of the few types Linehub's methods take.
struct Writer {
    QByteArray b;
    // Pads with zero bytes until the buffer's length is a multiple of n. The count starts at this
    // buffer's own first byte, so a body built in a separate Writer stays aligned only because
    // methodCall puts it on an 8-byte boundary.
    void align(int n)
    {
        while (b.size() % n)
            b.append('\0');
    }
    void u8(quint8 v) { b.append(char(v)); }
    // Copies the host's own byte order, which agrees with the 'l' mark in methodCall on a
    // little-endian machine.
    void u32(quint32 v)
    {
        align(4);
        b.append(reinterpret_cast<const char *>(&v), 4);
    }
    void i32(qint32 v) { u32(quint32(v)); }
    void i16(qint16 v)
    {
        align(2);
        b.append(reinterpret_cast<const char *>(&v), 2);
    }
    // The length leaves out the closing zero: "/p0" in an empty buffer takes 4 + 3 + 1 = 8 bytes.
    void str(const QByteArray &s)
    {
        u32(quint32(s.size()));
        b.append(s);
        b.append('\0');
    }
    // A signature has a one-byte length and so needs no alignment, unlike str.
    void sig(const QByteArray &s)
    {
        u8(quint8(s.size()));
        b.append(s);
        b.append('\0');
    }
    // A byte array carries its length but no closing zero, so it cannot be swapped with str.
    void bytes(const QByteArray &s)
    {
        u32(quint32(s.size()));
        b.append(s);
    }
};

// Builds a whole message: 16 fixed bytes, the header fields, padding, then the body. The signature
// must describe exactly what the caller wrote into the body, in the same order, because the bus
// drops a connection that sends a malformed message.
QByteArray methodCall(quint32 serial, const QByteArray &path, const QByteArray &interface,
                      const QByteArray &member, const QByteArray &destination,
                      const QByteArray &signature, const QByteArray &body)
{
    Writer h;
    h.u8('l');
    h.u8(1);
    // No flags are set, so a reply is asked for although the peer will never read it.
    h.u8(0);
    h.u8(1);
    h.u32(quint32(body.size()));
    h.u32(serial);
    // Placeholder for the length of the field array, known only once the fields are written.
    h.u32(0);
    // The fixed part is 4 + 4 + 4 + 4 = 16 bytes, so the placeholder sits at offset 12 and the
    // fields start at 16.
    const qsizetype lengthAt = h.b.size() - 4;
    h.align(8);
    const qsizetype start = h.b.size();
    // A field is a structure on an 8-byte boundary: its code, the type of its value, then the
    // value. A value of type 'g' takes the short form with a one-byte length.
    const auto field = [&h](quint8 code, char type, const QByteArray &value) {
        h.align(8);
        h.u8(code);
        h.sig(QByteArray(1, type));
        if (type == 'g')
            h.sig(value);
        else
            h.str(value);
    };
    field(1, 'o', path);
    if (!interface.isEmpty())
        field(2, 's', interface);
    field(3, 's', member);
    field(6, 's', destination);
    // A call without arguments leaves the signature out, which stands for an empty body.
    if (!signature.isEmpty())
        field(8, 'g', signature);
    // Measured before the final padding, which the protocol does not count as part of the array.
    const quint32 length = quint32(h.b.size() - start);
    std::memcpy(h.b.data() + lengthAt, &length, 4);
    h.align(8);
    return h.b + body;
}

const QByteArray Service = "Linehub.Server";
const QByteArray SerialPath = "/Linehub/SerialInput";
const QByteArray SerialInterface = "Linehub.SerialInput";
const QByteArray ServerPath = "/Linehub/CBServerClass";
const QByteArray ServerInterface = "Linehub.CBServerClass";

// One connection to the bus. The descriptor and name are filled in by join, and the name must be
// there before calls that carry it are built.
struct Peer {
    int fd = -1;
    QByteArray name;
    // Zero is not a valid serial. Hello takes 1, so the first call of the storm has serial 2.
    quint32 serial = 1;
    // Used by crowd mode: when the next round of registrations falls due, in milliseconds on
    // main's clock.
    qint64 due = 0;
};

// Blocks until the whole of the data is written. A short write moves on by the bytes taken, and an
// interrupted one is tried again; another failure gives false with part of the data possibly sent.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Returns an empty array for a timeout, a closed connection and an error alike, so a caller cannot
// tell them apart.
QByteArray readSome(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// Connects, authenticates and says Hello; reads its unique name and nothing more.
bool join(Peer &peer, const QByteArray &address)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    socklen_t length = sizeof where;
    // Only the first address of a list is tried. From "unix:path=/tmp/bus,guid=12" the kind is
    // "unix" and the path "/tmp/bus"; the guid is passed over.
    const QByteArray first = address.split(';').value(0);
    const QByteArray kind = first.left(first.indexOf(':'));
    QByteArray path;
    bool abstract = false;
    for (const QByteArray &part : first.mid(first.indexOf(':') + 1).split(',')) {
        if (part.startsWith("path="))
            path = part.mid(5);
        else if (part.startsWith("abstract=")) {
            path = part.mid(9);
            abstract = true;
        }
    }
    // The spare byte is for the zero that leads an abstract name or closes a file path.
    if (kind != "unix" || path.isEmpty() || path.size() >= qsizetype(sizeof where.sun_path) - 1)
        return false;
    if (abstract) {
        std::memcpy(where.sun_path + 1, path.constData(), size_t(path.size()));
        // An abstract name is made of all the bytes the length covers, so the length has to end
        // with the name; trailing zeros would name another socket.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    } else {
        std::memcpy(where.sun_path, path.constData(), size_t(path.size()));
    }
    peer.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer.fd < 0 || ::connect(peer.fd, reinterpret_cast<sockaddr *>(&where), length) != 0)
        return false;
    // The user id goes as the hex of its decimal digits: 1000 becomes "31303030".
    const QByteArray uid = QByteArray::number(::geteuid()).toHex();
    // The protocol wants a single zero byte before the first line of the authentication.
    if (!writeAll(peer.fd, QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n"))
        return false;
    QByteArray answer;
    // The answer may come in pieces, so reading goes on to the line end; ten seconds without data
    // give up.
    while (!answer.contains("\r\n")) {
        const QByteArray more = readSome(peer.fd, 10000);
        if (more.isEmpty())
            return false;
        answer += more;
    }
    if (!answer.startsWith("OK "))
        return false;
    // After BEGIN the stream carries binary messages, and Hello has to be the first of them: the
    // bus gives the connection its name in reply.
    if (!writeAll(peer.fd, "BEGIN\r\n") ||
        !writeAll(peer.fd, methodCall(peer.serial++, "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "Hello", "org.freedesktop.DBus", {}, {})))
        return false;
    static const QRegularExpression unique(QStringLiteral(":[0-9]+\\.[0-9]+"));
    QByteArray got;
    for (int k = 0; k < 100; ++k) {
        got += readSome(peer.fd, 10000);
        const auto match = unique.match(QString::fromLatin1(got));
        // The name is found as text in the raw bytes instead of being unmarshalled. A match in
        // fewer than 64 bytes waits for more, since a short piece could end in the middle of the
        // number.
        if (match.hasMatch() && got.size() >= 64) {
            peer.name = match.captured().toLatin1();
            break;
        }
    }
    if (peer.name.isEmpty())
        return false;
    return true;
}

// Makes the calls but does not send them. The random bytes are drawn once, and texts are cut from
// them at random offsets, so a 32 KiB argument costs a copy and not 32 KiB of new random numbers.
class Storm {
public:
    explicit Storm(quint32 seed) : random_(seed)
    {
        QList<quint32> words(2 * MaxText / int(sizeof(quint32)));
        random_.fillRange(words.data(), words.size());
        pool_ = QByteArray(reinterpret_cast<const char *>(words.constData()),
                           words.size() * qsizetype(sizeof(quint32)));
    }

    // Draws one of 16 kinds with equal chance. The serial is used up even when offer then refuses
    // the call; gaps do no harm, as serials need only differ.
    QByteArray floodCall(Peer &peer)
    {
        Writer w;
        // Group 1 at least half of the time, otherwise -3 to 40.
        const auto group = [this] { return qint16(random_.bounded(2) ? 1 : random_.bounded(-3, 41)); };
        const auto text = [this](bool large) {
            return pool_.mid(random_.bounded(MaxText),
                             large ? MaxText : random_.bounded(64));
        };
        const auto absent = [this] {
            return QByteArray(":1.") + QByteArray::number(random_.bounded(100000, 999999));
        };
        const quint32 serial = peer.serial++;
        const int kind = random_.bounded(16);
        if (kind < 4) {
            // A quarter: caller data or a flash message of 32 KiB.
            if (kind < 2) {
                w.i16(qint16(random_.bounded(-3, 41)));
                w.i16(group());
                w.bytes(text(true));
                return methodCall(serial, SerialPath, SerialInterface, "SetCallerDataServer",
                                  Service, "nnay", w.b);
            }
            w.i16(group());
            w.i32(qint32(random_.generate()));
            w.i32(qint32(random_.generate()));
            w.bytes(text(true));
            return methodCall(serial, SerialPath, SerialInterface, "SetMessageGroupData", Service,
                              "niiay", w.b);
        }
        switch (kind) {
        case 4:
        case 5: {
            // The name is either one from a high range, meant to be absent, or the peer's own,
            // with an object path the peer never serves.
            w.str(random_.bounded(2) ? absent() : peer.name);
            w.str("/NoObject");
            w.i16(group());
            return methodCall(serial, ServerPath, ServerInterface,
                              kind == 4 ? "AddObjectReference" : "DropObjectReference", Service,
                              "son", w.b);
        }
        case 6:
            w.str(peer.name);
            w.str("/NoObject");
            w.i16(group());
            return methodCall(serial, ServerPath, ServerInterface, "HasObjectReference", Service,
                              "son", w.b);
        case 7:
            w.i16(qint16(random_.bounded(-300, 301)));
            // Groups 2 to 40 here and in the next case, so group 1 gets no next call and no line
            // command from the flood.
            w.i16(qint16(random_.bounded(2, 41)));
            return methodCall(serial, SerialPath, SerialInterface, "SetNextCall", Service, "nn",
                              w.b);
        case 8:
            w.i16(qint16(random_.bounded(2, 41)));
            w.bytes(text(false));
            return methodCall(serial, SerialPath, SerialInterface, "SetInputSerialPort", Service,
                              "nay", w.b);
        case 9:
            // The wrong argument types on purpose. The signature still matches the body, so the
            // message itself is well formed and the bus can pass it on.
            w.bytes(text(false));
            w.bytes(text(false));
            return methodCall(serial, ServerPath, ServerInterface, "AddObjectReference", Service,
                              "ayay", w.b);
        case 10:
            w.i16(group());
            return methodCall(serial, SerialPath, SerialInterface, "NoSuchMember", Service, "n",
                              w.b);
        case 11:
            w.i16(group());
            return methodCall(serial, SerialPath, SerialInterface, "GetStudioStatus", Service,
                              "n", w.b);
        case 12:
            w.i16(group());
            return methodCall(serial, SerialPath, SerialInterface, "GetLineNumbers", Service, "n",
                              w.b);
        case 13:
            w.i16(group());
            w.i16(group());
            // The same method as kinds 0 and 1, but with a text of 0 to 63 bytes.
            w.bytes(text(false));
            return methodCall(serial, SerialPath, SerialInterface, "SetCallerDataServer", Service,
                              "nnay", w.b);
        case 14:
            return methodCall(serial, SerialPath, SerialInterface, "GetStudioNames", Service, {},
                              {});
        default:
            w.i16(group());
            return methodCall(serial, SerialPath, SerialInterface, "GetTimes", Service, "n", w.b);
        }
    }

    // Needs no random numbers, hence static: a peer registers the same eight paths again in each
    // round.
    static QByteArray registration(Peer &peer, int object)
    {
        Writer w;
        w.str(peer.name);
        w.str("/p" + QByteArray::number(object));
        w.i16(1);
        return methodCall(peer.serial++, ServerPath, ServerInterface, "AddObjectReference",
                          Service, "son", w.b);
    }

private:
    QRandomGenerator random_;
    QByteArray pool_;
};

// Writes a call unless the socket is full: a peer that never reads is soon stopped by the bus.
bool offer(Peer &peer, const QByteArray &call)
{
    // Does not wait when the socket is full, and a connection closed by the bus gives an error
    // instead of a signal that would end the program.
    const ssize_t n = ::send(peer.fd, call.constData(), size_t(call.size()),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == call.size())
        return true;
    if (n > 0) {
        // Part of it went: the rest must follow, or the stream is broken.
        return writeAll(peer.fd, call.mid(n));
    }
    // Nothing was sent, so the stream is still whole and the next call can be offered. A broken
    // connection ends here too and counts as not written.
    return false;
}

void say(const QByteArray &line)
{
    // Flushed at once, because output into a pipe would otherwise sit in the buffer while a reader
    // waits for READY.
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: busstorm flood PEERS SECONDS [RATE] | crowd CONNECTIONS "
                             "SECONDS [EVERY]\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const int peers = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const int extra = argc > 4 ? std::atoi(argv[4]) : 0;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Words that are not numbers become 0 through atoi and are turned away here.
    if (peers <= 0 || seconds <= 0 || address.isEmpty() || (mode != "flood" && mode != "crowd"))
        return 2;
    // Each peer holds a descriptor, and a large crowd can pass the soft limit, so it is raised to
    // the hard one before the peers join.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    QList<Peer> all(peers);
    for (Peer &peer : all) {
        if (!join(peer, address)) {
            std::fprintf(stderr, "busstorm: cannot join the bus: %s\n", std::strerror(errno));
            return 1;
        }
    }
    say("READY " + QByteArray::number(peers));
    Storm storm(quint32(::getpid()));
    qint64 written = 0;
    qint64 refused = 0;
    // Started after the last peer has joined, so the time spent joining does not count.
    QElapsedTimer clock;
    clock.start();
    if (mode == "flood") {
        const int rate = extra > 0 ? extra : 2000;
        qint64 sent = 0;
        while (clock.elapsed() < qint64(seconds) * 1000) {
            // Calls due by now, spread over the peers.
            const qint64 due = clock.elapsed() * rate * peers / 1000;
            // Works from the total due since the start, so a slow round is caught up later. With
            // 10 peers at 2000 calls a second, 250 ms make 250 * 2000 * 10 / 1000 = 5000 calls.
            while (sent < due) {
                Peer &peer = all[int(sent % peers)];
                (offer(peer, storm.floodCall(peer)) ? written : refused) += 1;
                // Counts refused calls as well: they are not tried again.
                ++sent;
            }
            ::usleep(1000);
        }
    } else {
        const qint64 every = qint64(extra > 0 ? extra : 3) * 1000;
        // With 300 peers and 3000 ms, peer 150 first registers at 1500 ms.
        for (int k = 0; k < peers; ++k)
            all[k].due = every * k / peers;
        while (clock.elapsed() < qint64(seconds) * 1000) {
            const qint64 now = clock.elapsed();
            for (Peer &peer : all) {
                if (peer.due > now)
                    continue;
                // Added to the old due time and not to now, so late rounds do not shift the later
                // ones.
                peer.due += every;
                for (int object = 0; object < 8; ++object)
                    (offer(peer, Storm::registration(peer, object)) ? written : refused) += 1;
            }
            ::usleep(5000);
        }
    }
    say("DONE " + QByteArray::number(written) + ' ' + QByteArray::number(refused));
    for (const Peer &peer : all)
        ::close(peer.fd);
    return 0;
}
