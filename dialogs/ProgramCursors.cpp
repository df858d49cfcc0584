#include "dialogs/ProgramCursors.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace {

// Cursors hold pixmaps, which must be released while the application still exists, so
// the table belongs to the application object and goes with it.
class TCursorTable : public QObject {
public:
    using QObject::QObject;
    QHash<int, QCursor> Cursors;
};

TCursorTable* Table(bool Create)
{
    static QPointer<TCursorTable> Instance;
    if (!Instance && Create && QCoreApplication::instance())
        Instance = new TCursorTable(QCoreApplication::instance());
    return Instance.data();
}

} // namespace

void SetProgramCursor(int Slot, const QCursor& Cursor)
{
    if (TCursorTable* Cursors = Table(true))
        Cursors->Cursors.insert(Slot, Cursor);
}

QCursor ProgramCursor(int Slot)
{
    const TCursorTable* Cursors = Table(false);
    return Cursors ? Cursors->Cursors.value(Slot, QCursor(Qt::ArrowCursor)) : QCursor(Qt::ArrowCursor);
}

bool HasProgramCursor(int Slot)
{
    const TCursorTable* Cursors = Table(false);
    return Cursors && Cursors->Cursors.contains(Slot);
}
