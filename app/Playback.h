#pragma once

#include "aud/AudFile.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TPlayer;

// What the user can do with the sound, and what a view shows of it.
//   NoFile:  nothing can be played: before the first file, after a file was refused.
//   Loaded:  a file is ready and at its start (just loaded, or stopped).
//   Ended:   a file has played and stopped by itself (or its device could not be opened
//            again for a repeat); it plays again from the start, and Stop rewinds it.
//   Playing, Paused: a playback is under way.
enum class TPlaybackState : std::uint8_t {
    NoFile,
    Loaded,
    Ended,
    Playing,
    Paused
};

// A length or position of the loaded sound: the byte count in the file's own terms (the
// unit of the header's OutputSize and of the progress display) and the same as time at
// the file's byte rate. Never negative.
struct TSoundTime {
    std::int32_t Bytes = 0;
    std::chrono::microseconds Time{0};
};

// The playback model: what plays, below every view of it. It owns the player, the open
// sound file with its header and format, the playback number that tells current
// notifications from stale ones, whether the program ends when the sound is done, and the
// end-of-play policy (repeat, rewind, end the program). It lives on the window's thread,
// and includes nothing of Qt Widgets.
//
// Views send it the user's commands and show what its signals say: the window
// (Unit2.h) and the desktop's sound menu (MprisService.h). Errors are not shown here:
// ErrorOccurred hands each to the views, and a view with a window shows it in a box.
class TPlayback : public QObject {
    Q_OBJECT
public:
    explicit TPlayback(QObject* Parent = nullptr);
    // Ends as DestroyPlayer does.
    ~TPlayback() override;

    // The player's life: made once the stored options are read (the window's first show),
    // destroyed after the message loop. DestroyPlayer stops the player first, so that no
    // fill on the completion thread is still reading, then closes and unwires the file;
    // a second call does nothing harmful. Nothing plays before CreatePlayer.
    void CreatePlayer();
    void DestroyPlayer();
    TPlayer* Player() const { return FPlayer.get(); }

    // Releases the current file and loads the one named by Path, in the system's bytes
    // (which need not be valid UTF-8: the bytes themselves name the file). True when it
    // was accepted: the state is then Loaded. Otherwise the state is NoFile, the last
    // accepted file stays the one described below, and ErrorOccurred has said why.
    bool Load(const QByteArray& Path);
    // Load, then Play: a file brought to the program (dropped, or sent on the bus). It
    // counts as taking over. Nothing happens after Close.
    void LoadAndPlay(const QByteArray& Path);

    // The last file accepted (empty before the first): its path in the system's bytes,
    // that path as shown, its name without the folder (the status bar, the stream's name
    // on the sound server, the sound menu), its header and the format it plays in.
    const QByteArray& NativeFileName() const { return FNativeFileName; }
    QString FileName() const { return FFileName; }
    QString FileTitle() const { return FFileName.mid(FFileName.lastIndexOf(u'/') + 1); }
    const AudHeader& Header() const { return FHeader; }
    const TAudFormat& Format() const { return FFormat; }
    // The open file, which the fill procedure reads while it plays.
    TAudFile& File() { return FFile; }

    TPlaybackState State() const;
    // The sound's length, and the position last reported (0 after a rewind).
    TSoundTime Length() const { return TimeOf(FHeader.OutputSize); }
    TSoundTime Position() const { return TimeOf(FPosition); }
    // A count of bytes in the file's own terms as a TSoundTime at the file's byte rate:
    // the one place where bytes become time.
    TSoundTime TimeOf(std::int32_t Bytes) const;

    // The transport. Play starts the loaded file from its start or resumes a paused one;
    // Pause pauses a playing one; PlayPause is the Play button (start, pause or resume);
    // Stop ends a playback, or rewinds an ended one. Each does nothing in a state where
    // the window's button for it is disabled; none of them takes over by itself (TakeOver).
    void Play();
    void Pause();
    void PlayPause();
    void Stop();

    // The end-of-play options: Repeat starts the sound again when a pass ends, Rewind puts
    // the progress back to the start.
    bool Repeat() const { return FRepeat; }
    void SetRepeat(bool Repeat);
    bool Rewind() const { return FRewind; }
    void SetRewind(bool Rewind) { FRewind = Rewind; }

    // End the program when the sound has played: set for a file named on the command
    // line; cleared when the user takes over (a click, a key, a bus command, another file,
    // File information) and when Repeat makes the sound play on.
    bool EndWhenDone() const { return FEndWhenDone; }
    void SetEndWhenDone(bool End) { FEndWhenDone = End; }
    void TakeOver() { FEndWhenDone = false; }

    // The program is closing: nothing the player reports from now on is heard, and
    // nothing starts any more. The player itself is stopped by DestroyPlayer.
    void Close();

Q_SIGNALS:
    // The state has changed (sent only when it differs from the state last sent).
    void StateChanged(TPlaybackState State);
    // Another file was accepted: its name, header and length are new.
    void FileChanged();
    // The player has reported a position (also the last one, when a pass ends).
    void PositionChanged(TSoundTime Position);
    // The progress goes back to the start without a position being heard: a start, a
    // stop, a rewind. What was last heard may still be shown elsewhere.
    void Rewound();
    void RepeatChanged(bool Repeat);
    // Something went wrong that the user must be told: Text is the whole message.
    void ErrorOccurred(const QString& Text);
    // The sound has played and EndWhenDone was set: the program should end. The player is
    // stopped.
    void Done();

private:
    // Loading, step by step.
    void Release();
    QString OpenFile(const QByteArray& Path, const QString& Shown);
    QString ReadHeader(const QString& Shown, AudHeader& Header);
    void Accept(const QByteArray& Path, const QString& Shown, const AudHeader& Header);

    // Playing.
    void ConfigurePlayer();
    bool StartPlayer();
    void StartFromTheTop();
    void StopPlayback();
    void Rewinding();

    // The notifications, handed over to this thread (see Playback.cpp).
    void PlayerNotify(std::int32_t Position, bool Finished);
    void ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished);
    void ShowProgress(std::int32_t OutputPosition);
    void EndOfPlay(std::int32_t OutputPosition);

    void Report(const QString& Text);
    void ReportDeviceError(const std::string& Reason);
    void AnnounceState();

    std::unique_ptr<TPlayer> FPlayer;
    TAudFile FFile;
    AudHeader FHeader;
    TAudFormat FFormat;
    QByteArray FNativeFileName;
    QString FFileName;
    std::int32_t FPosition = 0;
    bool FPlayable = false; // the file is open and accepted
    bool FPlayed = false;   // a playback has started since the last load or stop
    bool FRepeat = false;
    bool FRewind = false;
    bool FEndWhenDone = false;
    bool FClosed = false;
    TPlaybackState FAnnounced = TPlaybackState::NoFile;
    std::atomic<std::uint32_t> FPlayback{0};
};

Q_DECLARE_METATYPE(TSoundTime)
Q_DECLARE_METATYPE(TPlaybackState)
