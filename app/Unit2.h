#pragma once

#include "app/Glyphs.h"
#include "app/Playback.h"
#include "app/SoundFirst.h"

#include <QByteArrayList>
#include <QMainWindow>
#include <QStringList>

#include <array>

class QAction;
class QFileDialog;
class TMprisService;
class QFrame;
class QLabel;
class QSlider;
class QStatusBar;
class QToolButton;

// The main window: a menu, a progress display, a tool bar of transport buttons and a
// status bar of three panels (position, length, file name). It is a view of the
// playback model it owns (Playback, app/Playback.h): clicks, keys and menu items become
// the model's commands, and the controls show what the model's signals say.
//
// The class is written in one file per topic, each named after this unit, and the
// calls between them point one way only, downwards in this list:
//   Unit2.cpp          the window as built and its life: FormShow, FormClose. It wires
//                      every control to its handler below, and the model's signals to
//                      what shows them.
//   Unit2Menu.cpp      Exit, the About box, File information.
//   Unit2Drop.cpp      a file dropped on the window: loaded and played.
//   Unit2List.cpp      several files and the walk through a folder: the keys for next
//                      and previous, the file's place in the status bar, files passed.
//   Unit2Loading.cpp   the open dialog, LoadFile, and a new file shown.
//   Unit2Transport.cpp Play, Pause, Resume, Stop, the state, the position and the end
//                      of a command-line file as shown.
//   Unit2Player.cpp    the Player's life, which the model holds; calls none of the
//                      others.
// Exit and the end of play close the window with QWidget::close(), which reaches
// FormClose as an event, not as a call.
//
// The handlers carry the names of the events they answer; each takes the object that
// raised the event, so that the window can tell a click on Play from its own Play
// action for a file named on the command line.
class TMainform : public QMainWindow {
    Q_OBJECT
public:
    // Words: the command line's file name words, in the system's bytes (CommandLine.h).
    explicit TMainform(QByteArrayList Words = {}, QWidget* Parent = nullptr);
    // The window over a sound already started: it takes the model over and shows what it
    // plays; its first show reads no options and loads nothing, and shows the messages.
    explicit TMainform(TStartedSound Started);
    ~TMainform() override;

    // Controls, from the top down.
    QAction* Openfile1 = nullptr;    // "&Open file..."
    QAction* Information1 = nullptr; // "File &information"
    QAction* Exit1 = nullptr;        // "&Exit"
    QAction* Repeat1 = nullptr;      // "&Repeat forever", a check item
    QAction* Rewind1 = nullptr;      // "Re&wind when done playing", a check item
    QAction* Info1 = nullptr;        // "Inf&o"
    QFrame* Bevel1 = nullptr;
    QSlider* TrackBar1 = nullptr; // progress display: 0 to the file's output size
    QWidget* ToolBar1 = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    QToolButton* EjectBtn = nullptr;
    QToolButton* Pos1Btn = nullptr; // the four seek buttons stay disabled
    QToolButton* BackBtn = nullptr;
    QToolButton* ForwardBtn = nullptr;
    QToolButton* EndBtn = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> Panels{}; // position, total length, file name (TStatusPanel)
    QAction* PlayKey = nullptr;      // Space: what a click on PlayBtn does
    QAction* StopKey = nullptr;      // S: what a click on StopBtn does
    // Moves in the sound (Unit2Seek.cpp): Left and Right 5 s back and forward, Home to the
    // start, End to the end; held down, they repeat.
    QAction* BackKey = nullptr;
    QAction* ForwardKey = nullptr;
    QAction* StartKey = nullptr;
    QAction* EndKey = nullptr;
    QAction* NextKey = nullptr;     // N, the Next media key: the next file
    QAction* PreviousKey = nullptr; // P, the Previous media key: the previous file
    QFileDialog* OpenDialog1 = nullptr;
    std::array<QIcon, GlyphCount> ImageList1;

    // What plays: the window's child, made with it or taken over from StartSound. The
    // desktop's sound menu is a second view of it (MprisService.h).
    TPlayback* const Playback;

    // Glyph of PlayBtn: glPlay when a click starts or resumes, glPause when it pauses.
    int PlayBtnGlyph() const { return FPlayBtnGlyph; }

    // Start-up and shut-down (Unit2.cpp).
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);

    // Menu (Unit2Menu.cpp).
    void Exit1Click(QObject* Sender);
    void Info1Click(QObject* Sender);
    void Information1Click(QObject* Sender);

    // Loading (Unit2Loading.cpp).
    void Openfile1Click(QObject* Sender);
    void EjectBtnClick(QObject* Sender);
    // Releases the current file and loads the one at Path. Returns whether it was
    // accepted (the window then shows it, ready to play); otherwise the window still
    // shows the previous file, with Play and Stop disabled, and a message box has said
    // why.
    bool LoadFile(const QString& Path);
    // The same for a name in the system's bytes, which need not be valid UTF-8 (a name
    // from the command line is opened exactly as it was given).
    bool LoadNativeFile(const QByteArray& Path);

    // The file the window shows (the last one accepted by LoadFile), "" before the first.
    QString LoadedFileName() const { return Playback->FileName(); }
    // Its name without the folder: what the status bar shows.
    QString LoadedFileTitle() const { return Playback->FileTitle(); }

    // Dropping (Unit2Drop.cpp). Loads Path, in the system's bytes, as the open dialog
    // does and plays it.
    void LoadAndPlayFile(const QByteArray& Path);

    // Several files and the folder walk (Unit2List.cpp). Several files dropped together
    // play one after the other. The keys take over from a command-line file, as a
    // click does.
    void LoadAndPlayFiles(const QByteArrayList& Paths);
    void NextKeyPress(QObject* Sender);
    void PreviousKeyPress(QObject* Sender);

    // Transport (Unit2Transport.cpp).
    void PlayBtnClick(QObject* Sender);
    void StopBtnClick(QObject* Sender);

    // The Player's end (Unit2Player.cpp): after the message loop, and by the window's
    // destructor; a second call does nothing harmful.
    void DestroyPlayer();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void BuildMenu();
    void BuildTrackBar(QWidget* Client);
    void BuildToolBar(QWidget* Client);
    void BuildStatusBar();
    void BuildKeys();
    void BuildSeekKeys();
    QToolButton* AddToolButton(int X, bool Enabled, const QString& Name, const QString& Tip);
    void AddToolSeparator(int X);
    // Draws the glyphs in the window's palette and gives every button its own.
    void ApplyGlyphs();
    bool ReadOption(const QString& Name);

    // Wires the model's signals to what shows them (Unit2.cpp); the desktop's requests
    // to raise or quit the window.
    void ConnectPlayback();
    void ConnectDesktop(TMprisService* Service);

    // Menu (Unit2Menu.cpp): a quit asked for from outside, as File > Exit once any open
    // box is closed.
    void QuitFromOutside();

    // Several files (Unit2List.cpp): the keys, what the model says of the walk.
    void BuildListKeys();
    void ConnectPlayList();
    void ShowPlace();
    void ShowPassed(const QString& Reason);

    // Loading (Unit2Loading.cpp): an accepted file as the window shows it.
    void ShowFile();

    // Transport (Unit2Transport.cpp): what the model says, as shown.
    void ShowState(TPlaybackState State);
    void ShowPosition(TSoundTime Position);
    void SetPlayBtnGlyph(int Glyph);
    // The end of play's close for a command-line file, once no box is open.
    void CloseWhenNoBoxIsOpen();

    // The Player's start (Unit2Player.cpp).
    void CreatePlayer();

    TMainform(QByteArrayList Words, TStartedSound Started, QWidget* Parent);
    // The model's state as the window shows it, for a model that has changed before the
    // window was there to hear it.
    void ShowStarted();

    QByteArrayList FCommandLineWords;
    TStartedSound FStarted; // Playback set: the sound began before the window
    QString FLastFileName;
    int FPlayBtnGlyph = glPlay;
    bool FShowSeen = false;  // the first show has been handled
    bool FFormShown = false; // FormShow has run: the options were read, Player exists
    bool FClosed = false;
};
