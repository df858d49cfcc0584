// The playback model: loading, the transport, and what happens when a sound has played to
// its end.
//
// Two threads meet here. The window's thread owns this object and makes every call into
// the player. The player raises its notifications on the sound device's completion
// thread (and, for an end of data met while Play primes its buffers, inside Play).
// PlayerNotify therefore only posts each notification to the window's thread and returns
// at once: the window's thread may at that moment be inside TPlayer::Stop, waiting for
// the completion thread.
//
// A posted notification may arrive after the user has stopped, restarted or replaced the
// sound it speaks of; a late "finished" must neither repeat a sound the user has stopped
// nor end the program. So every playback has a number, FPlayback. Each notification is
// stamped with the number current when it is raised and dropped on the window's thread
// when the number has moved on. For the stamp to be exact, a new number is only taken
// once the old playback can raise nothing more: TPlayer::Stop first (after it returns
// the stopped playback raises nothing), then the new number, then Play, whose priming may
// already raise notifications of the new playback. StopPlayback does the first two. Close
// takes a number that no playback will ever carry, so that nothing is heard after it.
#include "app/Playback.h"

#include "app/AppLog.h"
#include "app/EarlySound.h"
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "aud/SoundHeader.h"
#include "audio/Player.h"
#include "stream/OutputFormat.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const char* StateName(TPlaybackState State)
{
    switch (State) {
    case TPlaybackState::NoFile:
        return "no file";
    case TPlaybackState::Loaded:
        return "loaded";
    case TPlaybackState::Ended:
        return "ended";
    case TPlaybackState::Playing:
        return "playing";
    case TPlaybackState::Paused:
        return "paused";
    }
    return "?";
}

} // namespace

TPlayback::TPlayback(QObject* Parent)
    : QObject(Parent)
    , FFile(std::make_unique<TAudFile>())
{
}

TPlayback::~TPlayback() { DestroyPlayer(); }

void TPlayback::CreatePlayer()
{
    if (FPlayer != nullptr)
        return;
    FPlayer = std::make_unique<TPlayer>();
    // Nothing fills before there is a player, so the file is wired no earlier.
    AudFillSetFile(FFile.get());
}

void TPlayback::DestroyPlayer()
{
    if (FPlayer != nullptr)
        FPlayer->Stop();
    FFile->Close();
    if (FPlayer != nullptr)
        AudFillSetFile(nullptr); // never left pointing at a file that is gone
    FPlayer.reset();
    FPlayable = false;
}

// --- Loading

bool TPlayback::Load(const QByteArray& Path)
{
    if (!FStepping)
        FList.SetSingle(Path); // a file on its own: next and previous walk its folder
    Release();
    // Shown, never decoded for opening: the bytes themselves name the file.
    const QString Shown = QFile::decodeName(Path);
    QString Error = OpenFile(Path, Shown);
    AudHeader Candidate;
    TAudFormat Format;
    if (Error.isEmpty())
        Error = ReadHeader(Shown, Candidate, Format);
    if (!Error.isEmpty()) {
        FFile->Close();
        Report(Error);
        return false;
    }
    Accept(Path, Shown, Candidate, Format);
    return true;
}

void TPlayback::LoadAndPlay(const QByteArray& Path)
{
    // Before the player exists nothing plays; after the close nothing starts any more.
    if (FPlayer == nullptr || FClosed)
        return;
    TakeOver();
    if (Load(Path))
        Play();
}

// The player is stopped before the file is closed, so that no fill reads a file that is
// going away.
void TPlayback::Release()
{
    FPlayable = false;
    FPlayed = false;
    if (FPlayer != nullptr)
        FPlayer->Pause(); // silent at once; the stop waits for the completion thread
    StopPlayback();
    FFile->Close();
    AnnounceState();
}

QString TPlayback::OpenFile(const QByteArray& Path, const QString& Shown)
{
    if (FFile->Open(Path.toStdString()))
        return {};
    const int Reason = errno;
    return QString::fromStdString(SoundFileErrorText("open", Shown.toStdString(), Reason));
}

// The header is read aside and kept only when accepted, so that what the views show of
// the last file (File information, the status bar) stays that of one file.
QString TPlayback::ReadHeader(const QString& Shown, AudHeader& Header, TAudFormat& Format)
{
    TSoundHeader Sound;
    try {
        switch (ReadSoundHeader(*FFile, Sound)) {
        case TSoundCheck::Accepted:
            Header = Sound.Header;
            Format = Sound.Format;
            return {};
        case TSoundCheck::TooShort:
            return QStringLiteral("The file \"%1\" is too short to be an AUD file.").arg(Shown);
        case TSoundCheck::WavRefused:
            return QStringLiteral("Cannot play the WAV file \"%1\": %2.")
                .arg(Shown, QString::fromStdString(Sound.WavReason));
        case TSoundCheck::UnknownAud:
            break;
        }
    } catch (const EInOutError& Error) {
        return QString::fromStdString(Error.what());
    }
    return QStringLiteral("Unknown AUD format!\n%1").arg(Shown);
}

void TPlayback::Accept(const QByteArray& Path, const QString& Shown, const AudHeader& Header, const TAudFormat& Format)
{
    // The player is stopped: the fill takes the new format at its next restart.
    AudFillSetFormat(Format);
    // Positions for moves are marked ahead, at the lowest priority, so that a first move
    // far into a long file costs no more than one near its start.
    AudFillMarkAhead();
    Describe(Path, Shown, Header, Format);
    Q_EMIT FileChanged();
    AnnounceState();
}

void TPlayback::Describe(const QByteArray& Path, const QString& Shown, const AudHeader& Header,
                         const TAudFormat& Format)
{
    FHeader = Header;
    FFormat = Format;
    FNativeFileName = Path;
    FFileName = Shown;
    FPosition = 0;
    ForgetMove();
    FPlayable = true;
    qCInfo(AppLog).noquote() << "loaded" << Shown << FFormat.SampleRate << "Hz" << FFormat.Channels << "channel(s),"
                             << Length().Time.count() << "us";
}

void TPlayback::Adopt(TEarlySound& Sound)
{
    if (FPlayer != nullptr || Sound.Player == nullptr)
        return;
    const QByteArray Path = QByteArray::fromStdString(Sound.Path);
    FList.SetSingle(Path);
    SetRepeat(Sound.Repeat);
    SetRewind(Sound.Rewind);
    // The fill reads the adopted file, wired and set to its format by the early start.
    FFile = std::move(Sound.File);
    FPlayer = std::move(Sound.Player);
    Describe(Path, QFile::decodeName(Path), Sound.Header, Sound.Format);
    FPlayed = true;
    FPassStart = 0;
    FPassOutput = 0;
    // What the player has said so far comes now, stamped with the number of this playback.
    Sound.Relay->Attach([this](std::int32_t Position, bool Finished) { PlayerNotify(Position, Finished); });
    Q_EMIT FileChanged();
    AnnounceState();
}

// --- State and time

TPlaybackState TPlayback::State() const
{
    if (!FPlayable)
        return TPlaybackState::NoFile;
    if (FHeldPaused)
        return TPlaybackState::Paused;
    if (FPlayer != nullptr && FPlayer->Active())
        return FPlayer->Paused() ? TPlaybackState::Paused : TPlaybackState::Playing;
    return FPlayed ? TPlaybackState::Ended : TPlaybackState::Loaded;
}

TSoundTime TPlayback::TimeOf(std::int32_t Bytes) const
{
    // A header declaring 2 GiB or more reads as negative: nothing to show.
    const std::int32_t Counted = std::max(0, Bytes);
    const std::int64_t Rate = std::max(1, FFormat.FileByteRate());
    return {Counted, std::chrono::microseconds(std::int64_t{Counted} * 1000000 / Rate)};
}

// While playing, the player's own count between its reports, read through the same
// mapping as the reports: a position in a pass the reports have not reached yet counts
// from that pass's start. Never beyond the length.
TSoundTime TPlayback::PositionNow() const
{
    // Paused, the device's count stands where the sound stopped; a player stopped by a
    // move while paused has none, and the position is the move's.
    if (State() != TPlaybackState::Playing && State() != TPlaybackState::Paused)
        return Position();
    const std::int32_t Output = FPlayer->PositionNow();
    if (Output < 0)
        return Position();
    return TimeOf(std::min(HeardAt(PassStartFor(Output), Output), FHeader.OutputSize));
}

void TPlayback::AnnounceState()
{
    const TPlaybackState Now = State();
    if (Now == FAnnounced)
        return;
    FAnnounced = Now;
    qCInfo(AppLog) << "state:" << StateName(Now);
    Q_EMIT StateChanged(Now);
}

void TPlayback::Report(const QString& Text)
{
    if (FStepping) {
        FPassedReason = Text; // passed on the way (StepTo), not a box
        return;
    }
    Q_EMIT ErrorOccurred(Text);
}

// --- The transport

void TPlayback::Play()
{
    switch (State()) {
    case TPlaybackState::Loaded:
    case TPlaybackState::Ended:
        StartFromTheTop();
        break;
    case TPlaybackState::Paused:
        if (FHeldPaused) {
            // Paused by a move: the sound starts again where the move left it.
            FHeldPaused = false;
            StartFromTheTop();
            break;
        }
        FPlayer->Resume();
        AnnounceState();
        break;
    case TPlaybackState::NoFile:
    case TPlaybackState::Playing:
        break;
    }
}

void TPlayback::Pause()
{
    if (State() != TPlaybackState::Playing)
        return;
    FPlayer->Pause();
    AnnounceState();
}

void TPlayback::PlayPause()
{
    if (State() == TPlaybackState::Playing)
        Pause();
    else
        Play();
}

void TPlayback::Stop()
{
    const TPlaybackState Now = State();
    if (Now == TPlaybackState::NoFile || Now == TPlaybackState::Loaded)
        return;
    StopPlayback();
    FPlayed = false;
    ForgetMove();
    Rewinding();
    AnnounceState();
}

void TPlayback::SetRepeat(bool Repeat)
{
    if (FRepeat == Repeat)
        return;
    // During a playback: off ends it after the pass being read now, on keeps passes
    // coming. Read again when the playback ends (EndOfPlay).
    FRepeat = Repeat;
    if (FPlayer != nullptr)
        FPlayer->SetEndless(Repeat);
    Q_EMIT RepeatChanged(Repeat);
}

void TPlayback::Close()
{
    FClosed = true;
    ++FPlayback;
}

void TPlayback::ConfigurePlayer()
{
    ConfigureFilePlayer(
        *FPlayer, FFormat, [this](std::int32_t Position, bool Finished) { PlayerNotify(Position, Finished); },
        FileTitle().toStdString());
}

// Starts with the configuration in force, under a new playback number: endless passes
// while Repeat is on, else one.
// Start, when given, is where the first pass begins, in bytes of the output (from a move);
// later passes begin at the first sample.
bool TPlayback::StartPlayer(std::int32_t Start)
{
    StopPlayback();
    // The fill is idle now: it takes the start at the first restart of the next Play.
    AudFillSetStart(Start);
    FPassStart = std::max(0, Start);
    FPassOutput = 0;
    return FPlayer->Play(PassesFor(FRepeat));
}

// The user's start: from the first chunk, the progress back at 0; or from where a move
// left the sound, the progress showing that place already.
void TPlayback::StartFromTheTop()
{
    if (FPlayer == nullptr || FClosed)
        return;
    const std::int32_t Start = std::exchange(FStart, -1);
    if (Start < 0)
        Rewinding();
    ConfigurePlayer();
    if (StartPlayer(Start))
        FPlayed = true;
    else
        ReportDeviceError(FPlayer->TakeDeviceError());
    AnnounceState();
}

// The device's own reason goes beneath, when it gave one.
void TPlayback::ReportDeviceError(const std::string& Reason)
{
    const QString Text = QString::fromStdString(Reason);
    Report(QStringLiteral("Error opening output wave device!") + (Text.isEmpty() ? QString() : u'\n' + Text));
}

void TPlayback::StopPlayback()
{
    if (FPlayer == nullptr)
        return;
    FPlayer->Stop();
    // An error of the playback just ended belongs to it, not to the next one.
    FPlayer->TakeFillError();
    ++FPlayback;
}

void TPlayback::Rewinding()
{
    FPosition = 0;
    Q_EMIT Rewound();
}

// --- The notifications

void TPlayback::PlayerNotify(std::int32_t Position, bool Finished)
{
    const std::uint32_t Playback = FPlayback.load();
    QMetaObject::invokeMethod(
        this, [this, Playback, Position, Finished] { ApplyNotify(Playback, Position, Finished); },
        Qt::QueuedConnection);
}

void TPlayback::ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished)
{
    if (Playback != FPlayback.load())
        return; // raised by a playback that has since been stopped or replaced
    ShowProgress(Position);
    if (Finished)
        EndOfPlay(Position);
}

// The player counts bytes of its 16-bit output; the views count bytes in the file's own
// terms: equal for 16-bit files, half for Westwood ADPCM's 8-bit samples.
//
// After a move the player counts from the move's place: its positions in the first pass
// are added to FPassStart. A later pass counts from the first sample. It has begun when
// the reported position goes back, or moves on once the first pass has reported all it
// holds (a short first pass is followed by a longer buffer of the next pass).
std::int32_t TPlayback::PassStartFor(std::int32_t OutputPosition) const
{
    if (FPassStart > 0
        && (OutputPosition < FPassOutput
            || (OutputPosition != FPassOutput && FPassOutput >= OutputLength() - FPassStart)))
        return 0;
    return FPassStart;
}

std::int32_t TPlayback::HeardAt(std::int32_t PassStart, std::int32_t OutputPosition) const
{
    const std::int64_t Output = std::int64_t{PassStart} + OutputPosition;
    return static_cast<std::int32_t>(Output * FFormat.FileByteRate() / FFormat.OutputByteRate());
}

void TPlayback::ShowProgress(std::int32_t OutputPosition)
{
    FPassStart = PassStartFor(OutputPosition);
    FPassOutput = OutputPosition;
    const std::int32_t Heard = HeardAt(FPassStart, OutputPosition);
    // The position went back: a new pass began because Repeat is on, and a sound that
    // has repeated never ends the program, even once Repeat is unticked.
    if (Heard < FPosition && FRepeat)
        TakeOver();
    FPosition = Heard;
    Q_EMIT PositionChanged(Position());
}

// The end-of-play policy, once a playback has played its last pass to the end by itself
// and the player has closed (while Repeat is on, passes follow each other within one
// playback and nothing ends):
//   - a device that failed after Play is reported as one that failed at Play; the sound
//     is back at its start (Loaded), neither repeats nor ends the program;
//   - a read error that cut the sound short is reported; the sound neither repeats nor
//     ends the program under the message;
//   - with Repeat (on here means it came back on too late for the playback's last
//     pass), the sound starts again, unless the pass played no sound at all (no chunks,
//     or chunks that declare no output), which would only reopen the device over and
//     over with nothing to hear; a repeat is the user's choice and clears EndWhenDone;
//   - in a walk through several files or a folder, the next file that loads plays (a
//     read error is passed as a file that does not load); what follows acts only
//     after the last;
//   - with EndWhenDone, the program is asked to end (Done), before any rewind;
//   - with Rewind, the progress goes back to the start;
// and otherwise the sound stays at its end (Ended), ready to play again.
void TPlayback::EndOfPlay(std::int32_t OutputPosition)
{
    qCInfo(AppLog) << "pass ended after" << OutputPosition << "bytes of output";
    // The device failed after Play returned (a sound server that never answered): as
    // a Play that failed at once, it is reported, and the sound is back at its start.
    const std::string DeviceError = FPlayer->TakeDeviceError();
    if (!DeviceError.empty()) {
        FPlayed = false;
        Rewinding();
        AnnounceState();
        ReportDeviceError(DeviceError);
        return;
    }
    const std::string FillError = FPlayer->TakeFillError();
    if (!FillError.empty() && PassOnAfterError(QString::fromStdString(FillError)))
        return;
    if (!FillError.empty()) {
        TakeOver();
        AnnounceState();
        Report(QString::fromStdString(FillError));
        return;
    }
    const bool Repeating = FRepeat && OutputPosition != 0;
    if (!Repeating && MoveOnAtEnd())
        return; // in a walk, the next file plays
    if (Repeating)
        TakeOver();
    if (FEndWhenDone) {
        StopPlayback();
        AnnounceState();
        Q_EMIT Done();
        return;
    }
    if (FRewind)
        Rewinding();
    // A repeat whose device cannot be opened ends quietly, as a pass without Repeat.
    if (Repeating && !FClosed)
        StartPlayer();
    AnnounceState();
}

// --- Moving

std::int32_t TPlayback::OutputBytesAt(std::chrono::microseconds Time) const
{
    if (Time.count() <= 0)
        return 0;
    // Far beyond any length 31 bits of output can hold, and small enough to multiply.
    const std::int64_t Micro = std::min<std::int64_t>(Time.count(), std::int64_t{1} << 40);
    // The sample that plays at Time, then its first byte: whole frames of the channels.
    const std::int64_t Sample = Micro * FFormat.SampleRate / 1000000;
    const std::int64_t Bytes = Sample * FFormat.Channels * (OutputBits / 8);
    return static_cast<std::int32_t>(std::min<std::int64_t>(Bytes, std::numeric_limits<std::int32_t>::max()));
}

// The header's length in bytes of the 16-bit output.
std::int32_t TPlayback::OutputLength() const
{
    const std::int64_t Declared = std::max(0, FHeader.OutputSize);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(Declared * FFormat.OutputByteRate() / std::max(1, FFormat.FileByteRate()),
                               std::numeric_limits<std::int32_t>::max()));
}

void TPlayback::SeekBy(std::chrono::microseconds Delta)
{
    // Compared before adding: a delta from the bus may be as large as its type allows.
    const std::chrono::microseconds Now = Position().Time;
    SeekTo(Delta >= Length().Time - Now ? Length().Time : Now + Delta);
}

void TPlayback::SeekTo(std::chrono::microseconds Time)
{
    const TPlaybackState Now = State();
    if (Now == TPlaybackState::NoFile || FClosed)
        return;
    const std::int32_t Target = OutputBytesAt(Time);
    // The length as shown is the end, though its time may fall within the last sample.
    if (Time >= Length().Time || Target >= OutputLength()) {
        EndByMove(Now);
        return;
    }
    qCInfo(AppLog) << "move to" << Target << "bytes of output";
    ShowMove(Target);
    switch (Now) {
    case TPlaybackState::Playing:
        // The stream starts again at the new place: nothing queued of the old one plays on.
        FStart = Target;
        StartFromTheTop();
        break;
    case TPlaybackState::Paused:
        // Nothing plays until Play: the player is stopped and starts there then.
        StopPlayback();
        FHeldPaused = true;
        FStart = Target;
        break;
    case TPlaybackState::Loaded:
    case TPlaybackState::Ended:
        FStart = Target;
        break;
    case TPlaybackState::NoFile:
        break;
    }
    AnnounceState();
    Q_EMIT Moved(Position());
}

void TPlayback::ShowMove(std::int32_t OutputBytes)
{
    FPosition = static_cast<std::int32_t>(std::int64_t{OutputBytes} * FFormat.FileByteRate()
                                          / std::max(1, FFormat.OutputByteRate()));
    Q_EMIT PositionChanged(Position());
}

// A move to or past the end ends the pass as the sound's own end does (EndOfPlay), when a
// pass is under way: Repeat starts the next one (a paused sound stays paused at its
// start), the end when done ends the program, Rewind puts the progress back. Without a
// pass under way, the sound is at its end (Ended), rewound if Rewind says so, and Play
// starts it from the start.
void TPlayback::EndByMove(TPlaybackState Now)
{
    const bool UnderWay = Now == TPlaybackState::Playing || Now == TPlaybackState::Paused;
    qCInfo(AppLog) << "move to the end";
    StopPlayback();
    ForgetMove();
    FPlayed = true;
    ShowMove(OutputLength());
    const bool Repeating = UnderWay && FRepeat && OutputLength() != 0;
    if (Repeating)
        TakeOver();
    if (UnderWay && FEndWhenDone) {
        AnnounceState();
        Q_EMIT Moved(Position());
        Q_EMIT Done();
        return;
    }
    if (Repeating && Now == TPlaybackState::Playing) {
        StartFromTheTop(); // from the first sample, the progress back at the start
    } else {
        if (FRewind || Repeating)
            Rewinding();
        FHeldPaused = Repeating;
    }
    AnnounceState();
    Q_EMIT Moved(Position());
}

void TPlayback::ForgetMove()
{
    FStart = -1;
    FHeldPaused = false;
}
