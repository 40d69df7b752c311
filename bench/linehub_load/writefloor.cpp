#include "bench/linehub_load/writefloor.h"

#include "platform/eventwait.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
qint64 threadCpuNs()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1'000'000'000LL + used.tv_nsec;
}

QString lastError(const char *what)
{
    return QLatin1String(what) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
}

// One pass of writes: the packet to every descriptor, one write(2) each. Returns the CPU time
// it took, or -1 when a write did not take the whole packet.
qint64 writePass(const std::vector<int> &fds, const char *packet, size_t size)
{
    const qint64 before = threadCpuNs();
    for (int fd : fds) {
        if (::write(fd, packet, size) != ssize_t(size))
            return -1;
    }
    return threadCpuNs() - before;
}

// The writer process: a pass for every byte that comes on `command`, its CPU time back on
// `result`. Only system calls: it is a fork of a program with threads.
[[noreturn]] void writerProcess(const std::vector<int> &fds, const char *packet, size_t size,
                                int command, int result)
{
    char go = 0;
    while (::read(command, &go, 1) == 1) {
        const qint64 ns = writePass(fds, packet, size);
        if (::write(result, &ns, sizeof ns) != ssize_t(sizeof ns))
            break;
    }
    ::_exit(0);
}
} // namespace

// The far end of one connection: reads whatever arrives and counts the bytes.
class WriteFloor::Reader : public ConsoleHub::Member {
public:
    Reader(int fd, qint64 &read) : fd_(fd), read_(read) {}
    ~Reader() override { ::close(fd_); }
    int fd() const { return fd_; }

    void socketEvent(uint32_t, qint64) override
    {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                read_ += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
    }

private:
    int fd_;
    qint64 &read_;
};

WriteFloor::WriteFloor(ConsoleHub &hub) : hub_(hub) {}

WriteFloor::~WriteFloor()
{
    stopWriter();
    for (const auto &reader : readers_)
        hub_.forget(reader->fd());
    readers_.clear();
    for (int fd : writers_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

bool WriteFloor::open(int count, const QByteArray &packet, QString *error)
{
    packet_ = packet;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        *error = lastError("floor listener");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // A connect on loopback is complete once it returns; the accept takes it at once.
        const int far = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (far < 0 ||
            ::connect(far, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            *error = lastError("floor connect");
            if (far >= 0)
                ::close(far);
            return false;
        }
        ::fcntl(far, F_SETFL, ::fcntl(far, F_GETFL) | O_NONBLOCK);
        readers_.push_back(std::make_unique<Reader>(far, read_));
        if (!hub_.watch(far, readers_.back().get(), EPOLLIN)) {
            *error = lastError("floor epoll");
            return false;
        }
        // The near end is what a server holds: non-blocking, with the default options.
        const int near = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (near < 0) {
            *error = lastError("floor accept");
            return false;
        }
        writers_.push_back(near);
    }

    return startWriter(error);
}

void WriteFloor::stopWriter()
{
    delete resultNotifier_;
    resultNotifier_ = nullptr;
    if (command_ >= 0)
        ::close(command_); // the writer process ends at the end of its commands
    if (result_ >= 0)
        ::close(result_);
    command_ = result_ = -1;
    if (child_ > 0)
        ::waitpid(child_, nullptr, 0);
    child_ = -1;
}

bool WriteFloor::startWriter(QString *error)
{
    stopWriter();
    int command[2];
    int result[2];
    if (::pipe2(command, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0) {
        *error = lastError("floor pipes");
        return false;
    }
    child_ = ::fork();
    if (child_ < 0) {
        *error = lastError("floor fork");
        return false;
    }
    if (child_ == 0) {
        ::close(command[1]);
        ::close(result[0]);
        writerProcess(writers_, packet_.constData(), size_t(packet_.size()), command[0], result[1]);
    }
    ::close(command[0]);
    ::close(result[1]);
    command_ = command[1];
    result_ = result[0];
    ::fcntl(result_, F_SETFL, ::fcntl(result_, F_GETFL) | O_NONBLOCK);
    resultNotifier_ = new QSocketNotifier(result_, QSocketNotifier::Read);
    QObject::connect(resultNotifier_, &QSocketNotifier::activated, [this] {
        qint64 value = 0;
        if (::read(result_, &value, sizeof value) == ssize_t(sizeof value))
            reported_ = value;
    });
    return true;
}

bool WriteFloor::runPass(Writer writer, qint64 *ns)
{
    const qint64 expected = read_ + qint64(packet_.size()) * qint64(writers_.size());
    *ns = -1;
    if (writer == Writer::SameThread) {
        *ns = writePass(writers_, packet_.constData(), size_t(packet_.size()));
        if (*ns < 0)
            return false;
    } else {
        reported_ = -1;
        const char go = 1;
        if (::write(command_, &go, 1) != 1)
            return false;
    }
    // The far ends read while the writer process writes; the pass ends when they have all
    // of it and the writer has said what it cost.
    const bool done = waitUntil(
        [&] { return read_ >= expected && (writer == Writer::SameThread || reported_ >= 0); },
        10000);
    if (writer == Writer::OwnProcess)
        *ns = reported_;
    return done;
}

double WriteFloor::measure(Writer writer, int passes)
{
    // A writer process of its own for every measurement: where the system places it beside
    // the reading side changes what its writes cost, so several placements are averaged.
    QString error;
    if (writer == Writer::OwnProcess && !startWriter(&error))
        return -1;
    qint64 spent = 0;
    for (int pass = 0; pass < passes; ++pass) {
        qint64 ns = 0;
        if (!runPass(writer, &ns) || ns < 0)
            return -1;
        spent += ns;
    }
    return double(spent) / passes;
}
