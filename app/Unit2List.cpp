// Several files and the walk through a folder as the window offers them: the keys for
// the next and the previous file, several files dropped together, the file's place in
// the status bar ("3/12" before its name, only while a list or a folder walk is under
// way: a file on its own shows as before) and a file passed on the way, whose reason
// shows for a while in the status bar instead of a box that would stop the walk. The
// model (PlaybackList.cpp) decides what comes next.
#include "app/Unit2.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QStatusBar>

namespace {

// How long the reason for a file passed stays in the status bar.
constexpr int PassedShownMs = 6000;

} // namespace

void TMainform::BuildListKeys()
{
    NextKey = new QAction(QStringLiteral("Next file"), this);
    NextKey->setShortcuts({QKeySequence(Qt::Key_N), QKeySequence(Qt::Key_MediaNext)});
    PreviousKey = new QAction(QStringLiteral("Previous file"), this);
    PreviousKey->setShortcuts({QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_MediaPrevious)});
    for (QAction* Key : {NextKey, PreviousKey}) {
        Key->setShortcutContext(Qt::WindowShortcut);
        addAction(Key);
    }
    connect(
        NextKey, &QAction::triggered, this, [this] { NextKeyPress(NextKey); });
    connect(PreviousKey, &QAction::triggered, this, [this] { PreviousKeyPress(PreviousKey); });
}

void TMainform::ConnectPlayList()
{
    // After ShowFile (connected before), which writes the bare name.
    connect(Playback, &TPlayback::FileChanged, this, &TMainform::ShowPlace);
    connect(Playback, &TPlayback::FilePassed, this, &TMainform::ShowPassed);
}

void TMainform::NextKeyPress(QObject* /*Sender*/)
{
    if (!FFormShown || FClosed)
        return;
    Playback->TakeOver();
    Playback->Next();
}

void TMainform::PreviousKeyPress(QObject* /*Sender*/)
{
    if (!FFormShown || FClosed)
        return;
    Playback->TakeOver();
    Playback->Previous();
}

void TMainform::LoadAndPlayFiles(const QByteArrayList& Paths)
{
    if (!FFormShown || FClosed || Paths.isEmpty())
        return;
    FLastFileName = QFile::decodeName(Paths.first()); // the open dialog starts from it next time
    Playback->LoadAndPlayList(Paths);
}

void TMainform::ShowPlace()
{
    const TPlayList::TPlace Place = Playback->Place();
    if (Place.Count == 0) {
        Panels[2]->setToolTip(QString());
        return;
    }
    // A file gone from its folder since has no number.
    const QString Number = Place.Number > 0 ? QString::number(Place.Number) : QStringLiteral("-");
    Panels[2]->setText(QStringLiteral("%1/%2  %3").arg(Number).arg(Place.Count).arg(LoadedFileTitle()));
    Panels[2]->setToolTip(QStringLiteral("File %1 of %2. Next file: N, previous file: P").arg(Number).arg(Place.Count));
}

void TMainform::ShowPassed(const QString& Reason)
{
    QString Line = Reason;
    Line.replace(u'\n', u' ');
    StatusBar1->showMessage(QStringLiteral("Skipped: ") + Line, PassedShownMs);
}
