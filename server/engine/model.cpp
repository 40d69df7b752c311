/*
 * Keeps the program's single run-time model and answers look-ups on it, by 1-based position for
 * items and by a walk over the studio groups for consoles.
 */
#include "server/engine/model.h"

namespace {
template <typename T> T *itemAt(const QList<std::shared_ptr<T>> &list, int number)
{
    if (number < 1 || number > list.size())
        return nullptr;
    // The list keeps ownership, so the raw pointer dies with the item's last shared pointer.
    return list.at(number - 1).get();
}
} // namespace

StudioItem *RunTimeModel::studio(int number) const
{
    return itemAt(StudioCollection, number);
}

PodItem *RunTimeModel::pod(int number) const
{
    return itemAt(PodCollection, number);
}

LineItem *RunTimeModel::line(int number) const
{
    return itemAt(LineCollection, number);
}

bool RunTimeModel::anyClientRegistered() const
{
    for (const auto &studio : StudioCollection)
        if (!studio->Client_Collection.isEmpty())
            return true;
    return false;
}

QList<std::shared_ptr<ClientCallback>> RunTimeModel::registeredConsoles() const
{
    QList<std::shared_ptr<ClientCallback>> consoles;
    for (const auto &studio : StudioCollection) {
        for (const auto &console : studio->Client_Collection) {
            // Pointers are compared, so a console registered in studios 1 and 3 keeps its place
            // from studio 1.
            if (!consoles.contains(console))
                consoles.append(console);
        }
    }
    return consoles;
}

void RunTimeModel::clear()
{
    StudioCollection.clear();
    PodCollection.clear();
    LineCollection.clear();
    // Queued reports name Pods by number, which may mean another Pod after a rebuild.
    FReportQueue.clear();
    NewClientQueue.clear();
    StudioNames.clear();
}

RunTimeModel &Model()
{
    static RunTimeModel model;
    return model;
}

int StudioLineCount(const StudioItem &studio)
{
    // At most 20, so a 1-based line index fits StudioItem's 21-element arrays.
    switch (studio.PodType) {
    case 1:
    case 3:
        return 10;
    case 2:
        return 20;
    default:
        return 0;
    }
}
