/*
 * Answers the two D-Bus adaptors from the playback model and turns their calls into model
 * commands. Reads go straight to the model; transport commands pass through Later, so they run
 * from the event loop after the caller's reply. In the other direction, model signals lead to
 * ScheduleRefresh, which folds a burst of changes into one Refresh, and that compares the present
 * properties with FSent and broadcasts the differences. Moves skip this path and go out at once as
 * Seeked. A non-empty FBusName marks a service that is registered and connected to the model.
 */
#include "app/MprisService.h"

#include "app/FileUrl.h"
#include "app/MprisAdaptors.h"
#include "app/Playback.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QUrl>

#include <chrono>

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString BaseBusName = QStringLiteral("org.mpris.MediaPlayer2.sonorel");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

const QString Playing = QStringLiteral("Playing");
const QString Paused = QStringLiteral("Paused");
const QString Stopped = QStringLiteral("Stopped");

} // namespace

TMprisService::TMprisService(TPlayback* Playback, QObject* Parent)
    : QObject(Parent)
    , FModel(Playback)
    , FBus(QDBusConnection::sessionBus())
{
    if (!FBus.isConnected())
        return;
    // The adaptors have to exist before registerObject, which by default exports only adaptors, so
    // the service's own methods are not on the bus themselves.
    new TMprisRootAdaptor(this);
    auto* Player = new TMprisPlayerAdaptor(this);
    connect(this, &TMprisService::Seeked, Player, &TMprisPlayerAdaptor::Seeked);
    // The object comes before the name, so a client that sees the name appear finds the object
    // already there.
    if (!FBus.registerObject(ObjectPath, this))
        return;
    // A second Sonorel takes the name with its process number, as the desktop expects.
    const QString Instance
        = BaseBusName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // The first name granted ends the loop. With process 4321 the second candidate is
    // org.mpris.MediaPlayer2.sonorel.instance4321.
    for (const QString& Name : {BaseBusName, Instance}) {
        if (FBus.registerService(Name)) {
            FBusName = Name;
            break;
        }
    }
    // Without a name the object is withdrawn here, as the destructor cleans up only when FBusName
    // is set.
    if (FBusName.isEmpty()) {
        FBus.unregisterObject(ObjectPath);
        return;
    }
    // The starting point for Refresh: only what differs from these values is announced later.
    FSent = PlayerProperties();
    connect(FModel, &TPlayback::StateChanged, this, &TMprisService::ScheduleRefresh);
    connect(FModel, &TPlayback::FileChanged, this, &TMprisService::ScheduleRefresh);
    connect(FModel, &TPlayback::RepeatChanged, this, &TMprisService::ScheduleRefresh);
    connect(FModel, &TPlayback::Moved, this,
            [this](TSoundTime Position) { Q_EMIT Seeked(qlonglong{Position.Time.count()}); });
}

TMprisService::~TMprisService()
{
    if (FBusName.isEmpty())
        return;
    FBus.unregisterService(FBusName);
    FBus.unregisterObject(ObjectPath);
}

QString TMprisService::PlaybackStatus() const
{
    // A loaded or ended file shows as Stopped although CanPlay is still true, so clients can start
    // it.
    switch (FModel->State()) {
    case TPlaybackState::Playing:
        return Playing;
    case TPlaybackState::Paused:
        return Paused;
    case TPlaybackState::NoFile:
    case TPlaybackState::Loaded:
    case TPlaybackState::Ended:
        break;
    }
    return Stopped;
}

bool TMprisService::CanPlay() const { return FModel->State() != TPlaybackState::NoFile; }

QVariantMap TMprisService::Metadata() const
{
    const QByteArray File = FModel->NativeFileName();
    // FTrackFile is left alone here, so the same file opened again after none keeps its track
    // number.
    if (File.isEmpty())
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    // Each file loaded after another is a new track.
    if (File != FTrackFile) {
        FTrackFile = File;
        ++FTrackNumber;
    }
    // Reading A, then B, then A again gives Track/1, Track/2 and Track/3; the number moves only
    // when Metadata is read.
    const QString TrackId = QStringLiteral("/org/sonorel/Track/") + QString::number(FTrackNumber);
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId))},
        {QStringLiteral("mpris:length"), qlonglong{FModel->Length().Time.count()}},
        // The file's own bytes, as the desktop must give them back to reach it.
        {QStringLiteral("xesam:url"), UrlOfLocalFile(File)},
        {QStringLiteral("xesam:title"), FModel->FileTitle()},
    };
}

// "Repeat forever" repeats the one file: the track loops.
QString TMprisService::LoopStatus() const
{
    return FModel->Repeat() ? QStringLiteral("Track") : QStringLiteral("None");
}

qlonglong TMprisService::Position() const { return FModel->PositionNow().Time.count(); }

// Queued even though caller and service share a thread; a direct call would run before the reply.
// With this as context, Qt drops pending commands when the service is destroyed, so their captured
// pointer is not used afterwards.
void TMprisService::Later(std::function<void()> Command)
{
    QMetaObject::invokeMethod(this, std::move(Command), Qt::QueuedConnection);
}

void TMprisService::Play()
{
    Later([this] {
        FModel->TakeOver();
        FModel->Play();
    });
}

void TMprisService::Pause()
{
    Later([this] {
        FModel->TakeOver();
        FModel->Pause();
    });
}

void TMprisService::PlayPause()
{
    Later([this] {
        FModel->TakeOver();
        FModel->PlayPause();
    });
}

void TMprisService::Stop()
{
    Later([this] {
        FModel->TakeOver();
        FModel->Stop();
    });
}

bool TMprisService::CanGoNext() const { return FModel->CanGoNext(); }

bool TMprisService::CanGoPrevious() const { return FModel->CanGoPrevious(); }

void TMprisService::Next()
{
    Later([this] {
        FModel->TakeOver();
        FModel->Next();
    });
}

void TMprisService::Previous()
{
    Later([this] {
        FModel->TakeOver();
        FModel->Previous();
    });
}

// Both looping states repeat the one file; anything else is not a loop status.
void TMprisService::SetLoopStatus(const QString& Status)
{
    // Applied at once, not queued. "Playlist" reads back as "Track", and an unknown status leaves
    // the setting as it was.
    if (Status == QStringLiteral("None"))
        FModel->SetRepeat(false);
    else if (Status == QStringLiteral("Track") || Status == QStringLiteral("Playlist"))
        FModel->SetRepeat(true);
}

void TMprisService::SetRate(double Rate)
{
    if (Rate == 0.0)
        Pause();
}

// Only local files are played; the name keeps the bytes of the URL's percent-encoding.
void TMprisService::OpenUri(const QString& Uri)
{
    // An empty path means the URL names no local file, and the call then does nothing.
    const QByteArray Path = LocalFileOfUrl(QUrl(Uri));
    if (!Path.isEmpty())
        Later([this, Path] { FModel->LoadAndPlay(Path); });
}

void TMprisService::Seek(qlonglong Offset)
{
    Later([this, Offset] {
        FModel->TakeOver();
        FModel->SeekBy(std::chrono::microseconds(Offset));
    });
}

void TMprisService::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // Going through Metadata brings the track number up to date before the comparison. NoFile is
    // tested separately because the NoTrack id would otherwise match itself. Both 0 and the exact
    // length are accepted.
    const QVariant Current = Metadata().value(QStringLiteral("mpris:trackid"));
    if (FModel->State() == TPlaybackState::NoFile || TrackId != Current.value<QDBusObjectPath>() || Position < 0
        || Position > FModel->Length().Time.count())
        return;
    Later([this, Position] {
        FModel->TakeOver();
        FModel->SeekTo(std::chrono::microseconds(Position));
    });
}

void TMprisService::Raise() { Q_EMIT RaiseAsked(); }

// Once the reply has gone out.
void TMprisService::Quit()
{
    Later([this] { Q_EMIT QuitAsked(); });
}

void TMprisService::ScheduleRefresh()
{
    // One queued Refresh covers every change made before it runs, since it reads the whole state
    // then.
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(this, &TMprisService::Refresh, Qt::QueuedConnection);
}

void TMprisService::Refresh()
{
    // Cleared before the state is read, so a change signalled from here on queues another refresh.
    FRefreshPending = false;
    const QVariantMap Now = PlayerProperties();
    QVariantMap Changed;
    // Going from paused to playing may put PlaybackStatus alone in Changed. Metadata is compared
    // as one value and sent whole when any part differs.
    for (auto It = Now.cbegin(); It != Now.cend(); ++It)
        if (FSent.value(It.key()) != It.value())
            Changed.insert(It.key(), It.value());
    FSent = Now;
    if (Changed.isEmpty())
        return;
    QDBusMessage Signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument lists properties announced without a value; it is empty because Changed
    // carries the new values.
    Signal << PlayerInterface << Changed << QStringList();
    FBus.send(Signal);
}

// The Player properties that change; Position is read when asked, as the interface wants.
QVariantMap TMprisService::PlayerProperties() const
{
    // The keys must equal the Q_PROPERTY names of TMprisPlayerAdaptor, by which clients match
    // them. The values come from the getters that also answer reads, so both agree.
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("LoopStatus"), LoopStatus()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("CanPlay"), CanPlay()},
        {QStringLiteral("CanPause"), CanPause()},
        {QStringLiteral("CanSeek"), CanSeek()},
        {QStringLiteral("CanGoNext"), CanGoNext()},
        {QStringLiteral("CanGoPrevious"), CanGoPrevious()},
    };
}
