#pragma once

#include "app/Glyphs.h"
#include "aud/AudFile.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <QByteArrayList>
#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstdint>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QSlider;
class QStatusBar;
class QToolButton;

// The main window: a menu, a progress display, a tool bar of transport buttons and a
// status bar of three panels (position, length, file name). It owns the open sound
// file and its header and drives the program's single Player.
//
// The class is written in one file per topic, each named after this unit, and the
// calls between them point one way only, downwards in this list:
//   Unit2.cpp          the window as built and its life: FormShow, FormClose. It wires
//                      every control to its handler below.
//   Unit2Menu.cpp      Exit, the About box, File information.
//   Unit2Drop.cpp      a file dropped on the window: loaded and played.
//   Unit2Loading.cpp   the open dialog and LoadFile.
//   Unit2Transport.cpp Play, Pause, Resume, Stop, the player's notifications, the end
//                      of play; the threads and playback numbers are explained there.
//   Unit2Player.cpp    the Player's whole life and StopPlayback; calls none of the
//                      others.
// Loading uses the transport's SetPlayBtnGlyph; menu, loading and transport stop
// playback through Unit2Player.cpp. Exit and the end of play close the window with
// QWidget::close(), which reaches FormClose as an event, not as a call.
//
// The handlers carry the names of the events they answer; each takes the object that
// raised the event, so that the window can tell a click on Play from its own Play
// action for a file named on the command line.
class TMainform : public QMainWindow {
    Q_OBJECT
public:
    // Words: the command line's file name words, in the system's bytes (CommandLine.h).
    explicit TMainform(QByteArrayList Words = {}, QWidget* Parent = nullptr);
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
    QFileDialog* OpenDialog1 = nullptr;
    std::array<QIcon, GlyphCount> ImageList1;

    // The open sound file (AudFill reads it while it plays), its accepted header and the
    // format it plays in.
    TAudFile AudFile;
    AudHeader Header;
    TAudFormat Format;

    // A position the player reports, in bytes of its 16-bit output, as bytes in the
    // file's own terms, the unit of the progress display and the time texts.
    std::int32_t FilePosition(std::int32_t OutputPosition) const;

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
    QString LoadedFileName() const { return FFileName; }
    // Its name without the folder: what the status bar, the sound server's list of
    // streams and the desktop's sound menu show.
    QString LoadedFileTitle() const { return FFileName.mid(FFileName.lastIndexOf(u'/') + 1); }

    // Dropping (Unit2Drop.cpp). Loads Path as the open dialog does and plays it: a file
    // dropped on the window, or one the desktop hands over on the session bus.
    void LoadAndPlayFile(const QString& Path);

    // Transport (Unit2Transport.cpp).
    void PlayBtnClick(QObject* Sender);
    void StopBtnClick(QObject* Sender);
    // Called by the player on whatever thread raises the notification.
    void PlayerNotify(std::int32_t Position, bool Finished);

    // The Player's end (Unit2Player.cpp): stops it, closes and unwires the sound file,
    // destroys it. After the message loop, and by the window's destructor; a second
    // call does nothing harmful.
    void DestroyPlayer();

Q_SIGNALS:
    // Playback may have started, paused, resumed, stopped or ended, or another file been
    // loaded: the session bus service (MprisService.h) reads the state anew.
    void PlaybackStateChanged();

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
    QToolButton* AddToolButton(int X, bool Enabled, const QString& Name, const QString& Tip);
    void AddToolSeparator(int X);
    // Draws the glyphs in the window's palette and gives every button its own.
    void ApplyGlyphs();
    bool ReadOption(const QString& Name);

    // Transport (Unit2Transport.cpp).
    void SetPlayBtnGlyph(int Glyph);
    void ConfigurePlayer();
    bool StartPlayer();
    void RepeatToggled(bool Checked);
    void ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished);
    // The end of play's close for a command-line file, once no box is open.
    void CloseWhenNoBoxIsOpen();

    // The Player's life (Unit2Player.cpp). StopPlayback ends the current playback and
    // takes a new playback number.
    void CreatePlayer();
    void StopPlayback();

    QByteArrayList FCommandLineWords;
    QString FLastFileName;
    QString FFileName;
    int FPlayBtnGlyph = glPlay;
    bool FShowSeen = false;  // the first show has been handled
    bool FFormShown = false; // FormShow has run: the options were read, Player exists
    bool FClosed = false;
    std::atomic<std::uint32_t> FPlayback{0};
};
