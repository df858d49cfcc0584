/*
 * Finds an option by trying the user's INI file and then the machine-wide one, and interprets its
 * text as an integer or a switch. ReadOptionSwitch builds on ReadOptionValue, which takes its
 * paths from the two file functions and its number from DecimalInteger. Nothing is cached: each
 * call reads the environment and the files anew.
 */
#include "app/OptionFiles.h"

#include "app/IniText.h"
#include "app/RegularRead.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::string_view FileInFolder = "/Tarnwick/Sonorel.ini";
constexpr std::string_view Blanks(" \t\n\v\f\r");

std::string Environment(const char* Name)
{
    // An unset variable and an empty one look the same to callers, so both lead to the fallback
    // folders.
    const char* Value = std::getenv(Name);
    return Value != nullptr ? Value : "";
}

// Decimal digits with an optional sign, blanks around them allowed; nothing on overflow.
std::optional<long long> DecimalInteger(std::string_view Text)
{
    const std::size_t First = Text.find_first_not_of(Blanks);
    if (First == std::string_view::npos)
        return std::nullopt;
    Text = Text.substr(First, Text.find_last_not_of(Blanks) - First + 1);
    // A "+" is allowed where a "-" is, once; the conversion below takes the "-" itself.
    const bool Plus = Text.starts_with('+');
    if (Plus)
        Text.remove_prefix(1);
    // " +12 " gives 12, while "+" and "+-5" are refused.
    if (Text.empty() || (Plus && Text.front() == '-'))
        return std::nullopt;
    long long Number = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number, 10);
    // Leftover characters fail the second test, so "12x" is no integer rather than 12.
    if (Error != std::errc() || End != Text.data() + Text.size())
        return std::nullopt;
    return Number;
}

} // namespace

std::string UserOptionsFile()
{
    std::string Folder = Environment("XDG_CONFIG_HOME");
    if (Folder.empty()) {
        const std::string Home = Environment("HOME");
        Folder = (Home.empty() ? std::string("/") : Home) + "/.config";
    }
    return Folder + std::string(FileInFolder);
}

std::string MachineOptionsFile()
{
    const std::string Folders = Environment("XDG_CONFIG_DIRS");
    // "/a:/b" gives "/a"; without a colon the whole text is taken, and ":/b" falls back to
    // /etc/xdg.
    const std::string First = Folders.substr(0, Folders.find(':'));
    return (First.empty() ? std::string("/etc/xdg") : First) + std::string(FileInFolder);
}

TOptionValue ReadOptionValue(std::string_view Name)
{
    // The first file holding the name decides, even when its text is not an integer; the
    // machine-wide value does not then step in.
    for (const std::string& Path : {UserOptionsFile(), MachineOptionsFile()}) {
        const TRegularBytes File = ReadRegularBytes(Path);
        if (File.State != TRegularBytes::Read)
            continue;
        std::optional<std::string> Text = IniValue(File.Bytes, Name);
        if (!Text)
            continue;
        TOptionValue Value;
        Value.Path = Path;
        Value.Text = std::move(*Text);
        const std::optional<long long> Number = DecimalInteger(Value.Text);
        Value.State = Number ? TOptionValue::Integer : TOptionValue::NotInteger;
        Value.Number = Number.value_or(0);
        return Value;
    }
    return {};
}

TOptionSwitch ReadOptionSwitch(std::string_view Name, bool Default)
{
    const TOptionValue Value = ReadOptionValue(Name);
    // Tested before Default is applied, so a malformed value is not hidden by it.
    if (Value.State == TOptionValue::NotInteger)
        return TOptionSwitch::Unreadable;
    const bool On = (Value.State == TOptionValue::Integer && Value.Number == 1) || Default;
    return On ? TOptionSwitch::On : TOptionSwitch::Off;
}
