#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTcpServer;
class PodPorts;
class PushTimers;

// Linehub's main window: the Pod table, the operator log, the File menu, and the
// listening socket. The window lives from start-up to the end of the program.
class Linehub : public QMainWindow {
    Q_OBJECT
public:
    explicit Linehub(QWidget *parent = nullptr);
    ~Linehub() override;

    // Start-up and shut-down
    void Form_Load(const QStringList &arguments);
    void LinehubExitMenuItem_Click();
    void mnuForceShutdown_Click();
    void PassReqMenu_Click();
    // Ends the program as the forced shut-down does, without questions (SIGTERM, SIGINT).
    void TerminateWithoutQuestions();
    // Ends the program with status 1 at a question nobody can answer (no box can be seen):
    // nothing is saved, and what the start-up had made so far is taken away again.
    void EndUnanswered();

    // Pod table and operator log
    void FillGrid();
    void ClearLog_Click();
    void AboutLinehub_Click();
    void AppendLog(const QString &text);
    void SetOpenCell(int podNumber, bool open);
    // The cell holds each string as it is given; the screen shows the column's changes at
    // most every StatusDrawMs, the first change after a quiet spell at once.
    void SetStatusCell(int podNumber, const QByteArray &status);
    static constexpr int StatusDrawMs = 100;

    // The "&Password Required" mark.
    bool passwordRequired() const;
    void setPasswordRequired(bool on);

    // The port listened on, or 0 while nothing listens.
    quint16 listenPort() const;
    // Tries to listen on the port (0: any free port); true on success. Leaves the old
    // listener alone on failure and tells whether the port was in use.
    bool listenOn(quint16 port, QString *error = nullptr, bool *inUse = nullptr);

    // The directory that was current when the program started: home of Linehub.inf,
    // LHDebug.txt and the two databases.
    QString StartDirectory() const { return startDirectory_; }

    PodPorts *pods() const { return pods_; }
    PushTimers *pushes() const { return pushes_; }
    QTcpServer *Winsock1() const { return winsock_; }

    // Controls named as in the window's design.
    QTableWidget *Grid1 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QPushButton *ClearLog = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QMenu *LinehubFileMenuItem = nullptr;
    QAction *AboutLinehub = nullptr;
    QAction *ReinitializeHybrid = nullptr;
    QAction *TSOCKNUM = nullptr;
    QAction *ChangePassword = nullptr;
    QAction *PassReqMenu = nullptr;
    QAction *LinehubExitMenuItem = nullptr;
    QAction *mnuForceShutdown = nullptr;

    // How the program ends, with its exit status (not 0 when the settings could not be
    // saved or a console's profile was lost); tests replace it to watch the shut-down without
    // leaving.
    static void setEndProgram(std::function<void(int status)> end);

    // Administrator commands behind the password gate; the gate fills these in.
    std::function<void()> onConfigure;
    std::function<void()> onEditUsers;
    std::function<void()> onModifyUserRights;
    std::function<void()> onSocketNumber;
    std::function<void()> onReinitializeHybrids;

    // A key on the window, seen before its controls: F5 shows the debug window in debug mode.
    void Form_KeyDown(int KeyCode);

Q_SIGNALS:
    // The listening socket was replaced (start-up or a change of port).
    void listenerChanged(QTcpServer *listener);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildLayout();
    bool Form_Unload();
    void readSettings();
    void startListening();
    // Tells the operator when Linehub.inf could not be read or will not take the settings.
    void tellSettingsProblems();
    // False when Linehub.inf could not be written (traced and told on the error output).
    bool writeSettings(const char *where);
    void endProgram(int status);
    // Draws the status cells changed since they were last drawn.
    void drawStatusCells();

    QString startDirectory_;
    QByteArray ServerPassword;
    QString settingsUnreadable_;    // why Linehub.inf could not be read at start-up
    bool settingsMadeHere_ = false; // the start-up found no Linehub.inf and made it empty
    QTcpServer *winsock_ = nullptr; // nullptr until listening starts
    quint16 designPort_ = 2001;
    PodPorts *pods_ = nullptr;
    PushTimers *pushes_ = nullptr;
    bool ending_ = false;
    QList<int> statusToDraw_; // rows whose status cell changed since it was drawn
    QElapsedTimer statusDrawn_;
    QTimer statusDraw_;
};

// The one main window of the program (nullptr before it exists).
Linehub *MainWindow();

// A file of the server's (settings, databases, debug log) in the directory that was current
// at start-up, or in the current directory before the start-up has run.
QString ServerFilePath(const QString &name);
