/*
 * Runs the user editors' writes into Security.mdb and turns their outcome, exceptions included,
 * into one StoreEdit result. RunStoreEdit first asks the accounts window, if there is one, whether
 * the file was replaced, and only then runs the body. IsRefusedWrite decides whether a
 * PlatformError is also told in a box or is traced only.
 */
#include "server/admin/storeedit.h"

#include "server/admin/userdata.h"
#include "server/service/securitystore.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/prompter.h"

bool IsRefusedWrite(const PlatformError &failure)
{
    switch (failure.code()) {
    case ErrorCode::DatabaseLocked:
    case ErrorCode::PathFileAccess:
    case ErrorCode::DiskFull:
    case ErrorCode::DeviceIO:
    case ErrorCode::FileNotFound:
    case ErrorCode::FileNotFoundOnDisk:
        return true;
    default:
        return false;
    }
}

StoreEdit RunStoreEdit(QWidget *parent, UserData *accounts, const char *where, const QString &again,
                       const std::function<void()> &body)
{
    try {
        if (accounts && accounts->storeReplaced(parent))
            return StoreEdit::Replaced;
        body();
        // Stored means only that the body returned without throwing. A body that returns early
        // without writing, as a rename to the same name does, gives Stored too.
        return StoreEdit::Stored;
    } catch (const PlatformError &failure) {
        TraceError(where, QString::fromUtf8(failure.what()));
        if (!IsRefusedWrite(failure))
            return StoreEdit::Failed;
        const bool locked = failure.code() == ErrorCode::DatabaseLocked;
        Prompter::instance().message(
            parent, QStringLiteral("The change was not stored in %1%2: %3. %4, then %5.")
                        .arg(SecurityDatabasePath(), locked ? QStringLiteral(" now") : QString(),
                             failure.description(), Database::remedy(failure), again));
        return StoreEdit::Refused;
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromUtf8(failure.what()));
    } catch (...) {
        TraceError(where, QStringLiteral("Unknown error"));
    }
    return StoreEdit::Failed;
}
