#include "bench/linehub_load/loadround.h"

#include "bench/linehub_load/station.h"

#include "common/podprotocol.h"

#include <algorithm>
#include <cmath>

namespace {
// State letters a Pod reports that the server stores as they are, with no conversion, no
// mirroring and no caller data to clear. Consecutive letters differ, so every report is a
// change that the server pushes.
constexpr char Letters[] = "SHNCPOBYF";
constexpr int LetterCount = sizeof Letters - 1;

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}
} // namespace

StationState::StationState() : letterIndex_(Station::Ports + 1, LetterCount - 1)
{
    for (int s = 0; s < Station::Studios; ++s)
        studios_.append(InitialStatus(2));
}

QByteArray StationState::advance(int port)
{
    int &index = letterIndex_[port];
    index = (index + 1) % LetterCount;
    const QByteArray report = Letters[index] + twoDigits(port - 1);
    // The studio's slot j holds the report of the Pod port of its line j, port digits and all.
    QByteArray &studio = studios_[Station::studioOfPort(port) - 1];
    studio.replace((Station::studioLineOfPort(port) - 1) * 3, 3, report);
    return report;
}

LoadRound::LoadRound(StationState &state, int reports, const QList<int> &consolesPerStudio)
    : byStudio_(Station::Studios)
{
    for (int i = 0; i < reports; ++i) {
        // Round the ports, so the four studios take turns and each port changes every 20th report.
        const int port = i % Station::Ports + 1;
        Report report;
        report.message = state.advance(port);
        report.studio = Station::studioOfPort(port);
        report.studioStatus = state.studioStatus(report.studio);
        report.waiting = consolesPerStudio.value(report.studio - 1);
        byStudio_[report.studio - 1].append(int(reports_.size()));
        reports_.append(report);
    }
}

QByteArray LoadRound::commands() const
{
    QByteArray text;
    for (const Report &report : reports_) {
        const int port = report.message.mid(1).toInt() + 1;
        text += "state " + QByteArray::number(port) + ' ' + report.message.left(1) + '\n';
    }
    return text;
}

void LoadRound::stamped(const QByteArray &message, qint64 ns)
{
    if (stamped_ < reports_.size() && reports_.at(stamped_).message == message)
        reports_[stamped_++].sentNs = ns;
}

void LoadRound::pushed(int studio, Place &place, const QByteArray &status, qint64 ns)
{
    if (studio < 1 || studio > byStudio_.size() || status == place.shown)
        return;
    place.shown = status;
    int &cursor = place.cursor;
    const QList<int> &order = byStudio_.at(studio - 1);
    for (int k = cursor; k < order.size(); ++k) {
        if (reports_.at(order.at(k)).studioStatus != status)
            continue;
        for (int m = cursor; m <= k; ++m) {
            Report &report = reports_[order.at(m)];
            --report.waiting;
            report.lastArrivalNs = qMax(report.lastArrivalNs, ns);
        }
        cursor = k + 1;
        return;
    }
}

int LoadRound::delivered() const
{
    return int(std::count_if(reports_.begin(), reports_.end(),
                             [](const Report &r) { return r.sentNs != 0 && r.waiting <= 0; }));
}

QList<double> LoadRound::latenciesMs() const
{
    QList<double> values;
    for (const Report &r : reports_) {
        if (r.sentNs != 0 && r.waiting <= 0)
            values.append(double(r.lastArrivalNs - r.sentNs) / 1e6);
    }
    return values;
}

Spread spreadOf(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const auto rank = [&](double p) {
        const qsizetype index = qsizetype(std::ceil(p * double(values.size()))) - 1;
        return values.at(qBound<qsizetype>(0, index, values.size() - 1));
    };
    return {rank(0.50), rank(0.99), values.last()};
}
