#pragma once

#include "app/PlayList.h"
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
struct TEarlySound;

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
    // Takes over the sound the program file started before Qt was loaded (EarlySound.h):
    // its player, its open file and the options it was started with. The file is then
    // the one loaded, and the playback runs on as one started by Play; what the player
    // reported before comes now. Only in place of CreatePlayer, before any other call.
    void Adopt(TEarlySound& Sound);
    // Load, then Play: a file brought to the program (dropped, or sent on the bus). It
    // counts as taking over. Nothing happens after Close.
    void LoadAndPlay(const QByteArray& Path);

    // The last file accepted (empty before the first): its path in the system's bytes,
    // that path as shown, its name without the folder (the status bar, the stream's name
    // on the sound server, the sound menu), its header and the format it plays in. A WAV
    // file's header is the one AudHeaderOfWav makes of it.
    const QByteArray& NativeFileName() const { return FNativeFileName; }
    QString FileName() const { return FFileName; }
    QString FileTitle() const { return FFileName.mid(FFileName.lastIndexOf(u'/') + 1); }
    const AudHeader& Header() const { return FHeader; }
    const TAudFormat& Format() const { return FFormat; }
    // The open file, which the fill procedure reads while it plays.
    TAudFile& File() { return *FFile; }

    TPlaybackState State() const;
    // The sound's length, and the position last reported (0 after a rewind).
    TSoundTime Length() const { return TimeOf(FHeader.OutputSize); }
    TSoundTime Position() const { return TimeOf(FPosition); }
    // Where the sound is at this moment: while playing, the position the device has
    // played to, which moves on between the reports (at most to the length); otherwise
    // Position.
    TSoundTime PositionNow() const;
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

    // Moves in the sound, in any state with a file: to a time from the start, or by a time
    // from the position shown (negative: back). The time is taken to the sample at the
    // file's own rate that plays at it (OutputBytesAt). While playing, the sound goes on
    // from there; while paused, it stays paused there and Play resumes exactly there;
    // otherwise the next Play starts there. Before the start means the start. At or past
    // the end, the pass ends as at the end of the sound (EndByMove). The position is
    // shown at once (PositionChanged), then Moved says where the sound now is. None of
    // them takes over by itself (TakeOver).
    void SeekTo(std::chrono::microseconds Time);
    void SeekBy(std::chrono::microseconds Delta);
    // The place of a time in the decoded 16-bit output: the first byte of the sample
    // that plays at Time, counted at the file's own rate; 0 before the start. Not limited
    // to the length.
    std::int32_t OutputBytesAt(std::chrono::microseconds Time) const;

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

    // Several files, and the walk through a folder (PlaybackList.cpp). A file loaded
    // with Load stands alone, and next and previous walk the sound files of its folder;
    // files given together with LoadList are played in turn. The end of a file that
    // plays moves on to the next once several were given or the folder walk has taken
    // a step; the end-of-play options act after the last. A file that does not load on
    // the way is passed (FilePassed) and the walk goes on.
    //
    // LoadList: the first of Paths that loads, as Load does for one path (a single path
    // is Load). When none loads, ErrorOccurred says so and the state is NoFile.
    bool LoadList(const QByteArrayList& Paths);
    // LoadList, then Play: files brought to the program together (a drop).
    void LoadAndPlayList(const QByteArrayList& Paths);
    // The next or previous file that loads. What was playing goes on playing in it; what
    // was paused stays paused at its start (Play goes on from there); otherwise it waits
    // at its start. False when there was none to go to (the file
    // that was open stays open).
    bool Next();
    bool Previous();
    bool CanGoNext() const { return !FList.Neighbour(+1).isEmpty(); }
    bool CanGoPrevious() const { return !FList.Neighbour(-1).isEmpty(); }
    // The open file's place in the list or its folder, {0, 0} for a file on its own.
    TPlayList::TPlace Place() const { return FList.Place(); }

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
    // A move was made (SeekTo, SeekBy): the position the sound is at now.
    void Moved(TSoundTime Position);
    // Something went wrong that the user must be told: Text is the whole message.
    void ErrorOccurred(const QString& Text);
    // The sound has played and EndWhenDone was set: the program should end. The player is
    // stopped.
    void Done();
    // A file on the way through a list or folder could not be played and was passed:
    // Reason is the message Load gave for it.
    void FilePassed(const QString& Reason);

private:
    // Loading, step by step.
    void Release();
    QString OpenFile(const QByteArray& Path, const QString& Shown);
    QString ReadHeader(const QString& Shown, AudHeader& Header, TAudFormat& Format);
    void Accept(const QByteArray& Path, const QString& Shown, const AudHeader& Header, const TAudFormat& Format);
    // What the views are told of the file accepted (Accept without wiring the fill).
    void Describe(const QByteArray& Path, const QString& Shown, const AudHeader& Header, const TAudFormat& Format);

    // Playing.
    void ConfigurePlayer();
    bool StartPlayer(std::int32_t Start = -1);
    void StartFromTheTop();
    void StopPlayback();
    void Rewinding();

    // The notifications, handed over to this thread (see Playback.cpp).
    void PlayerNotify(std::int32_t Position, bool Finished);
    void ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished);
    void ShowProgress(std::int32_t OutputPosition);
    // A position the player reports, in bytes of its output in the pass: the output the
    // pass began after (see ShowProgress), and the position in the file's own bytes.
    std::int32_t PassStartFor(std::int32_t OutputPosition) const;
    std::int32_t HeardAt(std::int32_t PassStart, std::int32_t OutputPosition) const;
    void EndOfPlay(std::int32_t OutputPosition);

    void Report(const QString& Text);
    void ReportDeviceError(const std::string& Reason);
    void AnnounceState();

    // Moving.
    std::int32_t OutputLength() const;
    void ShowMove(std::int32_t OutputBytes);
    void EndByMove(TPlaybackState Now);
    void ForgetMove();
    // The walk (PlaybackList.cpp): steps in Direction to the first file that loads and
    // plays it when Play is set. When none loads and BackWhenNone is set, the file that
    // was open is opened again.
    bool StepTo(int Direction, bool Play, bool BackWhenNone);
    // Next and Previous: StepTo, keeping a paused sound paused.
    bool Step(int Direction);
    // At the end of a pass in a walk: the next file plays. False at the end of the walk.
    bool MoveOnAtEnd();
    // A read error in a walk: passed, and the walk goes on; false when it cannot.
    bool PassOnAfterError(const QString& Reason);

    std::unique_ptr<TPlayer> FPlayer;
    // On the heap, so that an adopted file stays where the fill reads it (Adopt).
    std::unique_ptr<TAudFile> FFile;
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
    // A move waiting for the next start: where it begins, in bytes of the 16-bit output
    // (-1: at the first sample).
    std::int32_t FStart = -1;
    // Paused by a move: the player is stopped, and Play starts it again at FStart.
    bool FHeldPaused = false;
    // The output the current pass began after (a move's start during the playback's first
    // pass, 0 in later ones), and the last position the player reported for the pass.
    std::int32_t FPassStart = 0;
    std::int32_t FPassOutput = 0;
    TPlaybackState FAnnounced = TPlaybackState::NoFile;
    std::atomic<std::uint32_t> FPlayback{0};
    TPlayList FList;
    bool FStepping = false; // a load on the way: its error is passed, not reported
    QString FPassedReason;
};

Q_DECLARE_METATYPE(TSoundTime)
Q_DECLARE_METATYPE(TPlaybackState)
