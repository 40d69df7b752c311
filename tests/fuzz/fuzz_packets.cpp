// Feeds arbitrary bytes to a console connection, after an open login, so that the packet
// receiver and every request handler see them. The first input byte chooses where the rest
// is split into two arrivals.
#include "tests/fuzz/fuzz_model.h"

#include "server/engine/linehub.h"
#include "server/engine/podports.h"
#include "server/service/pushtimers.h"
#include "server/service/winsockint.h"

#include "common/commandpacket.h"

namespace {
Linehub *window = nullptr;

QByteArray openLogin()
{
    CommandPacket login;
    login.setKind(PacketKind::PasswordARequest);
    login.GroupNo = 1;
    return BuildPacket(login);
}

void resetState()
{
    for (const auto &line : Model().LineCollection) {
        line->Line_Data.clear();
        line->LineDataChanged = false;
    }
    for (const auto &studio : Model().StudioCollection) {
        studio->Client_Collection.clear();
        studio->Message.clear();
    }
    Model().NewClientQueue.clear();
    Model().FReportQueue.clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    window = StartFuzzServer(argc, argv);
    window->setPasswordRequired(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split =
        input.isEmpty() ? 0 : qMin<qsizetype>(uchar(input.at(0)), input.size() - 1);
    auto *connection = new WinsockInt(window);
    connection->Form_Load();
    connection->handleBytes(openLogin());
    connection->handleBytes(input.mid(1, split));
    connection->handleBytes(input.mid(1 + split));
    connection->CloseSession();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetState();
    return 0;
}
