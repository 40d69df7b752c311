/*
 * Runs the switchsim program and talks to it in lines of text: key commands go to its input, and
 * readOutput() sorts what it prints into the device path, a count of "TAKEN" lines and the list of
 * all the rest. The waiting methods only watch these members, which change when the event loop
 * delivers output.
 */
#include "tests/console/serialsupport/switchsimprocess.h"

#include "platform/eventwait.h"
#include "tests/support/podsimprocess.h"

SwitchsimProcess::SwitchsimProcess(QObject *parent) : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SwitchsimProcess::readOutput);
}

SwitchsimProcess::~SwitchsimProcess()
{
    // Asks the program to end and kills it only if it is still there after 5 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
}

QString SwitchsimProcess::start()
{
    m_process.start(buildPath(QStringLiteral("tools/switchsim/switchsim")), {});
    if (!m_process.waitForStarted(10000))
        return {};
    // Also stops when the program ends early, so that a failed start returns the empty path
    // without using up the 15 seconds.
    waitUntil([this] { return !m_path.isEmpty() || m_process.state() == QProcess::NotRunning; },
              15000);
    return m_path;
}

void SwitchsimProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

void SwitchsimProcess::keys(const QList<int> &codes)
{
    // Codes 3 and 7 become the single line "key 3 7".
    QByteArray line = "key";
    for (int code : codes)
        line += ' ' + QByteArray::number(code);
    m_process.write(line + '\n');
}

bool SwitchsimProcess::keysTaken(const QList<int> &codes, int timeoutMs)
{
    // Read before sending, so that the acknowledgement of these keys is the one that raises the
    // count; clear() leaves this count alone.
    const int before = m_taken;
    keys(codes);
    return waitUntil([&] { return m_taken > before; }, timeoutMs);
}

QByteArrayList SwitchsimProcess::lamps() const
{
    QByteArrayList out;
    for (const QByteArray &line : m_lines) {
        if (line.startsWith("LAMP "))
            out << line.mid(5);
    }
    return out;
}

int SwitchsimProcess::badCount() const
{
    int n = 0;
    for (const QByteArray &line : m_lines)
        n += line.startsWith("BAD") ? 1 : 0;
    return n;
}

bool SwitchsimProcess::waitForLamps(int count, int timeoutMs)
{
    return waitUntil([&] { return lamps().size() >= count; }, timeoutMs);
}

void SwitchsimProcess::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Output arrives in arbitrary pieces. Only full lines are taken, and a tail such as "LAMP 19"
    // waits in m_pending for the rest.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.startsWith("PTY ") && m_path.isEmpty())
            m_path = QString::fromLocal8Bit(line.mid(4));
        else if (line == "TAKEN")
            ++m_taken;
        else
            m_lines << line;
    }
}
