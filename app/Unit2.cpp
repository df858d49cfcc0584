// The main window as built (menu, progress display, tool bar, status bar, open dialog)
// and its life: the first show reads the stored options, makes the Player and plays a
// file named on the command line, unless the program started that sound before building
// the window (StartSound); the close stores the options again. The program's window
// itself (Mainform) is made and destroyed here.
#include "app/Unit2.h"

#include "app/CommandLine.h"
#include "app/MessageBox.h"
#include "app/MprisService.h"
#include "app/ProgramObjects.h"
#include "app/Settings.h"
#include "app/StatusPanel.h"
#include "app/TimeSlider.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include <utility>

namespace {

// The client area below the menu bar is fixed at 421 x 99: the progress display at the
// top, the tool bar (33 high) directly above the status bar (19 high) at the bottom.
constexpr int ClientWidth = 421;
constexpr int ClientHeight = 99;
constexpr int ToolBarHeight = 33;
constexpr int StatusBarHeight = 19;
constexpr int PanelWidth = 60;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 22;
constexpr int SeparatorWidth = 8;

// A menu closed with Esc leaves the menu bar holding the keyboard, its title highlighted
// (or, in some styles, not visibly at all), and the menu bar would claim the next Esc only
// to let go of it. Refused here, that Esc reaches the window's own shortcut and closes it.
class TMenuBarEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Cancel))
            return true; // not accepted: the key goes on to the shortcuts
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

TMainform* Mainform = nullptr;

void CreateForms(const QByteArrayList& Words, bool SoundFirst)
{
    CreateForms(Words, SoundFirst ? StartSound(Words) : TStartedSound());
}

void CreateForms(const QByteArrayList& Words, TStartedSound Started)
{
    if (Started.Playback != nullptr)
        Mainform = new TMainform(std::move(Started));
    else
        Mainform = new TMainform(Words);
}

void AfterMessageLoop()
{
    if (Mainform != nullptr)
        Mainform->DestroyPlayer();
}

void DestroyForms()
{
    delete Mainform; // the dialogs and the model go with it
    Mainform = nullptr;
}

TMainform::TMainform(QByteArrayList Words, QWidget* Parent)
    : TMainform(std::move(Words), TStartedSound(), Parent)
{
}

TMainform::TMainform(TStartedSound Started)
    : TMainform(QByteArrayList(), std::move(Started), nullptr)
{
}

TMainform::TMainform(QByteArrayList Words, TStartedSound Started, QWidget* Parent)
    : QMainWindow(Parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , Playback(Started.Playback != nullptr ? Started.Playback : new TPlayback(this))
    , FCommandLineWords(std::move(Words))
    , FStarted(std::move(Started))
{
    if (FStarted.Playback != nullptr)
        Playback->setParent(this);
    setObjectName(QStringLiteral("Mainform"));
    setAcceptDrops(true); // a file dropped from a file manager plays (Unit2Drop.cpp)
    setWindowTitle(QStringLiteral("Sonorel 1.0  (Beta 1)"));
    QFont SmallFont = font();
    SmallFont.setPixelSize(11);
    setFont(SmallFont);

    BuildMenu();
    auto* Client = new QWidget(this);
    Client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(Client);
    BuildTrackBar(Client);
    BuildToolBar(Client);
    ApplyGlyphs();
    BuildStatusBar();
    BuildKeys();
    BuildListKeys();
    ConnectPlayback();
    ConnectPlayList();
    if (FStarted.Playback != nullptr)
        ShowStarted();

    // The window cannot be resized: it takes exactly the size of its parts.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());
}

// The model goes with the window; its Player stops before anything else goes.
TMainform::~TMainform() { DestroyPlayer(); }

void TMainform::ConnectPlayback()
{
    connect(Playback, &TPlayback::StateChanged, this, &TMainform::ShowState);
    connect(Playback, &TPlayback::FileChanged, this, &TMainform::ShowFile);
    connect(Playback, &TPlayback::PositionChanged, this, &TMainform::ShowPosition);
    // Panel 0 keeps showing the last position heard.
    connect(
        Playback, &TPlayback::Rewound, TrackBar1, [this] { TrackBar1->setValue(0); });
    connect(Playback, &TPlayback::ErrorOccurred, this, [this](const QString& Text) { ShowMessage(this, Text); });
    connect(Playback, &TPlayback::Done, this, &TMainform::CloseWhenNoBoxIsOpen);
    // The check items and the model's options follow each other (the sound menu sets
    // Repeat too).
    connect(Repeat1, &QAction::toggled, Playback, &TPlayback::SetRepeat);
    connect(Playback, &TPlayback::RepeatChanged, Repeat1, &QAction::setChecked);
    connect(Rewind1, &QAction::toggled, Playback, &TPlayback::SetRewind);
}

// What the model's signals said while no window listened. Its progress and its end are
// posted to this thread and heard once the message loop runs, the window built by then.
void TMainform::ShowStarted()
{
    // Their toggles reach the model, which holds these values already.
    Repeat1->setChecked(Playback->Repeat());
    Rewind1->setChecked(Playback->Rewind());
    if (!Playback->FileName().isEmpty()) {
        ShowFile();
        ShowPlace();
    }
    ShowState(Playback->State());
}

void TMainform::ConnectDesktop(TMprisService* Service)
{
    connect(Service, &TMprisService::RaiseAsked, this, [this] {
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
    });
    connect(Service, &TMprisService::QuitAsked, this, &TMainform::QuitFromOutside);
}

void TMainform::BuildMenu()
{
    QMenu* File = menuBar()->addMenu(QStringLiteral("&File"));
    Openfile1 = File->addAction(QStringLiteral("&Open file..."));
    Openfile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Openfile1, &QAction::triggered, this, [this] { Openfile1Click(Openfile1); });
    Information1 = File->addAction(QStringLiteral("File &information"));
    Information1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Information1->setEnabled(false);
    connect(Information1, &QAction::triggered, this, [this] { Information1Click(Information1); });
    File->addSeparator();
    Exit1 = File->addAction(QStringLiteral("&Exit"));
    // Esc as the menu shows it, and Ctrl+Q, the desktop's usual key to quit.
    Exit1->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    menuBar()->installEventFilter(new TMenuBarEscape(menuBar()));
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(Exit1); });

    // A check item inverts its own mark when chosen; the model hears of it at once (a
    // change of Repeat reaches the sound playing), and the close stores both.
    QMenu* Options = menuBar()->addMenu(QStringLiteral("&Options"));
    Repeat1 = Options->addAction(QStringLiteral("&Repeat forever"));
    Repeat1->setCheckable(true);
    Options->addSeparator();
    Rewind1 = Options->addAction(QStringLiteral("Re&wind when done playing"));
    Rewind1->setCheckable(true);

    QMenu* Help = menuBar()->addMenu(QStringLiteral("&?"));
    Info1 = Help->addAction(QStringLiteral("Inf&o"));
    connect(Info1, &QAction::triggered, this, [this] { Info1Click(Info1); });
}

void TMainform::BuildTrackBar(QWidget* Client)
{
    Bevel1 = new QFrame(Client);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(0, 0, ClientWidth, 2);

    // Shows progress only: disabled, so the user cannot drag it, with one tick at
    // each end of the channel.
    TrackBar1 = new TTimeSlider([this] { return Playback->Format().FileByteRate(); }, Client);
    TrackBar1->setGeometry(8, 8, 397, 32);
    TrackBar1->setEnabled(false);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setRange(0, 0);
    TrackBar1->setTickInterval(1);
    TrackBar1->setAccessibleName(QStringLiteral("Progress"));
}

void TMainform::BuildToolBar(QWidget* Client)
{
    ToolBar1 = new QWidget(Client);
    ToolBar1->setGeometry(0, Client->height() - ToolBarHeight, ClientWidth, ToolBarHeight);

    // The tips and names of PlayBtn follow its glyph (SetPlayBtnGlyph).
    PlayBtn = AddToolButton(8, false, QString(), QString());
    connect(PlayBtn, &QToolButton::clicked, this, [this] { PlayBtnClick(PlayBtn); });
    StopBtn = AddToolButton(31, false, QStringLiteral("Stop"), QStringLiteral("Stop (S)"));
    connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(StopBtn); });
    AddToolSeparator(54);
    EjectBtn = AddToolButton(62, true, QStringLiteral("Open file"), QStringLiteral("Open file (Ctrl+O)"));
    connect(EjectBtn, &QToolButton::clicked, this, [this] { EjectBtnClick(EjectBtn); });
    AddToolSeparator(85);
    // These four stay disabled, as the window is designed; their tips name the keys that
    // do what their glyphs show (BuildSeekKeys).
    Pos1Btn = AddToolButton(93, false, QStringLiteral("Seek to start"), QStringLiteral("To the start (Home)"));
    BackBtn = AddToolButton(116, false, QStringLiteral("Seek backward"), QStringLiteral("Seek backward (Left)"));
    ForwardBtn = AddToolButton(139, false, QStringLiteral("Seek forward"), QStringLiteral("Seek forward (Right)"));
    EndBtn = AddToolButton(162, false, QStringLiteral("Seek to end"), QStringLiteral("To the end (End)"));
}

QToolButton* TMainform::AddToolButton(int X, bool Enabled, const QString& Name, const QString& Tip)
{
    auto* Button = new QToolButton(ToolBar1);
    Button->setGeometry(X, (ToolBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
    Button->setAutoRaise(true); // flat until the mouse is over it
    // The keys are the window's (BuildKeys): a focused button would take Space for itself.
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setIconSize(QSize(GlyphSize, GlyphSize));
    Button->setEnabled(Enabled);
    Button->setAccessibleName(Name);
    Button->setToolTip(Tip);
    return Button;
}

void TMainform::ApplyGlyphs()
{
    ImageList1 = MakeGlyphs(palette());
    const std::pair<QToolButton*, int> Glyphs[] = {{StopBtn, glStop},     {EjectBtn, glEject},     {Pos1Btn, glToStart},
                                                   {BackBtn, glBackward}, {ForwardBtn, glForward}, {EndBtn, glToEnd}};
    for (const auto& [Button, Glyph] : Glyphs)
        Button->setIcon(ImageList1[Glyph]);
    SetPlayBtnGlyph(FPlayBtnGlyph);
}

// The keys act through the buttons, so that a key is exactly a click: nothing when the
// button is disabled, and the user taking over from a command-line file.
void TMainform::BuildKeys()
{
    PlayKey = new QAction(QStringLiteral("Play, pause, resume"), this);
    PlayKey->setShortcut(QKeySequence(Qt::Key_Space));
    StopKey = new QAction(QStringLiteral("Stop"), this);
    StopKey->setShortcut(QKeySequence(Qt::Key_S));
    for (QAction* Key : {PlayKey, StopKey}) {
        Key->setShortcutContext(Qt::WindowShortcut);
        Key->setAutoRepeat(false); // a held Space must not toggle play and pause
        addAction(Key);
    }
    connect(PlayKey, &QAction::triggered, PlayBtn, &QToolButton::click);
    connect(StopKey, &QAction::triggered, StopBtn, &QToolButton::click);
    BuildSeekKeys();
}

void TMainform::AddToolSeparator(int X)
{
    auto* Separator = new QFrame(ToolBar1);
    Separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Separator->setGeometry(X, (ToolBarHeight - ButtonHeight) / 2, SeparatorWidth, ButtonHeight);
}

void TMainform::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedSize(ClientWidth, StatusBarHeight);
    const QString Names[] = {QStringLiteral("Position"), QStringLiteral("Length"), QStringLiteral("File name")};
    for (std::size_t Index = 0; Index < Panels.size(); ++Index) {
        Panels[Index] = new TStatusPanel(StatusBar1);
        Panels[Index]->setAccessibleName(Names[Index]);
    }
    Panels[0]->setFixedWidth(PanelWidth);
    Panels[1]->setFixedWidth(PanelWidth);
    // A long file name must not widen the window: the last panel takes what is left.
    Panels[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(Panels[0]);
    StatusBar1->addWidget(Panels[1]);
    StatusBar1->addWidget(Panels[2], 1);
    setStatusBar(StatusBar1);
}

void TMainform::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShowSeen)
        return;
    FShowSeen = true;
    // The time panels keep the height the status bar has just given them. Fixed in both
    // directions, a panel whose text changes (the position, with every buffer played)
    // only repaints itself instead of making the status bar lay itself out again.
    Panels[0]->setFixedHeight(Panels[0]->height());
    Panels[1]->setFixedHeight(Panels[1]->height());
    // FormShow may show message boxes and start playing: let the window appear first
    // and run it from the message loop.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(this); }, Qt::QueuedConnection);
}

void TMainform::closeEvent(QCloseEvent* Event)
{
    // Nothing the player reports from here on is shown any more, not even while
    // FormClose's message box waits for an answer: an end of play arriving then must
    // not close the window under the box. The player itself is stopped after the
    // message loop (DestroyPlayer).
    Playback->Close();
    if (!FClosed) {
        FClosed = true;
        FormClose(this);
    }
    QMainWindow::closeEvent(Event);
}

void TMainform::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    // A new desktop theme: the glyphs take its colours.
    if (Event->type() == QEvent::PaletteChange && EndBtn != nullptr)
        ApplyGlyphs();
}

void TMainform::FormShow(QObject* /*Sender*/)
{
    // Runs once; never after the window has been closed, which a close before the first
    // show brings about.
    if (FFormShown || FClosed)
        return;
    FFormShown = true;

    if (FStarted.Playback != nullptr) {
        // The sound has started already (StartSound): what its start had to say is
        // shown now, over the window.
        ConnectDesktop(new TMprisService(Playback, this));
        if (!FStarted.Passed.isEmpty())
            ShowPassed(FStarted.Passed);
        for (const QString& Text : std::exchange(FStarted.Messages, {}))
            ShowMessage(this, Text);
        return;
    }

    Repeat1->setChecked(ReadOption(QStringLiteral("Repeat")));
    Rewind1->setChecked(ReadOption(QStringLiteral("Rewind")));
    CreatePlayer();
    // Media keys and the desktop's sound menu, when there is a session bus.
    ConnectDesktop(new TMprisService(Playback, this));

    if (FCommandLineWords.isEmpty())
        return;
    // Several words name one file, or several played in turn (CommandLineFileNames).
    const QByteArrayList Names = ByteArraysOf(CommandLineFileNames(StringsOf(FCommandLineWords), ProgramDirectory()));
    Playback->SetEndWhenDone(true);
    if (Names.size() > 1 ? Playback->LoadList(Names) : LoadNativeFile(Names.first()))
        PlayBtnClick(this); // the window as sender keeps EndWhenDone set
}

// A stored option that cannot be read is reported and taken as off, so the window
// still starts.
bool TMainform::ReadOption(const QString& Name)
{
    try {
        return ReadSetting(Name, false);
    } catch (const ERegistryException& Error) {
        ShowMessage(this, QString::fromStdString(Error.what()));
        return false;
    }
}

void TMainform::FormClose(QObject* /*Sender*/)
{
    // Before FormShow the check marks were never read from the store: writing them would
    // overwrite the user's options with two blanks. A sound started before the window
    // read them, and may end (and close the window) before FormShow has run.
    if (!FFormShown && FStarted.Playback == nullptr)
        return;
    // Both values are attempted even when the first fails; the user hears of a failure
    // once, and the window closes all the same.
    QStringList Errors;
    const std::pair<QString, bool> Options[]
        = {{QStringLiteral("Repeat"), Repeat1->isChecked()}, {QStringLiteral("Rewind"), Rewind1->isChecked()}};
    for (const auto& [Name, Option] : Options) {
        try {
            WriteSetting(Name, Option);
        } catch (const ERegistryException& Error) {
            Errors << QString::fromStdString(Error.what());
        }
    }
    if (!Errors.isEmpty())
        ShowMessage(this, Errors.join(u'\n'));
}
