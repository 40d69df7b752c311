#include "server/engine/applycarry.h"

#include "common/podprotocol.h"

#include <QSet>

namespace {
// Where a line is wired: the serial port, Pod type and Pod port of each of its places.
struct Place {
    int commPort = 0;
    qsizetype statusSize = 0;
    int port1 = 0;
    bool operator==(const Place &) const = default;
};

QList<Place> placesOf(const QList<std::shared_ptr<PodItem>> &pods, int lineNumber)
{
    QList<Place> places;
    for (const auto &pod : pods) {
        for (int k = 1; k <= 30; ++k) {
            if (pod->LineNum[k] == lineNumber)
                places.append({pod->Comm_Port, pod->Current_Status.size(), k});
        }
    }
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

bool sameLines(const StudioItem &a, const StudioItem &b)
{
    return a.PodType == b.PodType && a.CommPort == b.CommPort &&
           a.PodLineNum == b.PodLineNum && a.LiteralLineNum == b.LiteralLineNum;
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

    // Lines wired as before, to carried Pods only.
    for (const auto &line : std::as_const(model.LineCollection)) {
        const QList<Place> places = placesOf(model.PodCollection, line->Line_Number);
        if (places.isEmpty() || places != placesOf(before.pods, line->Line_Number))
            continue;
        bool allCarried = true;
        for (const Place &place : places)
            allCarried = allCarried && carriedPorts.contains(place.commPort);
        if (!allCarried)
            continue;
        for (const auto &old : before.lines) {
            if (old->Line_Number != line->Line_Number)
                continue;
            line->Line_Data = old->Line_Data;
            line->LineDataChanged = old->LineDataChanged;
            line->Timer = old->Timer;
            break;
        }
    }

    // Studios, by name.
    QSet<const StudioItem *> carriedStudios;
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        const StudioItem *old = sameStudio(before.studios, *studio);
        if (!old)
            continue;
        studio->Message = old->Message;
        studio->BackColor = old->BackColor;
        studio->ForeColor = old->ForeColor;
        studio->MessageChangedFlag = old->MessageChangedFlag;
        const PodItem *pod = model.pod(studio->PodNumber);
        if (!sameLines(*studio, *old) || !pod || !carriedPorts.contains(pod->Comm_Port))
            continue;
        studio->NextCall = old->NextCall;
        studio->NextCallChangedFlag = old->NextCallChangedFlag;
        studio->RingPutOff = old->RingPutOff;
        if (old->Current_Status.size() == studio->Current_Status.size())
            studio->Current_Status = old->Current_Status;
        carriedStudios.insert(studio.get());
    }

    // A studio on a 30-line Pod whose states came through, with lines changed, shows in its own
    // string each line that is not free, as a report of the Pod would have put it there.
    for (const auto &studio : std::as_const(model.StudioCollection)) {
        const PodItem *pod = model.pod(studio->PodNumber);
        if (studio->PodType != 2 || !pod || !carriedPorts.contains(pod->Comm_Port) ||
            carriedStudios.contains(studio.get()))
            continue;
        for (int j = 1; j <= 20; ++j) {
            const QByteArray slot = SlotOf(pod->Current_Status, studio->PodLineNum[j]);
            if (!slot.isEmpty() && slot.at(0) != 'F')
                SetSlot(studio->Current_Status, j, slot);
        }
    }
}
