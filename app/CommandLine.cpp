/*
 * Turns the program's arguments into a request, an argument list for Qt and file names.
 * ParseCommandLine comes first; FileNameWords then gathers the words that are left, and
 * CommandLineFileNames or CommandLineFileName makes paths of them. Both look names up through
 * Existing, which asks the file system in a fixed order: the current folder, then the program's
 * folder, in each the plain name before the one with ".aud". No file is opened and nothing is
 * remembered between calls, so an answer holds only for the moment of its lookup.
 */
#include "app/CommandLine.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of this name exists and is something that could be opened as a sound file.
bool IsFile(const std::string& Path)
{
    struct stat Status { };
    // stat follows symbolic links, so a link counts as what it points to and a dangling one as
    // missing. Read permission is not tested: an unreadable file is found here and fails only when
    // it is opened.
    return ::stat(Path.c_str(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}

bool HasExtension(const std::string& Name)
{
    const std::size_t Point = Name.rfind('.');
    const std::size_t Slash = Name.rfind('/');
    // A point in a folder's name does not count: in "../tune" the last "." is at 1 and the last
    // "/" at 2, so the name has no extension.
    return Point != std::string::npos && (Slash == std::string::npos || Point > Slash);
}

bool HasFolder(const std::string& Name) { return Name.find('/') != std::string::npos; }

// The name as given when it exists, else with ".aud" when it has no extension and
// that exists; an empty result when neither does.
std::string FindIn(const std::string& Name)
{
    if (IsFile(Name))
        return Name;
    // A missing "tune.wav" is not tried as "tune.wav.aud".
    if (!HasExtension(Name) && IsFile(Name + ".aud"))
        return Name + ".aud";
    return {};
}

// The name in the program's folder, where a name without a "/" is looked for next; ""
// when the folder is not known.
std::string FindInProgramFolder(const std::string& Name, const std::string& ProgramDir)
{
    if (HasFolder(Name) || ProgramDir.empty())
        return {};
    return FindIn(ProgramDir + '/' + Name);
}

// The file Name names, in the current folder or, without a "/", in ProgramDir; "" when
// it names none.
std::string Existing(const std::string& Name, const std::string& ProgramDir)
{
    if (std::string Found = FindIn(Name); !Found.empty())
        return Found;
    return FindInProgramFolder(Name, ProgramDir);
}

std::string Joined(const TWords& Words)
{
    std::string Name;
    for (std::size_t Index = 0; Index < Words.size(); ++Index)
        Name += (Index == 0 ? "" : " ") + Words[Index];
    return Name;
}

} // namespace

TCommandLine ParseCommandLine(int Count, char** Arguments)
{
    TCommandLine Line;
    // The count must be exactly 2: in "sonorel -- --help" it is 3, so the request stays crRun and
    // the word goes to AfterOptions.
    if (Count == 2 && (std::strcmp(Arguments[1], "--help") == 0 || std::strcmp(Arguments[1], "-h") == 0))
        Line.Request = TCommandLine::crHelp;
    else if (Count == 2 && std::strcmp(Arguments[1], "--version") == 0)
        Line.Request = TCommandLine::crVersion;
    int Index = 1;
    if (Count > 0)
        Line.QtArguments.push_back(Arguments[0]);
    for (; Index < Count && std::strcmp(Arguments[Index], "--") != 0; ++Index)
        Line.QtArguments.push_back(Arguments[Index]);
    Line.QtArguments.push_back(nullptr);
    // Steps over the "--" itself. Without one, Index already equals Count and moves one past it,
    // so the loop does not run.
    for (++Index; Index < Count; ++Index)
        Line.AfterOptions.emplace_back(Arguments[Index]);
    return Line;
}

TWords FileNameWords(int QtCount, char** QtArguments, const TWords& AfterOptions)
{
    TWords Words;
    for (int Index = 1; Index < QtCount; ++Index)
        Words.emplace_back(QtArguments[Index]);
    Words.insert(Words.end(), AfterOptions.begin(), AfterOptions.end());
    return Words;
}
const char* UsageText()
{
    return "Usage: sonorel [QT-OPTIONS] [--] [FILE...]\n"
           "       sonorel -h | --help | --version\n"
           "\n"
           "Plays the Westwood AUD sound file FILE at once and exits when it has played to\n"
           "its end, unless you take over in the meantime. Without FILE the window opens\n"
           "empty.\n"
           "\n"
           "FILE may be given in several words; they are joined with single blanks. A name\n"
           "without \"/\" is looked for in the current folder, then in the folder of the\n"
           "program itself. The name is used as given when such a file exists; otherwise\n"
           "\".aud\" is appended when the name has no extension. Only when the joined name\n"
           "names no file and each word names one are they several files: they play one\n"
           "after the other, and the program exits after the last.\n"
           "\n"
           "  -h, --help  print this help and exit\n"
           "  --version   print the version and exit\n"
           "  --          end of the options: every word after it belongs to FILE\n"
           "\n"
           "Qt's own options (-style NAME, -platform NAME, ...) may come before \"--\".\n"
           "\n"
           "Keys in the window: Space play, pause or resume; S stop; Left, Right 5 seconds\n"
           "back or forward; Home to the start; End to the end; N, Media Next the next\n"
           "file; P, Media Previous the previous file (with a single file they walk the\n"
           "sound files of its folder in name order); Ctrl+O open files; Ctrl+I file\n"
           "information; Esc, Ctrl+Q close.\n";
}

const char* VersionText() { return "Sonorel 1.0\n"; }

std::string CommandLineFileName(const TWords& Words, const std::string& ProgramDir)
{
    const std::string Name = Joined(Words);
    if (std::string Found = Existing(Name, ProgramDir); !Found.empty())
        return Found;
    return HasExtension(Name) ? Name : Name + ".aud";
}

TWords CommandLineFileNames(const TWords& Words, const std::string& ProgramDir)
{
    // The joined name wins: with "a b.aud" present, the words a and b mean that one file, even if
    // a.aud and b.aud exist too.
    if (Words.size() > 1 && Existing(Joined(Words), ProgramDir).empty()) {
        TWords Files;
        for (const std::string& Word : Words) {
            std::string Found = Existing(Word, ProgramDir);
            // One word without a file leaves Files shorter than Words, and the partial list is
            // dropped for the joined name.
            if (Found.empty())
                break;
            Files.push_back(std::move(Found));
        }
        if (Files.size() == Words.size())
            return Files;
    }
    return {CommandLineFileName(Words, ProgramDir)};
}

std::string ProgramDirectory()
{
    // The link names the executable in the bytes the file system holds, whatever they
    // are.
    std::string Path(4096, '\0');
    const ssize_t Length = ::readlink("/proc/self/exe", Path.data(), Path.size());
    // readlink adds no terminating null and cuts a long path silently, so a result that fills all
    // 4096 bytes may be incomplete and counts as unknown.
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Path.size())
        return {};
    Path.resize(static_cast<std::size_t>(Length));
    return Path.substr(0, Path.rfind('/'));
}
