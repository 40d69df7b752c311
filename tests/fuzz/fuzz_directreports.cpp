// Feeds arbitrary bytes, in arbitrary chunks, to the direct link's report scan and the cases of
// its letters, on ten and on twenty rows, keeping each row's letter as the console does; and
// the same bytes to the switch console's key decoding and lamp messages. The first input byte
// chooses the row count and how the rest is cut into chunks.
#include "console/serial/directreports.h"
#include "console/serial/switchconsole.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int rows = (data[0] & 1) ? 20 : 10;
    const int chunkSeed = (data[0] >> 1) + 1;

    DirectReportScanner scanner;
    QByteArray stored(rows, '\0');
    qsizetype at = 0;
    int step = chunkSeed;
    while (at < input.size()) {
        const qsizetype length = qMin<qsizetype>(step, input.size() - at);
        scanner.append(input.mid(at, length));
        at += length;
        step = step * 7 % 131 + 1;

        const QList<DirectReportScanner::Report> reports = scanner.scan(rows, stored);
        check(scanner.buffer().size() <= DirectReportScanner::BufferLimit);
        QList<int> seen;
        for (const DirectReportScanner::Report &r : reports) {
            check(r.row >= 0 && r.row < DirectReportScanner::MaxRows && r.row < rows);
            check(r.letter >= 'A' && r.letter <= 'Z');
            check(r.letter != stored.at(r.row));
            check(!seen.contains(r.row));
            seen.append(r.row);
            const DirectRowActions a =
                DirectLineCase(r.letter, stored.at(r.row) == ' ' ? '\0' : stored.at(r.row),
                               (r.row & 1) != 0, (r.letter & 2) != 0, (r.letter & 4) != 0);
            check(a.storedLetter == (r.letter == 'F' ? ' ' : r.letter));
            check(a.icon1 >= 0 && a.icon1 <= 4 && a.icon2 >= 0 && a.icon2 <= 4);
            check(!a.removeMark || a.releaseFixedMark);
            stored[r.row] = a.storedLetter;
        }

        QList<LampRow> lamps;
        for (int r = 0; r < rows; ++r)
            lamps.append({(r + chunkSeed) % 3 != 0, stored.at(r)});
        for (int r = -1; r <= rows; ++r) {
            for (bool line20 : {false, true}) {
                const std::optional<QByteArray> m =
                    SwitchLampMessage(r, line20, lamps, 1 + (chunkSeed % 3), (r & 1) != 0);
                check(!m || m->size() == 3);
            }
        }
    }
    for (const char c : input) {
        const SwitchKey key = DecodeSwitchKey(quint8(c), (data[0] & 2) != 0);
        check(key.row >= 0 && key.row <= 20 && key.button >= 0 && key.button <= 11);
    }
    return 0;
}
