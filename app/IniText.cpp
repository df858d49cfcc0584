#include "app/IniText.h"

#include <vector>

namespace {

constexpr std::string_view ByteOrderMark("\xEF\xBB\xBF");
constexpr std::string_view Blanks(" \t\n\v\f\r");

struct TLine {
    std::string Text;     // without its line end
    std::string End;      // "\n", "\r\n", or nothing on a last line without one
    bool General = false; // in the general section (headers excluded)
    bool Header = false;
};

struct TIniLines {
    std::string Mark; // a leading byte-order mark, kept apart from the first line
    std::vector<TLine> Lines;
};

std::string_view Trimmed(std::string_view Text)
{
    const std::size_t First = Text.find_first_not_of(Blanks);
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(Blanks) - First + 1);
}

bool IsHeader(std::string_view Trimmed) { return Trimmed.starts_with('[') && Trimmed.ends_with(']'); }

// The lines with their own line ends, so that a line written back unchanged is written
// back byte for byte.
TIniLines SplitLines(std::string_view Text)
{
    TIniLines Result;
    if (Text.starts_with(ByteOrderMark)) {
        Result.Mark = ByteOrderMark;
        Text.remove_prefix(ByteOrderMark.size());
    }
    bool General = true; // keys before the first header belong to it
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t NewLine = Text.find('\n', Start);
        const std::size_t Stop = NewLine == std::string_view::npos ? Text.size() : NewLine;
        TLine Line;
        Line.Text = Text.substr(Start, Stop - Start);
        if (NewLine != std::string_view::npos) {
            const bool CarriageReturn = Line.Text.ends_with('\r');
            if (CarriageReturn)
                Line.Text.pop_back();
            Line.End = CarriageReturn ? "\r\n" : "\n";
        }
        const std::string_view Bare = Trimmed(Line.Text);
        Line.Header = IsHeader(Bare);
        if (Line.Header)
            General = Bare == "[General]";
        Line.General = General && !Line.Header;
        Result.Lines.push_back(std::move(Line));
        Start = Stop + 1;
    }
    return Result;
}

// The line end the file uses (its first one), for the lines the store adds.
std::string LineEndOf(const std::vector<TLine>& Lines)
{
    for (const TLine& Line : Lines)
        if (!Line.End.empty())
            return Line.End;
    return "\n";
}

// The key of a "key=value" line; nothing for comments and lines without "=".
std::optional<std::string_view> KeyOf(std::string_view Line)
{
    const std::string_view Bare = Trimmed(Line);
    if (Bare.starts_with(';') || Bare.starts_with('#'))
        return std::nullopt;
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos)
        return std::nullopt;
    return Trimmed(Line.substr(0, Equals));
}

std::string CleanValue(std::string_view Value)
{
    Value = Trimmed(Value);
    if (Value.size() >= 2 && Value.starts_with('"') && Value.ends_with('"'))
        return std::string(Value.substr(1, Value.size() - 2));
    const std::size_t Comment = Value.find(';');
    return std::string(Comment == std::string_view::npos ? Value : Trimmed(Value.substr(0, Comment)));
}

} // namespace

std::optional<std::string> IniValue(std::string_view Text, std::string_view Name)
{
    std::optional<std::string> Value;
    for (const TLine& Line : SplitLines(Text).Lines)
        if (Line.General && KeyOf(Line.Text) == Name)
            Value = CleanValue(std::string_view(Line.Text).substr(Line.Text.find('=') + 1));
    return Value;
}

std::string WithIniValue(std::string_view Text, std::string_view Name, std::string_view Value)
{
    const std::string NewLine = std::string(Name) + '=' + std::string(Value);
    TIniLines Ini = SplitLines(Text);
    std::vector<TLine>& Lines = Ini.Lines;
    const std::string End = LineEndOf(Lines);
    bool Replaced = false;
    for (TLine& Line : Lines) {
        if (Line.General && KeyOf(Line.Text) == Name) {
            Line.Text = NewLine;
            Replaced = true;
        }
    }
    if (!Replaced) {
        // After the last non-blank line of the first "[General]" section.
        std::size_t Insert = 0; // 0: no such section (it cannot start before line 1)
        for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
            if (Insert > 0 && Lines[Index].Header)
                break;
            if (Lines[Index].Header && Trimmed(Lines[Index].Text) == "[General]")
                Insert = Index + 1;
            else if (Insert == Index && Insert > 0 && Lines[Index].General && !Trimmed(Lines[Index].Text).empty())
                Insert = Index + 1;
        }
        if (Insert > 0) {
            // A last line without a line end needs one before a line can follow it.
            if (Lines[Insert - 1].End.empty())
                Lines[Insert - 1].End = End;
            Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(Insert), {NewLine, End, true, false});
        } else {
            // A section of its own at the top, apart from what follows by a blank line.
            std::vector<TLine> Top{{"[General]", End, false, true}, {NewLine, End, true, false}};
            if (!Lines.empty())
                Top.push_back({std::string(), End, true, false});
            Lines.insert(Lines.begin(), Top.begin(), Top.end());
        }
    }
    std::string Result = Ini.Mark;
    for (const TLine& Line : Lines)
        Result += Line.Text + Line.End;
    return Result;
}
