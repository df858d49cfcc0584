#include "app/IniText.h"

#include <QList>

namespace {

struct TLine {
    QByteArray Text;      // without its line end
    bool General = false; // in the general section (headers excluded)
    bool Header = false;
};

bool IsHeader(const QByteArray& Trimmed) { return Trimmed.startsWith('[') && Trimmed.endsWith(']'); }

QList<TLine> SplitLines(const QByteArray& Text)
{
    QList<TLine> Lines;
    if (Text.isEmpty())
        return Lines;
    bool General = true; // keys before the first header belong to it
    const QList<QByteArray> Parts = Text.split('\n');
    // A final line end leaves an empty last part that is no line.
    const qsizetype Count = Text.endsWith('\n') ? Parts.size() - 1 : Parts.size();
    for (qsizetype Index = 0; Index < Count; ++Index) {
        QByteArray Line = Parts[Index];
        if (Line.endsWith('\r'))
            Line.chop(1);
        const QByteArray Trimmed = Line.trimmed();
        const bool Header = IsHeader(Trimmed);
        if (Header)
            General = Trimmed == "[General]";
        Lines.append({Line, General && !Header, Header});
    }
    return Lines;
}

// The key of a "key=value" line; nothing for comments and lines without "=".
std::optional<QByteArray> KeyOf(const QByteArray& Line)
{
    const QByteArray Trimmed = Line.trimmed();
    if (Trimmed.startsWith(';') || Trimmed.startsWith('#'))
        return std::nullopt;
    const qsizetype Equals = Line.indexOf('=');
    if (Equals < 0)
        return std::nullopt;
    return Line.left(Equals).trimmed();
}

QByteArray CleanValue(QByteArray Value)
{
    Value = Value.trimmed();
    if (Value.size() >= 2 && Value.startsWith('"') && Value.endsWith('"'))
        return Value.mid(1, Value.size() - 2);
    const qsizetype Comment = Value.indexOf(';');
    return Comment < 0 ? Value : Value.left(Comment).trimmed();
}

} // namespace

std::optional<QByteArray> IniValue(const QByteArray& Text, const QString& Name)
{
    const QByteArray Key = Name.toUtf8();
    std::optional<QByteArray> Value;
    for (const TLine& Line : SplitLines(Text))
        if (Line.General && KeyOf(Line.Text) == Key)
            Value = CleanValue(Line.Text.mid(Line.Text.indexOf('=') + 1));
    return Value;
}

QByteArray WithIniValue(const QByteArray& Text, const QString& Name, const QByteArray& Value)
{
    const QByteArray Key = Name.toUtf8();
    const QByteArray NewLine = Key + '=' + Value;
    QList<TLine> Lines = SplitLines(Text);
    bool Replaced = false;
    for (TLine& Line : Lines) {
        if (Line.General && KeyOf(Line.Text) == Key) {
            Line.Text = NewLine;
            Replaced = true;
        }
    }
    if (!Replaced) {
        // After the last non-blank line of the first "[General]" section.
        qsizetype Insert = -1;
        for (qsizetype Index = 0; Index < Lines.size(); ++Index) {
            if (Insert >= 0 && Lines[Index].Header)
                break;
            if (Lines[Index].Header && Lines[Index].Text.trimmed() == "[General]")
                Insert = Index + 1;
            else if (Insert == Index && Lines[Index].General && !Lines[Index].Text.trimmed().isEmpty())
                Insert = Index + 1;
        }
        if (Insert >= 0) {
            Lines.insert(Insert, {NewLine, true, false});
        } else {
            // A section of its own at the top, apart from what follows by a blank line.
            if (!Lines.isEmpty())
                Lines.prepend({QByteArray(), true, false});
            Lines.prepend({NewLine, true, false});
            Lines.prepend({"[General]", false, true});
        }
    }
    QByteArray Result;
    for (const TLine& Line : Lines)
        Result += Line.Text + '\n';
    return Result;
}
