#include "tools/podsim/podsimulator.h"

#include <QRandomGenerator>

namespace {

// Letters the Pod takes as a line command and then reports back.
constexpr char LineLetters[] = "FSHNCLPOBEW";

// Codes that "P" or "O" carry for the call on that screener phone rather than
// for a port; a port with that number cannot be taken on a screener phone.
constexpr int PhoneHold = 13;
constexpr int PhoneDrop = 14;
constexpr int PhoneReady = 15;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSingle(char c)
{
    return c == 'M' || c == 'X' || c == 'R';
}

bool takesDigits(char c)
{
    return c == 'Q' || c == 'T' || c == 'U' || QByteArrayView(LineLetters).contains(c);
}

bool isDialCode(int code)
{
    return (code >= 20 && code <= 29) || code == 31 || code == 32;
}

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

int PodSimulator::portCountForType(int type)
{
    switch (type) {
    case 1:
        return 10;
    case 2:
        return 30;
    case 3:
        return 6;
    default:
        return 0;
    }
}

PodSimulator::PodSimulator(int type)
    : m_type(isValidType(type) ? type : 1), m_states(portCountForType(m_type), 'F')
{
}

char PodSimulator::state(int port) const
{
    return validPort(port) ? m_states.at(port) : char(0);
}

QByteArray PodSimulator::statusString() const
{
    QByteArray status;
    for (int port = 0; port < portCount(); ++port)
        status += report(port);
    return status;
}

QByteArray PodSimulator::receive(const QByteArray &bytes)
{
    QByteArray answers;
    for (const Exchange &e : exchange(bytes))
        answers += e.answer;
    return answers;
}

QList<PodSimulator::Exchange> PodSimulator::exchange(const QByteArray &bytes)
{
    QList<Exchange> done;
    QByteArray dropped;
    auto flushDropped = [&] {
        if (!dropped.isEmpty())
            record(done, dropped, std::nullopt);
        dropped.clear();
    };

    // Nothing marks where a message ends, so a message is cut as soon as its
    // form is complete; a byte that cannot start or continue one is dropped and
    // reading starts again at the next byte. At most three bytes ever wait.
    for (char c : bytes) {
        m_pending.append(c);
        while (!m_pending.isEmpty()) {
            const char first = m_pending.at(0);
            const qsizetype length = isSingle(first) ? 1 : 3;
            bool formOk = isSingle(first) || takesDigits(first);
            for (qsizetype i = 1; formOk && i < m_pending.size(); ++i)
                formOk = isDigit(m_pending.at(i));
            if (!formOk) {
                dropped.append(first);
                m_pending.remove(0, 1);
                continue;
            }
            if (m_pending.size() < length)
                break;
            flushDropped();
            const QByteArray message = m_pending.left(length);
            m_pending.remove(0, length);
            record(done, message, handle(message));
        }
    }
    flushDropped();
    return done;
}

void PodSimulator::record(QList<Exchange> &done, const QByteArray &received,
                          const std::optional<QByteArray> &answer)
{
    Exchange entry{received, answer.has_value(),
                   m_silent ? QByteArray() : answer.value_or(QByteArray())};
    done.append(entry);
    m_log.append(std::move(entry));
    if (m_log.size() > LogLimit)
        m_log.remove(0, m_log.size() - LogLimit);
}

// The answer (empty when the Pod says nothing), or nothing at all when the
// message meant nothing to this Pod, so the log can show it as ignored.
std::optional<QByteArray> PodSimulator::handle(const QByteArray &message)
{
    const char letter = message.at(0);
    if (letter == 'M')
        return QByteArray(MonitorReply);
    if (letter == 'X' || letter == 'R') {
        m_remoteNext = letter == 'X';
        return QByteArray();
    }

    const int number = (message.at(1) - '0') * 10 + (message.at(2) - '0');
    switch (letter) {
    case 'Q':
        if (validPort(number) && m_lose.removeOne(number))
            return QByteArray();
        if (validPort(number))
            return report(number);
        return std::nullopt;
    case 'T':
        if (number <= 12)
            return QByteArray();
        return std::nullopt;
    case 'U':
        // A key handed back by a console; the Pod has nothing to say to it.
        return QByteArray();
    case 'P':
    case 'O': {
        const Phone phone = letter == 'P' ? Phone::One : Phone::Two;
        if (number == PhoneHold || number == PhoneDrop || number == PhoneReady)
            return phoneFunction(phone, number);
        if (isDialCode(number))
            return QByteArray();
        break;
    }
    default:
        break;
    }
    if (validPort(number))
        return take(number, letter);
    return std::nullopt;
}

bool PodSimulator::loseAnswer(int port)
{
    if (!validPort(port))
        return false;
    m_lose.append(port);
    return true;
}

QByteArray PodSimulator::report(int port) const
{
    return m_states.at(port) + twoDigits(port);
}

QByteArray PodSimulator::take(int port, char letter)
{
    m_states[port] = letter;
    if (letter == 'P')
        m_phoneLine[0] = port;
    else if (letter == 'O')
        m_phoneLine[1] = port;
    return report(port);
}

// The most recent line taken on the phone while it still shows there;
// failing that, the lowest port that shows that phone's letter.
int PodSimulator::lineOnPhone(Phone phone) const
{
    const int index = phone == Phone::One ? 0 : 1;
    const char letter = phone == Phone::One ? 'P' : 'O';
    const int last = m_phoneLine[index];
    if (validPort(last) && m_states.at(last) == letter)
        return last;
    return int(m_states.indexOf(letter));
}

QByteArray PodSimulator::phoneFunction(Phone phone, int code)
{
    const int port = lineOnPhone(phone);
    if (port < 0)
        return {}; // understood, but there is no call on that phone
    const char letter = code == PhoneHold ? 'H' : code == PhoneDrop ? 'F' : 'S';
    return take(port, letter);
}

QByteArray PodSimulator::ring(int port)
{
    return setState(port, 'R');
}

QByteArray PodSimulator::setState(int port, char letter)
{
    // Anything a three-character report may start with, so a test can also
    // feed a host letters it does not expect.
    if (!validPort(port) || letter < '0' || letter > 'z')
        return {};
    return take(port, letter);
}

QByteArray PodSimulator::key(int code)
{
    if (code < 0 || code > 99)
        return {};
    return 'U' + twoDigits(code);
}

QByteArray PodSimulator::raw(const QByteArray &text)
{
    return text;
}

QByteArray PodSimulator::garbage(int count)
{
    if (count <= 0)
        return {};
    QByteArray bytes(qMin(count, GarbageLimit), Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}
