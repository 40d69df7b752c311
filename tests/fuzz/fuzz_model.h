#pragma once

#include "server/engine/model.h"

#include "tests/fuzz/memorypod.h"

#include "server/engine/linehub.h"
#include "server/engine/podports.h"

#include "common/podprotocol.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// The station both fuzz targets run against: a 30-line Pod shared by two studios and a
// 10-line Pod, with lines 1 and 2 on both Pods so that mirroring runs.
inline void BuildFuzzModel()
{
    RunTimeModel &m = Model();
    m.clear();
    for (int n = 1; n <= 24; ++n) {
        auto line = std::make_shared<LineItem>();
        line->Line_Number = qint16(n);
        line->Line_ID = "Line " + QByteArray::number(n);
        m.LineCollection.append(line);
    }
    auto k7 = std::make_shared<PodItem>();
    k7->Pod_Numb = 1;
    k7->Pod_ID = "K7";
    k7->Comm_Port = 95;
    k7->Current_Status = InitialStatus(2);
    auto pod = std::make_shared<PodItem>();
    pod->Pod_Numb = 2;
    pod->Pod_ID = "POD";
    pod->Comm_Port = 96;
    pod->Current_Status = InitialStatus(1);
    for (int k = 1; k <= 30; ++k) {
        k7->LineNum[k] = qint16(k <= 22 ? k + 2 : 0);
        k7->NotifyPending[k] = " ";
        pod->LineNum[k] = qint16(k <= 10 ? k : 0);
        pod->NotifyPending[k] = " ";
    }
    k7->LineNum[23] = 1;
    k7->LineNum[24] = 2;
    m.PodCollection = {k7, pod};
    m.line(1)->Pods = {1, 2};
    m.line(2)->Pods = {1, 2};
    for (int n = 3; n <= 10; ++n)
        m.line(n)->Pods = {1, 2};
    for (int n = 11; n <= 24; ++n)
        m.line(n)->Pods = {1};
    auto studio = [&](const char *name, qint16 podNumber, qint16 type, qint16 comm, int first) {
        auto s = std::make_shared<StudioItem>();
        s->StudioName = name;
        s->PodNumber = podNumber;
        s->PodType = type;
        s->CommPort = comm;
        const PodItem &p = *m.pod(podNumber);
        for (int j = 1; j <= (type == 2 ? 12 : 10); ++j) {
            s->PodLineNum[j] = qint16(type == 2 ? first + j - 1 : j);
            s->LiteralLineNum[j] = p.LineNum[s->PodLineNum[j]];
        }
        s->Kappa = {false, true, true};
        s->Mitel = {false, true, false};
        s->Current_Status = InitialStatus(type);
        m.StudioCollection.append(s);
    };
    studio("News", 1, 2, 95, 1);
    studio("Talk", 1, 2, 95, 13);
    studio("Morning", 2, 1, 96, 1);
    for (const auto &s : m.StudioCollection)
        m.StudioNames += s->StudioName + '\x03';
}

// A main window on the fuzz model, in an empty temporary directory (no Security.mdb: every
// checked login is refused), with its Pod ports open on in-memory Pods.
inline Linehub *StartFuzzServer(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    static QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    UseMemoryPods();
    Linehub::setEndProgram([](int) {});
    auto *window = new Linehub;
    BuildFuzzModel();
    window->pods()->InitializeSerial();
    return window;
}
