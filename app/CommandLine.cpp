#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of this name exists and is something that could be opened as a sound file.
bool IsFile(const QByteArray& Path)
{
    struct stat Status { };
    return ::stat(Path.constData(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}

bool HasExtension(const QByteArray& Name) { return Name.lastIndexOf('.') > Name.lastIndexOf('/'); }

// The name as given when it exists, else with ".aud" when it has no extension and
// that exists; an empty result when neither does.
QByteArray FindIn(const QByteArray& Name)
{
    if (IsFile(Name))
        return Name;
    if (!HasExtension(Name) && IsFile(Name + ".aud"))
        return Name + ".aud";
    return {};
}

// The file Name names, in the current folder or, without a "/", in ProgramDir; "" when
// it names none.
QByteArray Existing(const QByteArray& Name, const QByteArray& ProgramDir)
{
    if (const QByteArray Found = FindIn(Name); !Found.isEmpty())
        return Found;
    if (!Name.contains('/'))
        return FindIn(ProgramDir + '/' + Name);
    return {};
}

} // namespace

TCommandLine ParseCommandLine(int Count, char** Arguments)
{
    TCommandLine Line;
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
    for (++Index; Index < Count; ++Index)
        Line.AfterOptions << QByteArray(Arguments[Index]);
    return Line;
}

QByteArrayList FileNameWords(int QtCount, char** QtArguments, const QByteArrayList& AfterOptions)
{
    QByteArrayList Words;
    for (int Index = 1; Index < QtCount; ++Index)
        Words << QByteArray(QtArguments[Index]);
    return Words + AfterOptions;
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

QByteArray CommandLineFileName(const QByteArrayList& Words, const QByteArray& ProgramDir)
{
    const QByteArray Name = Words.join(' ');
    if (const QByteArray Found = FindIn(Name); !Found.isEmpty())
        return Found;
    if (!Name.contains('/')) {
        if (const QByteArray Found = FindIn(ProgramDir + '/' + Name); !Found.isEmpty())
            return Found;
    }
    return HasExtension(Name) ? Name : Name + ".aud";
}

QByteArrayList CommandLineFileNames(const QByteArrayList& Words, const QByteArray& ProgramDir)
{
    if (Words.size() > 1 && Existing(Words.join(' '), ProgramDir).isEmpty()) {
        QByteArrayList Files;
        for (const QByteArray& Word : Words) {
            const QByteArray Found = Existing(Word, ProgramDir);
            if (Found.isEmpty())
                break;
            Files << Found;
        }
        if (Files.size() == Words.size())
            return Files;
    }
    return {CommandLineFileName(Words, ProgramDir)};
}

QByteArray ProgramDirectory()
{
    // The link names the executable in the bytes the file system holds, whatever they
    // are; QCoreApplication's path is a decoded copy.
    QByteArray Path(4096, '\0');
    const ssize_t Length = ::readlink("/proc/self/exe", Path.data(), Path.size());
    if (Length <= 0 || Length >= Path.size())
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    Path.truncate(Length);
    return Path.left(Path.lastIndexOf('/'));
}
