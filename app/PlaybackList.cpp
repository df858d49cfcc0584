// The playback model's walk: several files given together, played in turn, and the
// sound files of a single file's folder, walked with next and previous. The list itself
// (what comes next) is TPlayList's; loading and playing stay Load's and Play's, so that
// a file on the way is accepted or refused exactly as a file chosen on its own.
#include "app/Playback.h"

#include "app/AppLog.h"

bool TPlayback::LoadList(const QByteArrayList& Paths)
{
    if (Paths.size() <= 1)
        return Load(Paths.value(0));
    FList.SetFiles(Paths);
    if (StepTo(+1, false, false))
        return true;
    Report(QStringLiteral("None of the %1 files can be played.\n").arg(Paths.size()) + FPassedReason);
    return false;
}

void TPlayback::LoadAndPlayList(const QByteArrayList& Paths)
{
    if (FPlayer == nullptr || FClosed)
        return;
    TakeOver();
    if (LoadList(Paths))
        Play();
}

bool TPlayback::Next() { return Step(+1); }

bool TPlayback::Previous() { return Step(-1); }

// A playing sound goes on playing in the file stepped to; a paused one stays paused, at
// the new file's start, where Play goes on from; otherwise the new file waits at its start.
bool TPlayback::Step(int Direction)
{
    const TPlaybackState Was = State();
    const bool Stepped = StepTo(Direction, Was == TPlaybackState::Playing, true);
    if (Stepped && Was == TPlaybackState::Paused) {
        FHeldPaused = true;
        AnnounceState();
    }
    return Stepped;
}

// Load releases the open file before it reads the next, so a walk that finds nothing
// to play has closed it: BackWhenNone opens it again, at its start.
bool TPlayback::StepTo(int Direction, bool Play, bool BackWhenNone)
{
    if (FClosed)
        return false;
    const TPlayList::TCursor Origin = FList.Cursor();
    const QByteArray OriginFile = FPlayable ? FNativeFileName : QByteArray();
    bool Tried = false;
    for (QByteArray Path = FList.Step(Direction); !Path.isEmpty(); Path = FList.Step(Direction)) {
        Tried = true;
        FStepping = true;
        FPassedReason.clear();
        const bool Loaded = Load(Path);
        FStepping = false;
        if (Loaded) {
            if (Play)
                this->Play();
            return true;
        }
        qCInfo(AppLog).noquote() << "passed:" << FPassedReason;
        Q_EMIT FilePassed(FPassedReason);
    }
    if (!Tried || !BackWhenNone)
        return false;
    FList.SetCursor(Origin);
    if (!OriginFile.isEmpty()) {
        FStepping = true;
        Load(OriginFile);
        FStepping = false;
    }
    return false;
}

bool TPlayback::MoveOnAtEnd() { return FList.Walking() && StepTo(+1, true, true); }

bool TPlayback::PassOnAfterError(const QString& Reason)
{
    if (!FList.Walking() || !CanGoNext() || FClosed)
        return false;
    qCInfo(AppLog).noquote() << "passed:" << Reason;
    Q_EMIT FilePassed(Reason);
    if (!StepTo(+1, true, true) && FEndWhenDone) {
        StopPlayback();
        Q_EMIT Done();
    }
    AnnounceState();
    return true;
}
