#include "server/engine/applycarry.h"

#include "common/podprotocol.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <tuple>

namespace {
// Where a call is wired: the serial port, Pod type and Pod port of one of its places.
struct Place {
    int commPort = 0;
    qsizetype statusSize = 0;
    int port1 = 0;
    bool operator==(const Place &) const = default;
    bool operator<(const Place &other) const
    {
        return std::tie(commPort, statusSize, port1) <
               std::tie(other.commPort, other.statusSize, other.port1);
    }
};

// Every place of each line, by line number, in one order whatever the Pods' order.
QHash<int, QList<Place>> placesByLine(const QList<std::shared_ptr<PodItem>> &pods)
{
    QHash<int, QList<Place>> places;
    for (const auto &pod : pods) {
        for (int k = 1; k <= 30; ++k) {
            if (pod->LineNum[k] != 0)
                places[pod->LineNum[k]].append({pod->Comm_Port, pod->Current_Status.size(), k});
        }
    }
    for (auto &list : places)
        std::sort(list.begin(), list.end());
    return places;
}

const PodItem *samePod(const QList<std::shared_ptr<PodItem>> &pods, const PodItem &pod)
{
    for (const auto &old : pods) {
        if (old->Comm_Port == pod.Comm_Port && old->Current_Status.size() == pod.Current_Status.size())
            return old.get();
    }
    return nullptr;
}

const StudioItem *sameStudio(const QList<std::shared_ptr<StudioItem>> &studios,
                             const StudioItem &studio)
{
    for (const auto &old : studios) {
        if (old->StudioName == studio.StudioName)
            return old.get();
    }
    return nullptr;
}

// The Pod port of studio line j: on a 30-line Pod the port the studio chose, elsewhere port j.
int portOfStudioLine(const StudioItem &studio, int j)
{
    return studio.PodType == 2 ? studio.PodLineNum[j] : j;
}

// Whether the studio's lines sit on the same ports of the same Pod as before.
bool samePorts(const StudioItem &a, const StudioItem &b)
{
    return a.PodType == b.PodType && a.CommPort == b.CommPort && a.PodLineNum == b.PodLineNum;
}

// For each studio line of `studio`, the studio line of `old` that is the same call: on the
// same serial port, Pod type and Pod port, and carrying the line whose call came through.
// 0 where there is none.
std::array<int, 21> sameCalls(const StudioItem &studio, const StudioItem &old,
                              const QHash<int, int> &carriedFrom)
{
    std::array<int, 21> from{};
    if (studio.CommPort != old.CommPort || studio.PodType != old.PodType)
        return from;
    for (int j = 1; j <= 20; ++j) {
        const int port1 = portOfStudioLine(studio, j);
        const int line = studio.LiteralLineNum[j];
        if (port1 == 0 || line == 0 || !carriedFrom.contains(line))
            continue;
        for (int i = 1; i <= 20; ++i) {
            if (portOfStudioLine(old, i) == port1 && old.LiteralLineNum[i] == carriedFrom.value(line)) {
                from[j] = i;
                break;
            }
        }
    }
    return from;
}
} // namespace

void CarryLiveState(const LiveState &before, RunTimeModel &model)
{
    // Pods, by serial port and type: the states they report stay theirs.
    QSet<int> carriedPorts;
    for (const auto &pod : std::as_const(model.PodCollection)) {
        const PodItem *old = samePod(before.pods, *pod);
        if (!old)
            continue;
        pod->Current_Status = old->Current_Status;
        pod->StateCarried.fill(true);
        carriedPorts.insert(pod->Comm_Port);
    }

    // Lines, by where they are wired: a line with every place of an old line, and no other,
    // on carried Pods, is that line's call under whatever number it now has. A line with a
    // place more or less means something else and starts afresh.
    QMap<QList<Place>, int> oldLineAt;
    const QHash<int, QList<Place>> oldPlaces = placesByLine(before.pods);
    for (auto it = oldPlaces.cbegin(); it != oldPlaces.cend(); ++it)
        oldLineAt.insert(it.value(), it.key());
    QHash<int, int> carriedFrom; // new line number -> old line number
    const QHash<int, QList<Place>> newPlaces = placesByLine(model.PodCollection);
    for (const auto &line : std::as_const(model.LineCollection)) {
        const QList<Place> places = newPlaces.value(line->Line_Number);
        if (places.isEmpty() || !oldLineAt.contains(places))
            continue;
        const bool allCarried = std::all_of(places.cbegin(), places.cend(), [&](const Place &p) {
            return carriedPorts.contains(p.commPort);
        });
        if (!allCarried)
            continue;
        const int oldNumber = oldLineAt.value(places);
        for (const auto &old : before.lines) {
            if (old->Line_Number != oldNumber)
                continue;
            line->Line_Data = old->Line_Data;
            line->LineDataChanged = old->LineDataChanged;
            line->Timer = old->Timer;
            line->StartUnknown = old->StartUnknown;
            carriedFrom.insert(line->Line_Number, oldNumber);
            break;
        }
    }

    // Studios, by name: the flash message always; the next call and the rings put off on the
    // studio lines that are the same calls, on their Pods' carried states.
    QSet<const StudioItem *> stringCarried;
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        const StudioItem *old = sameStudio(before.studios, *studio);
        if (!old)
            continue;
        studio->Message = old->Message;
        studio->BackColor = old->BackColor;
        studio->ForeColor = old->ForeColor;
        studio->MessageChangedFlag = old->MessageChangedFlag;
        const PodItem *pod = model.pod(studio->PodNumber);
        if (!pod || !carriedPorts.contains(pod->Comm_Port))
            continue;
        if (samePorts(*studio, *old) && old->Current_Status.size() == studio->Current_Status.size()) {
            studio->Current_Status = old->Current_Status;
            stringCarried.insert(studio.get());
        }
        const std::array<int, 21> from = sameCalls(*studio, *old, carriedFrom);
        for (int j = 1; j <= 20; ++j)
            studio->RingPutOff[j] = from[j] != 0 && old->RingPutOff[from[j]];
        if (old->NextCall < 1 || old->NextCall > 20) {
            // None stays none.
            studio->NextCall = old->NextCall;
            studio->NextCallChangedFlag = old->NextCallChangedFlag;
            continue;
        }
        for (int j = 1; j <= 20; ++j) {
            if (from[j] == old->NextCall) {
                studio->NextCall = qint16(j);
                studio->NextCallChangedFlag = old->NextCallChangedFlag;
                break;
            }
        }
    }

    // A studio on a 30-line Pod whose states came through, with its ports changed, shows in its
    // own string each line that is not free, as a report of the Pod would have put it there.
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        const PodItem *pod = model.pod(studio->PodNumber);
        if (studio->PodType != 2 || !pod || !carriedPorts.contains(pod->Comm_Port) ||
            stringCarried.contains(studio.get()))
            continue;
        for (int j = 1; j <= 20; ++j) {
            const QByteArray slot = SlotOf(pod->Current_Status, studio->PodLineNum[j]);
            if (!slot.isEmpty() && slot.at(0) != 'F')
                SetSlot(studio->Current_Status, j, slot);
        }
    }
}
