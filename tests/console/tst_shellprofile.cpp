// The user profile on a whole console: built from its marks, columns and window, and applied
// back (flags through the owning actions, fields in order, columns and font only for a whole
// profile, the window's size only when it is more than 50 twips off).
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

class ShellProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void digitalClockFlagIsOffPastTenRows();
    void shownItemMissingFromTheListIsNinetyNine();
    void heightLessTheMenuBarAndMinimisedRestored();
    void flagsWithoutFieldsApplyOnlyTheFlags();
    void shortFlagsSwitchTheMissingOptionsOff();
    void emptyWidthRepeatsTheOneBefore();
    void windowSizeAppliesPastFiftyTwips_data();
    void windowSizeAppliesPastFiftyTwips();
    void otherGroupSetsStateNotSize();
    void hiddenWindowLeavesTheValuesPending();
    void groupChangeSkipsOneProfile();
    void openDisplayOptionsDropTheProfile();
    void scheduleFieldOpensOnlyAnExistingFile();
    void missingCallerLogIsReported();
};

namespace {

// A stored profile: the 43 flags (or fewer), then each field ended by the character 3.
QByteArray tail(const QByteArray &flags, const QList<QByteArray> &fields)
{
    QByteArray t = flags;
    for (const QByteArray &f : fields)
        t += f + '\x03';
    return t;
}

// Fields 1 to 47 as a plain console has them, with the window and group given.
QList<QByteArray> fields(int height, int width, int group, int state)
{
    QList<QByteArray> f = {QByteArray::number(height),
                           QByteArray::number(width),
                           QByteArray::number(group),
                           QByteArray::number(state),
                           QByteArray(),
                           QByteArray(),
                           QByteArray(" 1234"),
                           QByteArray::number(group),
                           "30",
                           "10",
                           QByteArray()};
    for (int k = 1; k <= 11; ++k)
        f << "99"
          << "F"
          << "0";
    f << "MS Sans Serif"
      << "8"
      << "0";
    return f;
}

QByteArray field(const QByteArray &profile, int n)
{
    const qsizetype name = profile.indexOf('\x03');
    return profile.mid(name + 1 + 43).split('\x03').value(n - 1);
}

QByteArray flags(const QByteArray &profile)
{
    return profile.mid(profile.indexOf('\x03') + 1, 43);
}

} // namespace

void ShellProfileTest::digitalClockFlagIsOffPastTenRows()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.DigiClock->setChecked(true);
    w.state().VisibleRows = 10;
    QCOMPARE(flags(w.PrepareUserData("pat")).at(36), '1');
    w.state().VisibleRows = 11;
    QCOMPARE(flags(w.PrepareUserData("pat")).at(36), '0');
}

void ShellProfileTest::shownItemMissingFromTheListIsNinetyNine()
{
    ShellConsole console;
    Cuebird &w = console.load();
    DisplayOptionForm &options = w.displayOptionForm();
    options.CheckItem(3)->setValue(1);
    options.WidthText(3)->setText(QStringLiteral("1700"));
    options.CheckItem(4)->setValue(1); // Street Address, taken out of the list below
    options.WidthText(4)->setText(QStringLiteral("900 twips"));
    options.CheckItem(6)->setValue(0); // State: hidden
    options.List1->clear();
    options.List1->addItem(QStringLiteral("Caller Name"));
    const QByteArray p = w.PrepareUserData(QByteArray());
    // Triple k starts at field 12 + 3 (k - 1); caller name is k = 2, street address k = 3.
    QCOMPARE(field(p, 15), QByteArray("0"));
    QCOMPARE(field(p, 16), QByteArray("T"));
    QCOMPARE(field(p, 17), QByteArray("1700"));
    QCOMPARE(field(p, 18), QByteArray("99"));
    QCOMPARE(field(p, 19), QByteArray("T"));
    QCOMPARE(field(p, 20), QByteArray("900"));
    QCOMPARE(field(p, 24), QByteArray("99"));
    QCOMPARE(field(p, 25), QByteArray("F"));
}

void ShellProfileTest::heightLessTheMenuBarAndMinimisedRestored()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const QByteArray hidden = field(w.PrepareUserData("pat"), 1);
    w.OptionsButton_Click();
    const QByteArray shown = field(w.PrepareUserData("pat"), 1);
    QCOMPARE(shown, hidden); // the same inner size
    QCOMPARE(shown.toInt(), qRound(w.formHeight()) - 285);
    w.setFormState(Form::Minimized);
    const QByteArray p = w.PrepareUserData("pat");
    QCOMPARE(w.formState(), int(Form::Normal));
    QCOMPARE(field(p, 4), QByteArray("0"));
    QVERIFY(p.startsWith("pat\x03"));
}

void ShellProfileTest::flagsWithoutFieldsApplyOnlyTheFlags()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const double height = w.formHeight();
    QByteArray f(43, '0');
    f[27] = '1'; // remote next
    f[30] = '1'; // automatic data entry
    f[28] = '1'; // event clock
    f[29] = '1'; // time clock
    f[33] = '1'; // line names
    // A column out of place stays there unless the columns are arranged.
    w.LineTime(0)->setLeft(5000);
    w.SetUserProfile(f);
    QVERIFY(w.RemoteNext->isChecked());
    // Switched on as by its menu item: the repeat runs.
    QVERIFY(w.RemoteNextTimer->isActive());
    QVERIFY(w.AutoDataEntry->isChecked());
    // No fields: nothing of the window, schedule or columns.
    QCOMPARE(w.formHeight(), height);
    QVERIFY(!w.SetStateTimer->isActive());
    QCOMPARE(w.LineTime(0)->left(), 5000.0);
}

void ShellProfileTest::shortFlagsSwitchTheMissingOptionsOff()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.NextBarDisable->setChecked(true);
    w.ServerShowData->setChecked(false);
    // 40 flags: the 40th (server show data) on; 41 to 43 missing read as off. The search for
    // field 1's end starts at position 1, so field 1 is lost.
    QByteArray f(40, '0');
    f[39] = '1';
    f[28] = '1';
    f[29] = '1';
    f[30] = '1';
    f[33] = '1';
    w.SetUserProfile(tail(f, fields(7000, 9000, 1, 0)));
    QVERIFY(w.ServerShowData->isChecked());
    QVERIFY(!w.NextBarDisable->isChecked());
}

void ShellProfileTest::emptyWidthRepeatsTheOneBefore()
{
    ShellConsole console;
    Cuebird &w = console.load();
    QByteArray f(43, '0');
    f[28] = f[29] = f[30] = f[33] = '1';
    QList<QByteArray> fl = fields(qRound(w.formHeight()), qRound(w.formWidth()), 1, 0);
    // Triple 1 (time): order 0, shown, 835; triple 2: order 1, shown, empty width.
    fl[11] = "0";
    fl[12] = "T";
    fl[13] = "835";
    fl[14] = "1";
    fl[15] = "T";
    fl[16] = "";
    // Triple 3: an empty order counts as 0 and overwrites position 0.
    fl[17] = "";
    fl[18] = "T";
    fl[19] = "700";
    w.SetUserProfile(tail(f, fl));
    QCOMPARE(w.state().ColumnWidths[1], qint16(835));
    QCOMPARE(w.state().ColumnWidths[2], qint16(835));
    QCOMPARE(w.state().ColumnWidths[3], qint16(700));
    QVERIFY(w.LineName(0)->isVisible());
    DisplayOptionForm &options = w.displayOptionForm();
    QCOMPARE(options.List1->list(0), QStringLiteral("Street Address"));
    QCOMPARE(options.List1->list(1), QStringLiteral("Caller Name"));
    QVERIFY(!w.state().SettingsLoaded);
}

void ShellProfileTest::windowSizeAppliesPastFiftyTwips_data()
{
    QTest::addColumn<int>("off");
    QTest::addColumn<bool>("resized");
    QTest::newRow("50 keeps") << 50 << false;
    QTest::newRow("51 resizes") << 51 << true;
    QTest::newRow("-51 resizes") << -51 << true;
}

void ShellProfileTest::windowSizeAppliesPastFiftyTwips()
{
    QFETCH(int, off);
    QFETCH(bool, resized);
    ShellConsole console;
    Cuebird &w = console.load();
    const int height = qRound(w.formHeight());
    const int width = qRound(w.formWidth());
    QByteArray f(43, '0');
    f[28] = f[29] = f[30] = f[33] = '1';
    w.SetUserProfile(tail(f, fields(height + off, width, 1, 0)));
    QCOMPARE(qRound(w.formHeight()), resized ? height + off : height);
    QCOMPARE(qRound(w.formWidth()), width);
}

void ShellProfileTest::otherGroupSetsStateNotSize()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const double height = w.formHeight();
    QByteArray f(43, '0');
    w.SetUserProfile(tail(f, fields(qRound(height) + 500, 9000, 2, 2)));
    QCOMPARE(w.formState(), int(Form::Maximized));
    w.setFormState(Form::Normal);
    QCOMPARE(w.formHeight(), height);
}

void ShellProfileTest::hiddenWindowLeavesTheValuesPending()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.hide();
    QByteArray f(43, '0');
    w.SetUserProfile(tail(f, fields(7200, 9500, 1, 2)));
    QCOMPARE(w.state().PendingWindowState, qint16(2));
    QCOMPARE(w.state().PendingHeight, qint16(7200));
    QCOMPARE(w.state().PendingWidth, qint16(9500));
    QCOMPARE(w.state().PendingGroup, qint16(1));
    QVERIFY(w.SetStateTimer->isActive());
    QCOMPARE(w.formState(), int(Form::Normal));
    // Applied at the first tick once the window shows.
    w.show();
    QTRY_COMPARE(w.formState(), int(Form::Maximized));
    QVERIFY(!w.SetStateTimer->isActive());
}

void ShellProfileTest::groupChangeSkipsOneProfile()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.state().SkipProfileOnce = true;
    w.state().SettingsLoaded = true;
    QByteArray f(43, '0');
    f[27] = '1';
    w.SetUserProfile(f);
    QVERIFY(!w.RemoteNext->isChecked());
    QVERIFY(!w.state().SkipProfileOnce);
    QVERIFY(!w.state().SettingsLoaded);
    w.SetUserProfile(f);
    QVERIFY(w.RemoteNext->isChecked());
}

void ShellProfileTest::openDisplayOptionsDropTheProfile()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.displayOptionForm().show();
    w.state().SettingsLoaded = true;
    QByteArray f(43, '0');
    f[27] = '1';
    w.SetUserProfile(f);
    QVERIFY(!w.RemoteNext->isChecked());
    QVERIFY(!w.state().SettingsLoaded);
}

void ShellProfileTest::scheduleFieldOpensOnlyAnExistingFile()
{
    ShellConsole console;
    Cuebird &w = console.load();
    QVERIFY(QDir(console.harness().dir()).mkpath(QStringLiteral("Shows")));
    QFile show(console.path(QStringLiteral("Shows/Morning.txt")));
    QVERIFY(show.open(QIODevice::WriteOnly));
    show.write(QByteArray("06:00:00   ").append(QByteArray(20, ' ')));
    show.close();
    QByteArray f(43, '0');
    f[28] = f[29] = f[30] = f[33] = '1';
    QList<QByteArray> fl = fields(qRound(w.formHeight()), qRound(w.formWidth()), 1, 0);
    fl[4] = " " + console.path(QStringLiteral("shows/morning.TXT")).toLocal8Bit() + " ";
    w.SetUserProfile(tail(f, fl));
    QCOMPARE(w.schedule().ScheduleFilePath(),
             console.path(QStringLiteral("shows/morning.TXT")).toUpper());
    QCOMPARE(w.schedule().ScheduleTimes(1), QByteArray("06:00:00   "));
    QCOMPARE(w.CountDownTime->caption(), QString());

    // A folder that is not there, or a path that is no plain file: the default schedule.
    for (const QString &bad :
         {console.path(QStringLiteral("gone/x.txt")), console.path(QStringLiteral("Shows"))}) {
        fl[4] = bad.toLocal8Bit();
        w.SetUserProfile(tail(f, fl));
        QCOMPARE(w.schedule().ScheduleFilePath(), QStringLiteral("NoName.TXT"));
        QCOMPARE(QDir::currentPath(), w.state().StartDirectory);
    }
}

void ShellProfileTest::missingCallerLogIsReported()
{
    ShellConsole console;
    Cuebird &w = console.load();
    QByteArray f(43, '0');
    f[28] = f[29] = f[30] = f[33] = '1';
    QList<QByteArray> fl = fields(qRound(w.formHeight()), qRound(w.formWidth()), 1, 0);
    fl[5] = "calls.mdb";
    fl[8] = "40";
    w.SetUserProfile(tail(f, fl));
    QCOMPARE(console.message(),
             QStringLiteral("The Selected Database File for logging caller information cannot be "
                            "found!"));
    QCOMPARE(w.state().Data1DatabaseName, QString());
    // The fields after it still apply.
    QCOMPARE(w.state().WarningTime1, qint16(40));
}

QTEST_MAIN(ShellProfileTest)
#include "tst_shellprofile.moc"
