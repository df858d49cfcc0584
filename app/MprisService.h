#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class TPlayback;

// Sonorel on the session bus as a media player the desktop controls (MPRIS 2): media keys,
// the shell's sound menu and lock screen. The object /org/mpris/MediaPlayer2 carries the
// two interfaces (MprisAdaptors.h); the bus name is org.mpris.MediaPlayer2.sonorel, or
// org.mpris.MediaPlayer2.sonorel.instance<pid> while another Sonorel holds it.
//
// A view of the playback model (Playback.h), as the window is: it reads the state, the
// file and the times from the model and sends the model the commands; Raise and Quit,
// which concern the window, it asks for by signal. Everything runs on the window's
// thread. The model announces its changes; the service reads the whole state once control
// has returned to the message loop, so that a command has finished what it does, and
// sends PropertiesChanged with what differs from what was last sent.
//
// Every method answers at once: what it sets off (a load, a start, and any message box
// they bring) runs afterwards from the message loop, so that no caller waits for the
// device or for the user.
//
// Where there is no session bus, the service registers nothing and says nothing; the
// program works as without it.
class TMprisService : public QObject {
    Q_OBJECT
public:
    TMprisService(TPlayback* Playback, QObject* Parent);
    ~TMprisService() override;

    // The bus name taken, or "" when none could be (no session bus).
    QString BusName() const { return FBusName; }

    // The state as the interfaces show it.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    QString LoopStatus() const;
    qlonglong Position() const;
    // Play and pause are possible while there is a file to play.
    bool CanPlay() const;
    bool CanPause() const { return CanPlay(); }
    // Moving is possible while there is a file.
    bool CanSeek() const { return CanPlay(); }
    // There is a file to go to in the files given together or the open file's folder.
    bool CanGoNext() const;
    bool CanGoPrevious() const;

    // The controls, as the user's own: each does what the window's button or menu item
    // for it does, and nothing when that control is disabled. Any of them counts as
    // taking over, as a click does.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void SetLoopStatus(const QString& Status);
    // Sonorel plays at the normal rate only; a rate of 0 pauses, as for any player.
    void SetRate(double Rate);
    void OpenUri(const QString& Uri);
    // Moves by Offset microseconds from the position, or to Position on the track TrackId
    // (another track's id, a negative position or one past the length: nothing, as MPRIS
    // says). Seeked follows every move, whoever made it.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void Raise();
    void Quit();

Q_SIGNALS:
    // The desktop asks for the window: to be shown in front, or closed as File > Exit.
    void RaiseAsked();
    void QuitAsked();
    // The position after a move, in microseconds (the Player interface's Seeked).
    void Seeked(qlonglong Position);

private:
    // Runs Command from the message loop, after the caller has had its answer.
    void Later(std::function<void()> Command);
    void ScheduleRefresh();
    void Refresh();
    QVariantMap PlayerProperties() const;

    TPlayback* FModel;
    QDBusConnection FBus;
    QString FBusName;
    bool FRefreshPending = false;
    QVariantMap FSent; // the Player interface's changing properties as last announced
    // The track number goes up with every file loaded after another (read in Metadata).
    mutable QByteArray FTrackFile;
    mutable int FTrackNumber = 0;
};
