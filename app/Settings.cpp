#include "app/Settings.h"

#include <QSettings>
#include <QVariant>

namespace {

QSettings OpenStore()
{
    return QSettings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Tarnwick"),
                     QStringLiteral("Sonorel"));
}

ERegistryException StoreError(const char* Format, const QString& Name)
{
    return ERegistryException(QString::fromUtf8(Format).arg(Name).toStdString());
}

// Read from the file, a value is text: an integer is one written in decimal digits with
// an optional sign. A value this process wrote may come back from QSettings' cache still
// as the integer it was.
bool ToInteger(const QVariant& Value, qlonglong& Number)
{
    bool Ok = false;
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        Number = Value.toLongLong(&Ok);
        return Ok;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        Number = Value.toString().toLongLong(&Ok, 10);
        return Ok;
    default:
        return false;
    }
}

} // namespace

bool ReadSetting(const QString& Name, bool Default)
{
    QSettings Store = OpenStore();
    if (!Store.contains(Name))
        return Default;
    qlonglong Number = 0;
    if (!ToInteger(Store.value(Name), Number))
        throw StoreError("Invalid data type for '%1'", Name);
    return Number == 1 ? true : Default;
}

void WriteSetting(const QString& Name, bool Option)
{
    QSettings Store = OpenStore();
    // An administrator shares the options by making the file writable for everybody,
    // while its directory stays root's: the file must then be rewritten in place, since
    // a new file cannot be renamed over it.
    Store.setAtomicSyncRequired(false);
    if (Store.isWritable()) {
        Store.setValue(Name, Option ? 1 : 0);
        Store.sync();
    }
    if (!Store.isWritable() || Store.status() != QSettings::NoError)
        throw StoreError("Failed to set data for '%1'", Name);
}
