// A file dropped on the window from a file manager: it is loaded as the open dialog loads
// a file, and plays. Several local files dropped together play one after the other
// (Unit2List.cpp); a drag that carries no local file (a web address, text) is refused,
// so the cursor shows it cannot be dropped.
// A drop while a file plays stops it and plays the new one, as choosing a file in the
// open dialog stops the old one.
#include "app/FileUrl.h"
#include "app/Unit2.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace {

bool IsFolder(const QByteArray& Path)
{
    struct stat Status { };
    return ::stat(Path.constData(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

// The local files (not folders) the drag carries, in the system's bytes, in its order.
QByteArrayList DraggedFiles(const QMimeData* Data)
{
    QByteArrayList Paths;
    if (Data == nullptr || !Data->hasUrls())
        return Paths;
    const QList<QUrl> Urls = Data->urls();
    for (const QUrl& Url : Urls) {
        const QByteArray Path = LocalFileOfUrl(Url);
        if (!Path.isEmpty() && !IsFolder(Path))
            Paths << Path;
    }
    return Paths;
}

} // namespace

void TMainform::dragEnterEvent(QDragEnterEvent* Event)
{
    if (DraggedFiles(Event->mimeData()).isEmpty())
        Event->ignore();
    else
        Event->acceptProposedAction();
}

void TMainform::dropEvent(QDropEvent* Event)
{
    const QByteArrayList Paths = DraggedFiles(Event->mimeData());
    if (Paths.isEmpty()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    // The file manager waits until the drop returns: a message box about the file must
    // not keep it waiting, so the load runs from the message loop.
    QMetaObject::invokeMethod(
        this,
        [this, Paths] {
            if (Paths.size() == 1)
                LoadAndPlayFile(Paths.first());
            else
                LoadAndPlayFiles(Paths);
        },
        Qt::QueuedConnection);
}

void TMainform::LoadAndPlayFile(const QByteArray& Path)
{
    // Before the first show there is no player; after the close nothing plays any more.
    if (!FFormShown || FClosed)
        return;
    FLastFileName = QFile::decodeName(Path); // the open dialog starts from it next time
    // Bringing a file is taking over, as choosing one in the open dialog is.
    Playback->LoadAndPlay(Path);
}
