#include "server/service/profilesaves.h"

#include "server/engine/linehub.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/database.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Not a database, or one without the accounts: another file has taken its place.
bool foreignFile(const PlatformError &failure)
{
    return failure.code() == ErrorCode::Generic;
}

// Why the file refuses a profile now, in the operator's words.
QString causeOf(const PlatformError &failure)
{
    if (foreignFile(failure))
        return QStringLiteral("it is no store of accounts (%1)").arg(failure.description());
    return failure.description();
}

// What the operator can do about it.
QString remedyOf(const PlatformError &failure)
{
    if (foreignFile(failure))
        return QStringLiteral("Put Security.mdb back in its place");
    return Database::remedy(failure);
}

// The profile as a login reads it from the file once it is stored there: each of its two
// stored parts trimmed of blanks, nothing when it is too short to be a console's.
QByteArray asStored(const QByteArray &profile)
{
    const QString text = FromAnsi(profile);
    const QString joined = TrimBlanks(text.left(ProfileFirstPartLength)) +
                           TrimBlanks(text.mid(ProfileFirstPartLength));
    return joined.size() > 10 ? ToAnsi(joined) : QByteArray();
}

QString nameOf(const QByteArray &loginName)
{
    return FromAnsi(loginName);
}

} // namespace

namespace {
QPointer<ProfileSaves> &current()
{
    static QPointer<ProfileSaves> saves;
    return saves;
}
} // namespace

ProfileSaves &ProfileSaves::instance()
{
    QPointer<ProfileSaves> &saves = current();
    if (!saves) {
        QObject *parent = MainWindow();
        if (!parent)
            parent = QCoreApplication::instance();
        saves = new ProfileSaves(parent);
    }
    return *saves;
}

ProfileSaves::ProfileSaves(QObject *parent) : QObject(parent)
{
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &ProfileSaves::pass);
}

bool ProfileSaves::sameUser(const Kept &a, const Kept &b)
{
    if (a.userId != NoUserID || b.userId != NoUserID)
        return a.userId == b.userId;
    return nameOf(a.loginName).toUpper() == nameOf(b.loginName).toUpper();
}

qsizetype ProfileSaves::keptBytes() const
{
    qsizetype bytes = 0;
    for (const Kept &k : kept_)
        bytes += k.bytes();
    return bytes;
}

void ProfileSaves::save(qint32 userId, const QByteArray &loginName, const QByteArray &profile)
{
    try {
        SecurityStore::CheckProfileFits(profile);
    } catch (const PlatformError &failure) {
        TellOperator(QStringLiteral("The profile of %1 could not be saved in %2 (%3).")
                         .arg(nameOf(loginName), SecurityDatabasePath(), failure.description()));
        throw;
    }
    Kept newest{userId, loginName, profile};
    // The newest profile of a user replaces any older one still kept, and goes last.
    kept_.removeIf([&](const Kept &k) { return sameUser(k, newest); });
    if (keptBytes() + newest.bytes() > MaxKeptBytes) {
        TellOperator(QStringLiteral("The profile of %1 could not be kept for %2: the profiles "
                                    "that wait for it hold %3 bytes already. It is lost; it "
                                    "can be saved again once the profiles that wait are saved.")
                         .arg(nameOf(loginName), SecurityDatabasePath())
                         .arg(keptBytes()));
        lost_ = true;
        return;
    }
    kept_.append(newest);
    // While others wait for their next try, this one waits with them: the file refused a moment
    // ago, and a try now would only be refused too.
    if (!retry_.isActive())
        pass();
}

void ProfileSaves::pass()
{
    retry_.stop();
    if (kept_.isEmpty())
        return;
    try {
        // No busy wait: a lock answers at once, and the next try comes with the timer.
        Database db = Database::open(SecurityDatabasePath(), 0);
        while (!kept_.isEmpty()) {
            const Kept &first = kept_.constFirst();
            // An account that is not there stores nothing, as for a file that reads.
            if (first.userId != NoUserID)
                SecurityStore::SaveUserProfile(db, first.userId, first.profile);
            else
                SecurityStore::SaveUserProfile(db, first.loginName, first.profile);
            kept_.removeFirst();
        }
    } catch (const std::exception &failure) {
        const auto *platform = dynamic_cast<const PlatformError *>(&failure);
        const QString why = platform ? platform->description() : QString::fromUtf8(failure.what());
        const QString cause =
            platform ? causeOf(*platform) : QStringLiteral("it refuses them (%1)").arg(why);
        const QString remedy =
            platform ? remedyOf(*platform) : QStringLiteral("Put Security.mdb back in its place");
        if (cause != toldCause_) {
            toldCause_ = cause;
            TraceError("WinsockInt_Winsock1_DataArrival",
                       QStringLiteral("Profiles wait for %1: %2").arg(SecurityDatabasePath(), why));
            TellOperator(QStringLiteral("Profiles cannot be saved in %1 now: %2. %3, and they "
                                        "are saved. Meanwhile each user's newest profile is "
                                        "kept until Linehub ends and given to that user's "
                                        "next login; the first "
                                        "profile that waits is %4's.")
                             .arg(SecurityDatabasePath(), cause, remedy,
                                  nameOf(kept_.constFirst().loginName)));
        }
        retry_.start();
        return;
    }
    if (!toldCause_.isEmpty()) {
        toldCause_.clear();
        TellOperator(
            QStringLiteral("The profiles kept for %1 are saved.").arg(SecurityDatabasePath()));
    }
}

std::optional<QByteArray> ProfileSaves::waiting(qint32 userId, const QByteArray &loginName) const
{
    // Whether the account is the first of the login's name, looked up at most once.
    std::optional<bool> firstOfName;
    for (auto k = kept_.crbegin(); k != kept_.crend(); ++k) {
        if (k->userId == NoUserID) {
            if (!SameLoginName(nameOf(k->loginName), nameOf(loginName)))
                continue;
            if (!firstOfName)
                firstOfName = GetUserID(loginName) == userId;
            if (!*firstOfName)
                continue;
        } else if (k->userId != userId) {
            continue;
        }
        return asStored(k->profile);
    }
    return std::nullopt;
}

bool ProfileSaves::finishAny()
{
    return current() && current()->finish();
}

bool ProfileSaves::finish()
{
    pass();
    if (kept_.isEmpty())
        return lost_;
    QStringList names;
    for (const Kept &k : std::as_const(kept_))
        names << nameOf(k.loginName);
    retry_.stop();
    TellOperator(QStringLiteral("Linehub ends while %1 refuses profiles (%2): the newest "
                                "profiles of %3 are lost. Each of them is saved again at the "
                                "user's next exit or \"Save Settings\" once Linehub runs again.")
                     .arg(SecurityDatabasePath(), toldCause_, names.join(QStringLiteral(", "))));
    kept_.clear();
    return true;
}
