#include "dialogs/About.h"

#include "dialogs/Bevel.h"
#include "dialogs/ClickLabel.h"
#include "dialogs/ProgramCursors.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <tuple>

namespace {

// The program's log (declared for the window in app/AppLog.h, which this library does not
// link): the same category by name, so one rule turns both on, and off by default too.
Q_LOGGING_CATEGORY(DialogLog, "sonorel.app", QtFatalMsg)

constexpr int ShellTextLimit = 80; // room for 79 characters and the terminating zero
constexpr int ShakeSteps = 200;
// Each step lasts this long, so that the whole shake takes about a second and can be
// seen; the events are handled all through it.
constexpr std::chrono::milliseconds ShakeStepTime{5};

void SetTextColour(QWidget* Widget, const QColor& Colour)
{
    QPalette Colours = Widget->palette();
    Colours.setColor(QPalette::WindowText, Colour);
    Widget->setPalette(Colours);
}

QFont PixelFont(const QFont& Base, int Pixels, bool Bold = false, bool Underline = false)
{
    QFont Font = Base;
    Font.setPixelSize(Pixels);
    Font.setBold(Bold);
    Font.setUnderline(Underline);
    return Font;
}

// Handles what is waiting, then goes on handling events as they come until Deadline.
// Returns false when the caller's window was destroyed meanwhile (Watched is null).
bool HandleEventsUntil(const QDeadlineTimer& Deadline, const QPointer<TAboutBox>& Watched)
{
    QCoreApplication::processEvents();
    if (!Watched)
        return false;
    const auto Left = Deadline.remainingTimeAsDuration();
    if (Left.count() <= 0)
        return true;
    QEventLoop Wait;
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(Left), Qt::PreciseTimer, &Wait, &QEventLoop::quit);
    Wait.exec();
    return !Watched.isNull();
}

// The link programs started and not yet ended. They are never destroyed while they run,
// not even when the program ends: a QProcess destroyed with its program running kills it,
// and xdg-open may keep the browser it started in the foreground until that is closed.
// Held from a pointer that is never freed, so the set stays reachable to the end.
QSet<QProcess*>& RunningLinkPrograms()
{
    static auto* Running = new QSet<QProcess*>;
    return *Running;
}

// Says that Link could not be opened, over Parent when that still exists.
void ShowLinkNotOpened(QWidget* Parent, const QString& Link)
{
    const QString Text
        = QStringLiteral("Cannot open the link \"%1\": the desktop has no program that opens it.").arg(Link);
    qCWarning(DialogLog).noquote() << "shown:" << Text;
    // On the heap and deleted on close: the box, if it is the parent, may be destroyed
    // while this one is shown, and takes this one with it.
    auto* Box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Sonorel"), Text, QMessageBox::Ok, Parent);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->exec();
}

} // namespace

int ShellOpen(const QString& Target, const QString& Parameters, const QString& Directory, int ShowCmd)
{
    Q_UNUSED(ShowCmd);
    if (Target.size() >= ShellTextLimit || Parameters.size() >= ShellTextLimit || Directory.size() >= ShellTextLimit)
        return SE_TOO_LONG;
    const QUrl Url = QUrl::fromUserInput(Target, Directory, QUrl::AssumeLocalFile);
    if (!Url.isValid() || Url.isEmpty())
        return SE_NO_HANDLER;
    return QDesktopServices::openUrl(Url) ? SE_OPENED : SE_NO_HANDLER;
}

QString TAboutBox::AuthorName() { return QStringLiteral("Tarnwick"); }
QString TAboutBox::AuthorEMail() { return QStringLiteral("sonorel@example.org"); }
QString TAboutBox::WebPage() { return QStringLiteral("https://www.example.org/sonorel/"); }

TAboutBox::TAboutBox(QWidget* Parent)
    : TFixedDialog(Parent, QSize(281, 203), QStringLiteral("About..."))
{
    // The paper is made first, so that everything made after it is drawn over it; the
    // rest is made from the top down, the order in which a screen reader reads it.
    Image1 = AddBackground();

    Bevel1 = new TBevel(this);
    Bevel1->setGeometry(8, 8, 265, 150);

    Image2 = new TClickLabel(this);
    Image2->setGeometry(23, 24, 32, 32);

    Label7 = AddLabel(QStringLiteral("Sonorel"), 70, 24);
    Label7->setFont(PixelFont(font(), 13, true));
    Label7->adjustSize();
    Label9 = AddLabel(QStringLiteral("Version 1.0 for Linux"), 70, 43);
    Label9->setFont(PixelFont(font(), 12));
    Label9->adjustSize();

    Label3 = AddLabel(QString::fromUtf8("Copyright \u00a9 1998-1999 Tarnwick"), 22, 69);
    Label8 = AddLabel(QStringLiteral("All rights reserved."), 22, 85);

    const QFont LinkFont = PixelFont(font(), 11, false, true);
    Label4 = AddLabel(QStringLiteral("eMail:"), 22, 115);
    Label2 = new TClickLabel(AuthorName(), this);
    Label1 = AddLabel(QStringLiteral("(%1)").arg(AuthorEMail()), 150, 115);
    Label5 = AddLabel(QStringLiteral("WWW:"), 22, 131);
    Label6 = new TClickLabel(WebPage(), this);
    for (auto [Link, Left, Top] : {std::tuple{Label2, 66, 115}, std::tuple{Label6, 66, 131}}) {
        Link->setFont(LinkFont);
        SetTextColour(Link, QColor(0, 0, 255));
        Link->move(Left, Top);
        Link->adjustSize();
        // Reached with Tab after OK and opened with Enter or Space (TClickLabel).
        Link->setFocusPolicy(Qt::TabFocus);
    }
    Label2->setAccessibleName(QStringLiteral("Write an e-mail to %1").arg(AuthorName()));
    Label6->setAccessibleName(QStringLiteral("Open the web page %1").arg(WebPage()));

    OKBtn = new QPushButton(QStringLiteral("Ok"), this);
    OKBtn->setGeometry(198, 170, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setFocus();
    setTabOrder(OKBtn, Label2);
    setTabOrder(Label2, Label6);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Label2, &TClickLabel::Click, this, &TAboutBox::Label2Click);
    connect(Label2, &TClickLabel::MouseDown, this, &TAboutBox::Label2MouseDown);
    connect(Label2, &TClickLabel::MouseUp, this, &TAboutBox::Label2MouseUp);
    connect(Label6, &TClickLabel::Click, this, &TAboutBox::Label6Click);
    connect(Label6, &TClickLabel::MouseDown, this, &TAboutBox::Label6MouseDown);
    connect(Label6, &TClickLabel::MouseUp, this, &TAboutBox::Label6MouseUp);
    connect(Image2, &TClickLabel::Click, this, &TAboutBox::Image2Click);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    // The hand joins the program's cursor table, so every window may point with it;
    // without it the links keep the arrow.
    const QPixmap Hand(SonorelResources::HandCursor());
    if (!Hand.isNull())
        SetProgramCursor(crHandCursor,
                         QCursor(Hand, SonorelResources::HandCursorHotX, SonorelResources::HandCursorHotY));
    Label2->setCursor(ProgramCursor(crHandCursor));
    Label6->setCursor(ProgramCursor(crHandCursor));

    // A copy of the application's icon; the program's own drawing stands in when the
    // application has none.
    QIcon Icon = QApplication::windowIcon();
    if (Icon.isNull())
        Icon = QIcon(SonorelResources::Icon32());
    Image2->setPixmap(Icon.pixmap(QSize(32, 32)));
}

// Opens a link of the box. The desktop's xdg-open is started for it directly, and not
// waited for: it may take its time, and may even run the browser in the foreground. Its
// exit status says whether a program took the link; where none did (no mail program, no
// browser installed) the desktop gives the user no sign, so the box says so itself. Only
// without xdg-open is the link handed to Qt's own way of opening it.
void TAboutBox::OpenLink(const QString& Link)
{
    const QString Program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (Program.isEmpty()) {
        if (ShellOpen(Link, QString(), QString(), SW_SHOWNOACTIVATE) <= 32) {
            qCInfo(DialogLog).noquote() << "no program opened" << Link;
            ShowLinkNotOpened(this, Link);
        }
        return;
    }

    // No parent, so that neither this box nor the application destroys it (and so kills
    // the program) when it closes; it deletes itself once the program has ended.
    auto* Process = new QProcess;
    Process->setProgram(Program);
    Process->setArguments({Link});
    // The program and what it starts write where this program writes: a pipe to this
    // program would break under a browser that outlives it.
    Process->setProcessChannelMode(QProcess::ForwardedChannels);
    Process->setStandardInputFile(QProcess::nullDevice());
    RunningLinkPrograms().insert(Process);

    // The box is shown from the event loop, not from within the process's signal, and
    // over this box only if it is still there.
    const QPointer<TAboutBox> Self(this);
    const auto Failed = [Self, Link](const QString& Reason) {
        qCInfo(DialogLog).noquote() << "no program opened" << Link << "-" << Reason;
        QTimer::singleShot(0, qApp, [Self, Link] { ShowLinkNotOpened(Self.data(), Link); });
    };
    const auto Ended = [Process] {
        RunningLinkPrograms().remove(Process);
        Process->deleteLater();
    };
    connect(Process, &QProcess::finished, Process, [Program, Failed, Ended](int ExitCode, QProcess::ExitStatus Status) {
        Ended();
        // Stopped by a signal (the session ending, say) is no answer about the link.
        if (Status == QProcess::NormalExit && ExitCode != 0)
            Failed(QStringLiteral("%1 exited with status %2").arg(Program).arg(ExitCode));
    });
    connect(Process, &QProcess::errorOccurred, Process, [Process, Failed, Ended](QProcess::ProcessError Error) {
        if (Error != QProcess::FailedToStart)
            return; // the others come with the process's end as well
        const QString Reason = Process->errorString();
        Ended();
        Failed(Reason);
    });
    Process->start();
}

void TAboutBox::Label2Click() { OpenLink(QStringLiteral("mailto:") + AuthorEMail()); }

void TAboutBox::Label6Click() { OpenLink(WebPage()); }

void TAboutBox::Label2MouseDown() { SetTextColour(Label2, QColor(255, 0, 0)); }
void TAboutBox::Label2MouseUp() { SetTextColour(Label2, QColor(0, 0, 255)); }
void TAboutBox::Label6MouseDown() { SetTextColour(Label6, QColor(255, 0, 0)); }
void TAboutBox::Label6MouseUp() { SetTextColour(Label6, QColor(0, 0, 255)); }

void TAboutBox::SetShakeScreen(std::function<QRect()> Screen) { FShakeScreen = std::move(Screen); }
void TAboutBox::SetShakeRandom(std::function<int(int)> Random) { FShakeRandom = std::move(Random); }

QRect TAboutBox::ShakeScreen() const
{
    if (FShakeScreen)
        return FShakeScreen();
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->geometry() : QRect();
}

int TAboutBox::ShakeRandom(int Range)
{
    if (FShakeRandom)
        return FShakeRandom(Range);
    return std::uniform_int_distribution<int>(0, Range - 1)(FRandomEngine);
}

QRect TAboutBox::CentringArea() const
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->geometry() : QRect();
}

void TAboutBox::done(int Result)
{
    if (FShakeDepth > 0) {
        FCloseRequested = true;
        FRequestedResult = Result;
        return;
    }
    TFixedDialog::done(Result);
}

// The shake: the window wanders in small random steps, always towards the lower right
// or the upper left, kept on the screen, for 200 steps of 5 ms with the events handled
// all the while, then goes back to where it was. A click on the icon meanwhile starts a shake
// inside this one, which restores what it found when it ends.
void TAboutBox::Image2Click()
{
    QPointer<TAboutBox> Self(this);
    ++FShakeDepth;
    OKBtn->setEnabled(false);
    const QString SavedCaption = windowTitle();
    setWindowTitle(QStringLiteral("...Shackin'..."));
    const QPoint SavedPos = pos();
    if (!FShakeRandom)
        FRandomEngine.seed(
            static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));

    int X = SavedPos.x();
    int Y = SavedPos.y();
    for (int Step = 0; Step < ShakeSteps; ++Step) {
        const QDeadlineTimer StepEnd(ShakeStepTime, Qt::PreciseTimer);
        move(X, y());
        move(x(), Y);

        const int Direction = ShakeRandom(2);
        if (Direction == 0) {
            X += ShakeRandom(3);
            Y += ShakeRandom(3);
        } else {
            X -= ShakeRandom(3);
            Y -= ShakeRandom(3);
        }

        // The window's size with its frame, kept within the screen: first against the
        // right and bottom edges, then against the left and top ones, so a window larger
        // than the screen stays at the left or top edge.
        const QRect Screen = ShakeScreen();
        const QSize Outer = frameGeometry().size();
        if (X + Outer.width() > Screen.x() + Screen.width())
            X = Screen.x() + Screen.width() - Outer.width();
        if (X < Screen.x())
            X = Screen.x();
        if (Y + Outer.height() > Screen.y() + Screen.height())
            Y = Screen.y() + Screen.height() - Outer.height();
        if (Y < Screen.y())
            Y = Screen.y();

        if (!HandleEventsUntil(StepEnd, Self))
            return; // the window was destroyed while its events ran
    }

    move(SavedPos.x(), y());
    move(x(), SavedPos.y());
    setWindowTitle(SavedCaption);
    OKBtn->setEnabled(true);
    if (--FShakeDepth == 0 && FCloseRequested) {
        FCloseRequested = false;
        TFixedDialog::done(FRequestedResult);
    }
}
