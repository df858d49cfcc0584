#pragma once

#include "app/Glyphs.h"
#include "aud/AudFile.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <QMainWindow>
#include <QStringList>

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
    // Arguments: the command-line arguments without the program's name.
    explicit TMainform(QStringList Arguments = {}, QWidget* Parent = nullptr);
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
    std::array<QLabel*, 3> Panels{}; // position, total length, file name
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
    // shows the previous file, with Play and Stop disabled.
    bool LoadFile(const QString& Path);

    // Transport (Unit2Transport.cpp).
    void PlayBtnClick(QObject* Sender);
    void StopBtnClick(QObject* Sender);
    // Called by the player on whatever thread raises the notification.
    void PlayerNotify(std::int32_t Position, bool Finished);

    // The Player's end (Unit2Player.cpp): stops it, closes and unwires the sound file,
    // destroys it. After the message loop, and by the window's destructor; a second
    // call does nothing harmful.
    void DestroyPlayer();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildMenu();
    void BuildTrackBar(QWidget* Client);
    void BuildToolBar(QWidget* Client);
    void BuildStatusBar();
    QToolButton* AddToolButton(int X, int Glyph, bool Enabled);
    void AddToolSeparator(int X);
    bool ReadOption(const QString& Name);

    // Transport (Unit2Transport.cpp).
    void SetPlayBtnGlyph(int Glyph);
    void ConfigurePlayer();
    bool StartPlayer();
    void ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished);

    // The Player's life (Unit2Player.cpp). StopPlayback ends the current playback and
    // takes a new playback number.
    void CreatePlayer();
    void StopPlayback();

    QStringList FArguments;
    QString FLastFileName;
    int FPlayBtnGlyph = glPlay;
    bool FShowSeen = false;  // the first show has been handled
    bool FFormShown = false; // FormShow has run: the options were read, Player exists
    bool FClosed = false;
    std::atomic<std::uint32_t> FPlayback{0};
};
