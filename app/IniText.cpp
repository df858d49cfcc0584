#include "app/IniText.h"

#include <QList>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

struct TLine {
    QByteArray Text;      // without its line end
    QByteArray End;       // "\n", "\r\n", or nothing on a last line without one
    bool General = false; // in the general section (headers excluded)
    bool Header = false;
};

struct TIniLines {
    QByteArray Mark; // a leading byte-order mark, kept apart from the first line
    QList<TLine> Lines;
};

bool IsHeader(const QByteArray& Trimmed) { return Trimmed.startsWith('[') && Trimmed.endsWith(']'); }

// The lines with their own line ends, so that a line written back unchanged is written
// back byte for byte.
TIniLines SplitLines(const QByteArray& Text)
{
    TIniLines Result;
    qsizetype Start = 0;
    if (Text.startsWith(ByteOrderMark)) {
        Result.Mark = ByteOrderMark;
        Start = ByteOrderMark.size();
    }
    bool General = true; // keys before the first header belong to it
    while (Start < Text.size()) {
        const qsizetype NewLine = Text.indexOf('\n', Start);
        const qsizetype Stop = NewLine < 0 ? Text.size() : NewLine;
        TLine Line;
        Line.Text = Text.mid(Start, Stop - Start);
        if (NewLine >= 0) {
            Line.End = "\n";
            if (Line.Text.endsWith('\r')) {
                Line.Text.chop(1);
                Line.End.prepend('\r');
            }
        }
        const QByteArray Trimmed = Line.Text.trimmed();
        Line.Header = IsHeader(Trimmed);
        if (Line.Header)
            General = Trimmed == "[General]";
        Line.General = General && !Line.Header;
        Result.Lines.append(Line);
        Start = Stop + 1;
    }
    return Result;
}

// The line end the file uses (its first one), for the lines the store adds.
QByteArray LineEndOf(const QList<TLine>& Lines)
{
    for (const TLine& Line : Lines)
        if (!Line.End.isEmpty())
            return Line.End;
    return "\n";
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
    for (const TLine& Line : SplitLines(Text).Lines)
        if (Line.General && KeyOf(Line.Text) == Key)
            Value = CleanValue(Line.Text.mid(Line.Text.indexOf('=') + 1));
    return Value;
}

QByteArray WithIniValue(const QByteArray& Text, const QString& Name, const QByteArray& Value)
{
    const QByteArray Key = Name.toUtf8();
    const QByteArray NewLine = Key + '=' + Value;
    TIniLines Ini = SplitLines(Text);
    QList<TLine>& Lines = Ini.Lines;
    const QByteArray End = LineEndOf(Lines);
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
            // A last line without a line end needs one before a line can follow it.
            if (Lines[Insert - 1].End.isEmpty())
                Lines[Insert - 1].End = End;
            Lines.insert(Insert, {NewLine, End, true, false});
        } else {
            // A section of its own at the top, apart from what follows by a blank line.
            if (!Lines.isEmpty())
                Lines.prepend({QByteArray(), End, true, false});
            Lines.prepend({NewLine, End, true, false});
            Lines.prepend({"[General]", End, false, true});
        }
    }
    QByteArray Result = Ini.Mark;
    for (const TLine& Line : Lines)
        Result += Line.Text + Line.End;
    return Result;
}
