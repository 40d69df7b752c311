/*
 * Runs the master end of a pseudo-terminal from the Qt event loop, passing on what the host writes
 * and sending messages at once or at 1200 baud. Until open() has created the master, send() does
 * nothing. Outgoing bytes gather in one buffer, while a parallel list keeps each message with the
 * running byte total at its end. writeOut() drains the buffer in both modes and announces messages
 * whose end the written total has reached. After a stall, the write notifier resumes an unpaced
 * line and the pace timer a paced one.
 */
#include "tools/podsim/ptyline.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// 1200 baud, one start bit, eight data bits, one stop bit.
constexpr qint64 NanosecondsPerByte = 10 * 1'000'000'000LL / 1200;
// Just under the 8.33 ms one byte takes, so a tick that comes on time finds at most one byte due.
constexpr int PaceTickMs = 8;
constexpr qsizetype ReadChunk = 4096;

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(what, strerror(errno));
}

} // namespace

PtyLine::PtyLine(QObject *parent) : QObject(parent)
{
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    m_paceTimer.setInterval(PaceTickMs);
    connect(&m_paceTimer, &QTimer::timeout, this, &PtyLine::writeDue);
}

PtyLine::~PtyLine()
{
    // The notifiers go first, so neither is left watching a closed descriptor.
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyLine::open(QString *error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    char name[256] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        *error = systemError("pseudo-terminal set-up");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    // Holding the slave open ourselves means a host closing its port never
    // hangs up the master, and the line settings stay put between openings.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        *error = systemError("open slave");
        return false;
    }
    termios settings{};
    if (tcgetattr(m_slave, &settings) != 0) {
        *error = systemError("tcgetattr");
        return false;
    }
    // Raw mode passes bytes such as "\r" unchanged and turns off echo, which would return the
    // simulator's own output to it as host input.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B1200);
    cfsetospeed(&settings, B1200);
    if (tcsetattr(m_slave, TCSANOW, &settings) != 0) {
        *error = systemError("tcsetattr");
        return false;
    }
    // writeOut() loops until a write fails; on a blocking master, a host that stopped reading
    // would freeze the event loop there.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = systemError("fcntl");
        return false;
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyLine::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        // Disabled before the write, since a writable line would keep firing; writeOut() enables
        // it again if bytes are still stuck.
        m_writeNotifier->setEnabled(false);
        writeOut(m_out.size());
    });
    return true;
}

qint64 PtyLine::monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void PtyLine::readMaster()
{
    char buffer[ReadChunk];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0)
        Q_EMIT received(QByteArray(buffer, n));
}

void PtyLine::send(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    if (m_out.size() + bytes.size() > OutputLimit) {
        qWarning("podsim: output queue full, %lld bytes dropped", qint64(bytes.size()));
        return;
    }
    m_out += bytes;
    m_queuedTotal += bytes.size();
    m_queued.append({m_queuedTotal, bytes});
    if (!m_paced) {
        writeOut(m_out.size());
        return;
    }
    if (!m_paceTimer.isActive()) {
        m_paceClock.start();
        m_pacedBytes = 0;
        m_paceTimer.start();
    }
}

// Each byte goes out once its time on the line has passed since the burst
// began, so late ticks catch up instead of slowing the line down.
void PtyLine::writeDue()
{
    // With 30 ms elapsed, three whole byte times have passed; if one byte has gone out, two are
    // due now.
    const qint64 due = m_paceClock.nsecsElapsed() / NanosecondsPerByte - m_pacedBytes;
    const qsizetype before = m_out.size();
    if (due > 0)
        writeOut(qMin<qint64>(due, before));
    m_pacedBytes += before - m_out.size();
    if (m_out.isEmpty())
        m_paceTimer.stop();
}

void PtyLine::writeOut(qsizetype limit)
{
    qsizetype written = 0;
    while (written < limit) {
        const ssize_t n = ::write(m_master, m_out.constData() + written, size_t(limit - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The host is not reading and the line's buffer is full: wait until
        // there is room (when paced, the next tick tries again).
        if (!m_paced)
            m_writeNotifier->setEnabled(true);
        break;
    }
    m_out.remove(0, written);
    if (written == 0)
        return;
    m_writtenTotal += written;
    const qint64 now = monotonicNs();
    // Messages of 20 and 3 bytes end at totals 20 and 23, so reaching 21 announces only the first.
    while (!m_queued.isEmpty() && m_queued.constFirst().end <= m_writtenTotal)
        Q_EMIT sent(m_queued.takeFirst().message, now);
}
