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

// Whether the store holds Name as exactly the number Expected: as the text of that
// number (read from the file), or as that integer (written by this process).
bool Holds(const QSettings& Store, const QString& Name, int Expected)
{
    const QVariant Value = Store.value(Name);
    if (Value.typeId() == QMetaType::QString)
        return Value.toString() == QString::number(Expected);
    qlonglong Number = 0;
    return Value.typeId() != QMetaType::QByteArray && ToInteger(Value, Number) && Number == Expected;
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
    const QStringList Errors = WriteSettings({{Name, Option}});
    if (!Errors.isEmpty())
        throw ERegistryException(Errors.first().toStdString());
}

QStringList WriteSettings(std::initializer_list<TSettingValue> Options)
{
    QSettings Store = OpenStore();
    // An administrator shares the options by making the file writable for everybody,
    // while its directory stays root's: the file must then be rewritten in place, since
    // a new file cannot be renamed over it.
    Store.setAtomicSyncRequired(false);
    if (Store.isWritable()) {
        bool Stored = true;
        for (const TSettingValue& Value : Options)
            Stored = Stored && Holds(Store, Value.Name, Value.Option ? 1 : 0);
        if (Stored)
            return {};
        for (const TSettingValue& Value : Options)
            Store.setValue(Value.Name, Value.Option ? 1 : 0);
        Store.sync();
    }
    QStringList Errors;
    if (!Store.isWritable() || Store.status() != QSettings::NoError)
        for (const TSettingValue& Value : Options)
            Errors << QString::fromUtf8("Failed to set data for '%1'").arg(Value.Name);
    return Errors;
}
