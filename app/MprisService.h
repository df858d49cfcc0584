#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class TMainform;

// Sonorel on the session bus as a media player the desktop controls (MPRIS 2): media keys,
// the shell's sound menu and lock screen. The object /org/mpris/MediaPlayer2 carries the
// two interfaces (MprisAdaptors.h); the bus name is org.mpris.MediaPlayer2.sonorel, or
// org.mpris.MediaPlayer2.sonorel.instance<pid> while another Sonorel holds it.
//
// Everything runs on the window's thread. The window announces changes of its playback
// state (TMainform::PlaybackStateChanged) and the Repeat forever item its toggles; the
// service then reads the whole state once control has returned to the message loop, so
// that a handler has finished what it does, and sends PropertiesChanged with what
// differs from what was last sent.
//
// Where there is no session bus, the service registers nothing and says nothing; the
// window works as without it.
class TMprisService : public QObject {
    Q_OBJECT
public:
    explicit TMprisService(TMainform* Window);
    ~TMprisService() override;

    // The bus name taken, or "" when none could be (no session bus).
    QString BusName() const { return FBusName; }

    // The state as the interfaces show it.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    QString LoopStatus() const;
    qlonglong Position() const;

    // The controls, as the user's own: each acts through the handler of the button or the
    // menu item it stands for, and only when that control could be used right now. Any of
    // them counts as taking over, as a click does.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void SetLoopStatus(const QString& Status);
    void OpenUri(const QString& Uri);
    void Raise();
    void Quit();

private:
    void ScheduleRefresh();
    void Refresh();
    QVariantMap PlayerProperties() const;

    TMainform* FWindow;
    QDBusConnection FBus;
    QString FBusName;
    bool FRefreshPending = false;
    QVariantMap FSent; // the Player interface's changing properties as last announced
    // The track number goes up with every file loaded after another (read in Metadata).
    mutable QString FTrackFile;
    mutable int FTrackNumber = 0;
};
