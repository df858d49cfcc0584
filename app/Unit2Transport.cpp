// Play, pause, resume and stop, the progress display, and what happens when a sound has
// played to its end.
//
// Two threads meet here. The window's thread owns every control, CloseWhenDone and
// every call into Player. The player raises its notifications on the sound device's
// completion thread (and, for an end of data met while Play primes its buffers, inside
// Play). PlayerNotify therefore only posts each notification to the window's thread and
// returns at once: the window's thread may at that moment be inside Player->Stop(),
// waiting for the completion thread.
//
// A posted notification may arrive after the user has stopped, restarted or replaced
// the sound it speaks of; a late "finished" must neither repeat a sound the user has
// stopped nor close the program. So every playback has a number, FPlayback. Each
// notification is stamped with the number current when it is raised and dropped on
// the window's thread when the number has moved on. For the stamp to be exact, a new
// number is only taken once the old playback can raise nothing more: Player->Stop()
// first (after it returns the stopped playback raises nothing), then the new number,
// then Play, whose priming may already raise notifications of the new playback.
// StopPlayback (Unit2Player.cpp) does the first two.
#include "app/MessageBox.h"
#include "app/ProgramObjects.h"
#include "app/TimeText.h"
#include "app/Unit2.h"
#include "aud/AudFill.h"
#include "audio/Player.h"
#include "stream/OutputFormat.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QSlider>
#include <QToolButton>

namespace {

// Passes for the player: one, or endlessly while Repeat is on. The player plays the
// passes one after the other in the same stream, so a repeat has no seam.
constexpr std::int32_t OnePass = 1;
constexpr std::int32_t EndlessPasses = 0;

} // namespace

std::int32_t TMainform::FilePosition(std::int32_t OutputPosition) const
{
    // Equal rates for 16-bit files; half for Westwood ADPCM's 8-bit samples.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(OutputPosition) * Format.FileByteRate()
                                     / Format.OutputByteRate());
}

void TMainform::ConfigurePlayer()
{
    // 16-bit samples at the file's rate and channel count (AudFormatOf its header).
    Player->SetFormat(OutputBits, static_cast<std::uint8_t>(Format.Channels), Format.SampleRate, AudFill,
                      [this](std::int32_t Position, bool Finished) { PlayerNotify(Position, Finished); });
    Player->SetBufferCount(OutputBufferCount);
    Player->SetBufferSize(OutputBufferSize);
    // The sound server lists the stream under the file's name.
    Player->SetStreamName(LoadedFileTitle().toStdString());
}

// Starts with the configuration in force, under a new playback number: endless passes
// while Repeat is on, else one.
bool TMainform::StartPlayer()
{
    StopPlayback();
    return Player->Play(Repeat1->isChecked() ? EndlessPasses : OnePass);
}

// Repeat switched during a playback: off ends it after the pass being read now, on keeps
// passes coming.
void TMainform::RepeatToggled(bool Checked)
{
    if (Player != nullptr)
        Player->SetEndless(Checked);
}

void TMainform::PlayBtnClick(QObject* Sender)
{
    // A click on the button is the user taking over; the window's own Play action for a
    // command-line file is not.
    if (Sender == PlayBtn)
        CloseWhenDone = false;
    if (Player == nullptr)
        return;

    if (Player->Active()) {
        if (Player->Paused()) {
            SetPlayBtnGlyph(glPause);
            Player->Resume();
        } else {
            SetPlayBtnGlyph(glPlay);
            Player->Pause();
        }
        return;
    }

    TrackBar1->setValue(0);
    ConfigurePlayer();
    if (StartPlayer()) {
        PlayBtn->setEnabled(true);
        SetPlayBtnGlyph(glPause);
        StopBtn->setEnabled(true);
    } else {
        // The device's own reason goes beneath, when it gave one.
        const QString Reason = QString::fromStdString(Player->TakeDeviceError());
        ShowMessage(this, QStringLiteral("Error opening output wave device!") + (Reason.isEmpty() ? QString() : u'\n' + Reason));
    }
}

void TMainform::StopBtnClick(QObject* /*Sender*/)
{
    CloseWhenDone = false;
    StopPlayback();
    TrackBar1->setValue(0);
    PlayBtn->setEnabled(true);
    SetPlayBtnGlyph(glPlay);
    StopBtn->setEnabled(false);
    // Panel 0 keeps showing the last position.
}

void TMainform::PlayerNotify(std::int32_t Position, bool Finished)
{
    const std::uint32_t Playback = FPlayback.load();
    QMetaObject::invokeMethod(
        this, [this, Playback, Position, Finished] { ApplyNotify(Playback, Position, Finished); },
        Qt::QueuedConnection);
}

void TMainform::ApplyNotify(std::uint32_t Playback, std::int32_t Position, bool Finished)
{
    if (Playback != FPlayback.load())
        return; // raised by a playback that has since been stopped or replaced

    const std::int32_t Shown = FilePosition(Position);
    // The position went back: a new pass began because Repeat is on, and a sound that
    // has repeated never ends the program, even once Repeat is unticked.
    if (Shown < TrackBar1->value() && Repeat1->isChecked())
        CloseWhenDone = false;
    TrackBar1->setValue(Shown);
    Panels[0]->setText(TimeText(Shown, Format.FileByteRate()));
    if (!Finished)
        return;

    // The sound has ended by itself and the player is closed.
    SetPlayBtnGlyph(glPlay);
    const std::string FillError = Player->TakeFillError();
    if (!FillError.empty()) {
        // A read error cut the sound short: say so and stay stopped, neither repeating
        // a broken file nor closing the program under the message.
        CloseWhenDone = false;
        ShowMessage(this, QString::fromStdString(FillError));
        return;
    }
    // Repeat on here means it came back on too late for the playback's last pass: start
    // again. A pass that played no sound (no chunks, or chunks that declare no output)
    // ends as if Repeat were off: repeating it would only reopen the device over and
    // over with nothing to hear.
    const bool Repeating = Repeat1->isChecked() && Position != 0;
    if (Repeating)
        CloseWhenDone = false;
    if (CloseWhenDone) {
        StopPlayback();
        CloseWhenNoBoxIsOpen();
        return;
    }
    if (Rewind1->isChecked())
        TrackBar1->setValue(0);
    if (Repeating && StartPlayer())
        SetPlayBtnGlyph(glPause);
    // Play and Stop stay enabled, so Stop can still put the progress display back to 0.
}

void TMainform::CloseWhenNoBoxIsOpen()
{
    // Taken over, or closed by the user, while a box was open: nothing more to do.
    if (!CloseWhenDone || FClosed)
        return;
    // Closing the main window ends the message loop and takes every open box with it.
    // A box the user has not answered yet (the About box, a message) is waited for;
    // the check runs again once it is gone, since another may have opened over it.
    if (auto* Box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        connect(
            Box, &QDialog::finished, this, [this] { CloseWhenNoBoxIsOpen(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    close(); // the user's close: the options are stored and the program ends
}

void TMainform::SetPlayBtnGlyph(int Glyph)
{
    FPlayBtnGlyph = Glyph;
    PlayBtn->setIcon(ImageList1[Glyph]);
    // The button is named after what a click on it does now.
    const QString Action = Glyph == glPause ? QStringLiteral("Pause") : QStringLiteral("Play");
    PlayBtn->setAccessibleName(Action);
    PlayBtn->setToolTip(Action + QStringLiteral(" (Space)"));
    Q_EMIT PlaybackStateChanged();
}
