// Play, pause, resume and stop as the window offers them, and what the window shows of
// playing: the buttons' states, the Play button's glyph, the progress display and the
// position panel. The model (Playback.cpp) decides; the threads and playback numbers are
// explained there.
#include "app/TimeText.h"
#include "app/Unit2.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

void TMainform::PlayBtnClick(QObject* Sender)
{
    // A click on the button is the user taking over; the window's own Play action for a
    // command-line file is not.
    if (Sender == PlayBtn)
        Playback->TakeOver();
    Playback->PlayPause();
}

void TMainform::StopBtnClick(QObject* /*Sender*/)
{
    Playback->TakeOver();
    Playback->Stop();
}

// Play is offered whenever there is a file; Stop once it has been started, until it is
// stopped (after an end of its own, Stop still puts the progress display back to 0).
void TMainform::ShowState(TPlaybackState State)
{
    PlayBtn->setEnabled(State != TPlaybackState::NoFile);
    StopBtn->setEnabled(State == TPlaybackState::Playing || State == TPlaybackState::Paused
                        || State == TPlaybackState::Ended);
    SetPlayBtnGlyph(State == TPlaybackState::Playing ? glPause : glPlay);
}

void TMainform::ShowPosition(TSoundTime Position)
{
    TrackBar1->setValue(Position.Bytes);
    Panels[0]->setText(TimeText(Position.Time));
}

void TMainform::CloseWhenNoBoxIsOpen()
{
    // Taken over, or closed by the user, while a box was open: nothing more to do.
    if (!Playback->EndWhenDone() || FClosed)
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
}
