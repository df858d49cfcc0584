#include "app/MprisService.h"

#include "app/MprisAdaptors.h"
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "audio/Player.h"
#include "stream/OutputFormat.h"

#include <QAction>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QMetaObject>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString BaseBusName = QStringLiteral("org.mpris.MediaPlayer2.sonorel");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

const QString Playing = QStringLiteral("Playing");
const QString Paused = QStringLiteral("Paused");
const QString Stopped = QStringLiteral("Stopped");

// Bytes of output to microseconds.
qlonglong Microseconds(qlonglong Bytes) { return std::max<qlonglong>(0, Bytes) * 1000000 / OutputBytesPerSecond; }

} // namespace

TMprisService::TMprisService(TMainform* Window)
    : QObject(Window)
    , FWindow(Window)
    , FBus(QDBusConnection::sessionBus())
{
    if (!FBus.isConnected())
        return;
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
    if (!FBus.registerObject(ObjectPath, this))
        return;
    // A second Sonorel takes the name with its process number, as the desktop expects.
    const QString Instance
        = BaseBusName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    for (const QString& Name : {BaseBusName, Instance}) {
        if (FBus.registerService(Name)) {
            FBusName = Name;
            break;
        }
    }
    if (FBusName.isEmpty()) {
        FBus.unregisterObject(ObjectPath);
        return;
    }
    FSent = PlayerProperties();
    connect(FWindow, &TMainform::PlaybackStateChanged, this, &TMprisService::ScheduleRefresh);
    connect(FWindow->Repeat1, &QAction::toggled, this, &TMprisService::ScheduleRefresh);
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
    if (Player == nullptr || !Player->Active())
        return Stopped;
    return Player->Paused() ? Paused : Playing;
}

QVariantMap TMprisService::Metadata() const
{
    const QString File = FWindow->LoadedFileName();
    if (File.isEmpty())
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    // Each file loaded after another is a new track.
    if (File != FTrackFile) {
        FTrackFile = File;
        ++FTrackNumber;
    }
    const QString TrackId = QStringLiteral("/org/sonorel/Track/") + QString::number(FTrackNumber);
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId))},
        {QStringLiteral("mpris:length"), Microseconds(FWindow->Header.OutputSize)},
        {QStringLiteral("xesam:url"),
         QUrl::fromLocalFile(QFileInfo(File).absoluteFilePath()).toString(QUrl::FullyEncoded)},
        {QStringLiteral("xesam:title"), FWindow->LoadedFileTitle()},
    };
}

// "Repeat forever" repeats the one file: the track loops.
QString TMprisService::LoopStatus() const
{
    return FWindow->Repeat1->isChecked() ? QStringLiteral("Track") : QStringLiteral("None");
}

qlonglong TMprisService::Position() const { return Microseconds(FWindow->TrackBar1->value()); }

void TMprisService::Play()
{
    CloseWhenDone = false;
    if (PlaybackStatus() != Playing && FWindow->PlayBtn->isEnabled())
        FWindow->PlayBtnClick(FWindow->PlayBtn);
}

void TMprisService::Pause()
{
    CloseWhenDone = false;
    if (PlaybackStatus() == Playing && FWindow->PlayBtn->isEnabled())
        FWindow->PlayBtnClick(FWindow->PlayBtn);
}

void TMprisService::PlayPause()
{
    CloseWhenDone = false;
    if (FWindow->PlayBtn->isEnabled())
        FWindow->PlayBtnClick(FWindow->PlayBtn);
}

void TMprisService::Stop()
{
    CloseWhenDone = false;
    if (FWindow->StopBtn->isEnabled())
        FWindow->StopBtnClick(FWindow->StopBtn);
}

// Both looping states repeat the one file; anything else is not a loop status.
void TMprisService::SetLoopStatus(const QString& Status)
{
    if (Status == QStringLiteral("None"))
        FWindow->Repeat1->setChecked(false);
    else if (Status == QStringLiteral("Track") || Status == QStringLiteral("Playlist"))
        FWindow->Repeat1->setChecked(true);
}

void TMprisService::OpenUri(const QString& Uri)
{
    const QUrl Url(Uri);
    if (Url.isLocalFile())
        FWindow->LoadAndPlayFile(Url.toLocalFile());
}

void TMprisService::Raise()
{
    if (FWindow->isMinimized())
        FWindow->showNormal();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

// As File > Exit, once the reply has gone out; an open dialog is closed first, as the
// user would have to.
void TMprisService::Quit()
{
    QMetaObject::invokeMethod(
        FWindow,
        [Window = FWindow] {
            for (int Count = 0; Count < 8 && QApplication::activeModalWidget() != nullptr; ++Count)
                QApplication::activeModalWidget()->close();
            Window->Exit1Click(Window->Exit1);
        },
        Qt::QueuedConnection);
}

void TMprisService::ScheduleRefresh()
{
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(this, &TMprisService::Refresh, Qt::QueuedConnection);
}

void TMprisService::Refresh()
{
    FRefreshPending = false;
    const QVariantMap Now = PlayerProperties();
    QVariantMap Changed;
    for (auto It = Now.cbegin(); It != Now.cend(); ++It)
        if (FSent.value(It.key()) != It.value())
            Changed.insert(It.key(), It.value());
    FSent = Now;
    if (Changed.isEmpty())
        return;
    QDBusMessage Signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    Signal << PlayerInterface << Changed << QStringList();
    FBus.send(Signal);
}

// The Player properties that change; Position is read when asked, as the interface wants.
QVariantMap TMprisService::PlayerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("LoopStatus"), LoopStatus()},
        {QStringLiteral("Metadata"), Metadata()},
    };
}
