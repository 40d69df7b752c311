#include "console/data/form4.h"

#include "console/clocks/keypress.h"
#include "console/data/callerdatatext.h"
#include "console/data/sendretry.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/link/keptcalls.h"
#include "console/link/linehubbus.h"
#include "console/shell/cuebird.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"

#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

constexpr int Enter = 13;
constexpr int GenderBox = 8;
constexpr int UserBox = 10;

struct FieldDesign {
    const char *title;
    double titleLeft, titleWidth, boxLeft, boxWidth;
};

// Titles and the left edges and widths of titles and boxes, in twips.
constexpr FieldDesign Fields[11] = {
    {"", 0, 0, 0, 0},
    {"Caller Name", 370, 1395, 1860, 1995},
    {"Street Address", 130, 1635, 1860, 2955},
    {"City", 1290, 435, 1860, 1635},
    {"State", 1150, 555, 1860, 1635},
    {"Zip Code", 750, 1035, 1860, 1395},
    {"Phone Number", 150, 1635, 1845, 1755},
    {"Station", 960, 795, 1860, 915},
    {"Gender", 930, 825, 1860, 1110},
    {"Comments", 600, 1155, 1860, 3675},
    {"User", 90, 1560, 1875, 3675},
};

constexpr double ClientWidth = 5655;
constexpr double FieldStep = 480;
constexpr double FirstFieldTop = 110;
constexpr double DesignFirstBoxTop = 120;

const QColor WindowColour(0, 64, 64); // 4210688: blue 64, green 64, red 0

} // namespace

Form4::Form4(Cuebird &main) : Form(&main), m_main(main)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Caller Data"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    buildDesign();

    connect(Command3D1, &Control::click, this, &Form4::Command3D1_Click);
    UnloadTimer = new QTimer(this);
    UnloadTimer->setInterval(10);
    UnloadTimer->setSingleShot(true);
    connect(UnloadTimer, &QTimer::timeout, this, &Form4::UnloadTimer_Timer);
    for (int k = 1; k <= 10; ++k) {
        TextBox *box = TheText(k);
        new KeyPressWatcher(box->widget(), [this, k](int &key) { TheText_KeyPress(k, key); });
        // Typed, pasted or loaded: a box holds Windows-1252 text without control codes, at most
        // its log size, so no field can shift the others in the text.
        auto *edit = qobject_cast<QLineEdit *>(box->widget());
        edit->setMaxLength(BoxSize[k]);
        connect(edit, &QLineEdit::textChanged, this, [edit, k](const QString &text) {
            const QString clean = CallerBoxText(text, BoxSize[k]);
            if (clean != text) {
                const int caret = int(qMin<qsizetype>(edit->cursorPosition(), clean.size()));
                edit->setText(clean);
                edit->setCursorPosition(caret);
            }
        });
    }
}

Form4::~Form4() = default;

void Form4::buildDesign()
{
    setFormSize(ClientWidth + twips::FrameWidth, 6410);
    setFormPosition(3855 - twips::FrameWidth / 2, 790);
    clientArea()->setAutoFillBackground(true);
    QPalette palette = clientArea()->palette();
    palette.setColor(QPalette::Window, WindowColour);
    clientArea()->setPalette(palette);

    FontSpec font;
    font.name = QStringLiteral("MS Sans Serif");
    font.size = 9.75f;
    font.bold = true;
    QWidget *previous = nullptr;
    for (int k = 1; k <= 10; ++k) {
        const FieldDesign &f = Fields[k];
        const double top = FirstFieldTop + FieldStep * (k - 1);
        auto *title = new ::Label(this, QStringLiteral("Label"), k);
        title->move(f.titleLeft, top, f.titleWidth, 255);
        title->setCaption(QString::fromLatin1(f.title));
        title->setUseMnemonic(false);
        title->setFont(font);
        title->setForeColor(Qt::white);
        title->setTransparent(true);
        title->setAlignment(k == UserBox ? TextAlign::Right : TextAlign::Left);
        Label.addDesign(k, title);

        auto *box = new TextBox(this, QStringLiteral("TheText"), k);
        box->move(f.boxLeft, k == 1 ? DesignFirstBoxTop : top, f.boxWidth, 375);
        box->setFont(font);
        TheText.addDesign(k, box);
        if (previous)
            setTabOrder(previous, box->widget());
        previous = box->widget();
    }
    Command3D1 = new CommandButton(this, QStringLiteral("Command3D1"));
    Command3D1->move(2280, 5030, 1215, 495);
    Command3D1->setCaption(QStringLiteral("&Exit"));
    setTabOrder(previous, Command3D1->widget());
}

void Form4::Form_Load()
{
    ++m_loads;
    m_row = m_main.state().DataEntryLine;
    m_call = m_main.rowCall(m_row);
    RunTraced("Form4_Form_Load", [&] {
        ConsoleState &s = m_main.state();
        if (!s.DataEntryAllowed) {
            m_refused = true;
            m_main.ShowMessage(
                QStringLiteral("Caller Data Entry not allowed in this user profile"));
            UnloadTimer->start();
        }
        Label(UserBox)->setCaption(TrimBlanks(m_main.CaptionLabel(12)->caption()));

        const QList<ControlArray<::Label> *> rowLabels = m_main.ColumnLabelSets().mid(3);
        // A box the load does not reach counts as loaded with what it holds: "&Exit" leaves its
        // field as the row shows it.
        for (int k = 1; k <= 10; ++k)
            m_loaded[k - 1] = TheText(k)->text();
        int offered = 0;
        int last = 1;
        for (int k = 1; k <= 10; ++k) {
            TextBox *box = TheText(k);
            if (!s.LogFieldFlags[k]) {
                Label(k)->setVisible(false);
                box->setVisible(false);
                box->setText(QString());
                m_loaded[k - 1] = box->text();
                continue;
            }
            ++offered;
            const double top = s.EntryFieldTops[offered];
            Label(k)->setTop(top);
            box->setTop(top);
            Label(k)->setVisible(true);
            box->setVisible(true);
            box->setText(TrimBlanks((*rowLabels[k - 1])(m_row)->caption()));
            m_loaded[k - 1] = box->text();
            last = k;
        }
        if (offered == 0)
            TheText(1)->setTop(DesignFirstBoxTop);
        Command3D1->setTop(TheText(last)->top() + 600);
        setFormHeight(Command3D1->top() + 1380);
        setFormPosition(formLeft(), 7200 - formHeight());
        if (const int first = firstOfferedBox())
            TheText(first)->widget()->setFocus();
        else
            Command3D1->widget()->setFocus();
    });
}

int Form4::nextOfferedBox(int index) const
{
    for (int k = index + 1; k <= 10; ++k) {
        if (TheText(k)->isVisible())
            return k;
    }
    return 0;
}

int Form4::firstOfferedBox() const
{
    return nextOfferedBox(0);
}

void Form4::TheText_KeyPress(int Index, int &KeyAscii)
{
    const int key = KeyAscii;
    RunTraced("Form4_TheText_KeyPress", [&] {
        if (key == Enter) {
            KeyAscii = 0;
            const int next = Index == UserBox ? 0 : nextOfferedBox(Index);
            if (next)
                TheText(next)->widget()->setFocus();
            else
                Command3D1_Click();
            return;
        }
        if (Index == GenderBox) {
            KeyAscii = 0;
            if (key == 'F' || key == 'f')
                TheText(GenderBox)->setText(QStringLiteral("Female"));
            else if (key == 'M' || key == 'm')
                TheText(GenderBox)->setText(QStringLiteral("Male"));
        }
    });
}

void Form4::Command3D1_Click()
{
    if (m_refused || m_unloading || m_pressRunning)
        return;
    m_pressRunning = true;
    const int loads = m_loads;
    bool sent = false;
    try {
        sent = StoreAndSend(m_row, changes());
    } catch (const PlatformError &failure) {
        // The unconnected socket: the row and the record hold the new values, and the boxes
        // keep their text for another press.
        if (failure.code() == ErrorCode::SocketNotConnected)
            m_main.ShowMessage(QStringLiteral("Cuebird is not currently connected to a server."));
        else
            TraceError("Form4_Command3D1_Click", failure.description());
    } catch (const std::exception &failure) {
        TraceError("Form4_Command3D1_Click", QString::fromLocal8Bit(failure.what()));
    }
    m_pressRunning = false;
    // A window loaded afresh for another row while the press waited keeps that row's boxes.
    if (!sent || loads != m_loads || m_unloading)
        return;
    for (int k = 1; k <= 10; ++k)
        TheText(k)->setText(QString());
    if (const int first = firstOfferedBox())
        TheText(first)->widget()->setFocus();
    unload();
}

Form4::Changes Form4::changes() const
{
    Changes changed;
    for (int k = 1; k <= 10; ++k) {
        const QString text = TheText(k)->text();
        if (text != m_loaded[k - 1])
            changed[k - 1] = text;
    }
    return changed;
}

void Form4::store(int row, const Changes &changed)
{
    ConsoleState &s = m_main.state();
    const QList<ControlArray<::Label> *> rowLabels = m_main.ColumnLabelSets().mid(3);
    if (row < 0 || row >= s.CallerRecord.size() || rowLabels.size() < 10)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("There is no row %1").arg(row + 1));
    std::array<QByteArray, 10> shown;
    for (int k = 1; k <= 10; ++k) {
        ::Label *label = (*rowLabels[k - 1])(row);
        if (changed[k - 1])
            label->setCaption(*changed[k - 1]);
        shown[k - 1] = ToAnsi(TrimBlanks(label->caption()));
    }
    KeptCalls::PutFields(s.CallerRecord[row], shown);
}

bool Form4::StoreAndSend(int row, const Changes &changed)
{
    // Nothing changed: what the window loaded may be older than what the row shows now, and
    // sending it back would undo another console's data.
    if (std::none_of(changed.begin(), changed.end(), [](const auto &c) { return c.has_value(); }))
        return true;
    // The typed fields are the caller's of the call the window was loaded for: once that call
    // has ended (a ring, the line free, the rows emptied by a lost link), the row holds another
    // call, or none, and nothing is stored or sent.
    // While a lost link's call waits for the relink to decide it, the typed data are the
    // call's: they go to Linehub with it once it is found the same call.
    KeptCalls::FieldChanges kept;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        if (changed[k])
            kept[k] = ToAnsi(TrimBlanks(*changed[k]));
    }
    if (m_main.rowCall(row) == m_call && m_main.storeInKeptCall(m_call, kept))
        return true;
    bool ended = false;
    const auto stillTheCall = [&] {
        ended = ended || m_main.rowCall(row) != m_call;
        return !ended;
    };
    if (stillTheCall())
        store(row, changed);

    // The retries let other events run, another console's data for the row among them: every
    // try puts the changes on the row again and sends what the row shows then.
    SendRetry retry("Form4_Command3D1_Click");
    const auto text = [&] {
        store(row, changed);
        const ConsoleState &now = m_main.state();
        return BuildCallerDataString(ToAnsi(now.ClientIdentity),
                                     CallerFieldsOf(now.CallerRecord.value(row)));
    };
    bool sent = true;
    if (!ended && m_main.NetworkConnectionOption->isChecked()) {
        sent = retry.run([&] {
            if (!stillTheCall())
                return;
            const QByteArray data = text();
            m_main.serialInput().SetCallerDataServer(qint16(row + 1),
                                                     m_main.state().CurrentStudioGroup, data);
        });
    }
    if (!ended && sent && m_main.WinsockMenu->isChecked()) {
        sent = retry.run([&] {
            if (!stillTheCall())
                return;
            const QByteArray data = text();
            const ConsoleState &now = m_main.state();
            m_main.SendCommandPacket(
                CallerDataPostPacket(row, now.CurrentStudioGroup, now.ConsoleNumber, data));
        });
    }
    // The window keeps the typed text: its user may want it for the caller on the new call.
    if (ended) {
        m_main.ShowMessage(QStringLiteral("The call on line %1 has ended: the caller data typed "
                                          "for it was not stored or sent to the server.")
                               .arg(QString::number(row + 1)));
        return false;
    }
    // Given up: the row shows what the other consoles do not have, so the user is told, and the
    // window keeps its text for another press.
    if (!sent)
        m_main.ShowMessage(QStringLiteral("The caller data of line %1 was not sent to the server "
                                          "(%2). The window keeps it: press Exit to send it "
                                          "again.")
                               .arg(QString::number(row + 1), retry.lastFailure()));
    return sent;
}

void Form4::UnloadTimer_Timer()
{
    UnloadTimer->stop();
    unload();
}

void Form4::unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    close();
}
