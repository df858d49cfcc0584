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
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "audio/Player.h"
#include "stream/OutputFormat.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Passes for the player: one, or endlessly while Repeat is on. The player plays the
// passes one after the other in the same stream, so a repeat has no seam.
constexpr std::int32_t OnePass = 1;
constexpr std::int32_t EndlessPasses = 0;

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
{
}

TPlayback::~TPlayback() { DestroyPlayer(); }

void TPlayback::CreatePlayer()
{
    if (FPlayer != nullptr)
        return;
    FPlayer = std::make_unique<TPlayer>();
    // Nothing fills before there is a player, so the file is wired no earlier.
    AudFillSetFile(&FFile);
}

void TPlayback::DestroyPlayer()
{
    if (FPlayer != nullptr)
        FPlayer->Stop();
    FFile.Close();
    if (FPlayer != nullptr)
        AudFillSetFile(nullptr); // never left pointing at a file that is gone
    FPlayer.reset();
    FPlayable = false;
}

// --- Loading

bool TPlayback::Load(const QByteArray& Path)
{
    Release();
    // Shown, never decoded for opening: the bytes themselves name the file.
    const QString Shown = QFile::decodeName(Path);
    QString Error = OpenFile(Path, Shown);
    AudHeader Candidate;
    if (Error.isEmpty())
        Error = ReadHeader(Shown, Candidate);
    if (!Error.isEmpty()) {
        FFile.Close();
        Report(Error);
        return false;
    }
    Accept(Path, Shown, Candidate);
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
    FFile.Close();
    AnnounceState();
}

QString TPlayback::OpenFile(const QByteArray& Path, const QString& Shown)
{
    if (FFile.Open(Path.toStdString()))
        return {};
    const int Reason = errno;
    return QString::fromStdString(SoundFileErrorText("open", Shown.toStdString(), Reason));
}

// The header is read aside and kept only when accepted, so that what the views show of
// the last file (File information, the status bar) stays that of one file.
QString TPlayback::ReadHeader(const QString& Shown, AudHeader& Header)
{
    try {
        if (!ReadAudHeader(FFile, Header))
            return QStringLiteral("The file \"%1\" is too short to be an AUD file.").arg(Shown);
    } catch (const EInOutError& Error) {
        return QString::fromStdString(Error.what());
    }
    if (!IsAudHeaderAccepted(Header))
        return QStringLiteral("Unknown AUD format!\n%1").arg(Shown);
    return {};
}

void TPlayback::Accept(const QByteArray& Path, const QString& Shown, const AudHeader& Header)
{
    FHeader = Header;
    FFormat = AudFormatOf(Header);
    // The player is stopped: the fill takes the new format at its next restart.
    AudFillSetFormat(FFormat);
    FNativeFileName = Path;
    FFileName = Shown;
    FPosition = 0;
    FPlayable = true;
    qCInfo(AppLog).noquote() << "loaded" << Shown << FFormat.SampleRate << "Hz" << FFormat.Channels << "channel(s),"
                             << Length().Time.count() << "us";
    Q_EMIT FileChanged();
    AnnounceState();
}

// --- State and time

TPlaybackState TPlayback::State() const
{
    if (!FPlayable)
        return TPlaybackState::NoFile;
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

void TPlayback::AnnounceState()
{
    const TPlaybackState Now = State();
    if (Now == FAnnounced)
        return;
    FAnnounced = Now;
    qCInfo(AppLog) << "state:" << StateName(Now);
    Q_EMIT StateChanged(Now);
}

void TPlayback::Report(const QString& Text) { Q_EMIT ErrorOccurred(Text); }

// --- The transport

void TPlayback::Play()
{
    switch (State()) {
    case TPlaybackState::Loaded:
    case TPlaybackState::Ended:
        StartFromTheTop();
        break;
    case TPlaybackState::Paused:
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
    // 16-bit samples at the file's rate and channel count.
    FPlayer->SetFormat(OutputBits, static_cast<std::uint8_t>(FFormat.Channels), FFormat.SampleRate, AudFill,
                       [this](std::int32_t Position, bool Finished) { PlayerNotify(Position, Finished); });
    FPlayer->SetBufferCount(OutputBufferCount);
    FPlayer->SetBufferSize(OutputBufferSize);
    // The sound server lists the stream under the file's name.
    FPlayer->SetStreamName(FileTitle().toStdString());
}

// Starts with the configuration in force, under a new playback number: endless passes
// while Repeat is on, else one.
bool TPlayback::StartPlayer()
{
    StopPlayback();
    return FPlayer->Play(FRepeat ? EndlessPasses : OnePass);
}

// The user's start: from the first chunk, the progress back at 0.
void TPlayback::StartFromTheTop()
{
    if (FPlayer == nullptr || FClosed)
        return;
    Rewinding();
    ConfigurePlayer();
    if (StartPlayer())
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
void TPlayback::ShowProgress(std::int32_t OutputPosition)
{
    const auto Heard
        = static_cast<std::int32_t>(std::int64_t{OutputPosition} * FFormat.FileByteRate() / FFormat.OutputByteRate());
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
    if (!FillError.empty()) {
        TakeOver();
        AnnounceState();
        Report(QString::fromStdString(FillError));
        return;
    }
    const bool Repeating = FRepeat && OutputPosition != 0;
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
