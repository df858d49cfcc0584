#pragma once

#include <string>
#include <vector>

// The command line, in two steps around the making of QApplication.
//
// Before it, ParseCommandLine finds what must work without a display (-h or --help,
// and --version, each as the only argument) and splits the arguments at the first "--":
// Qt sees only the arguments before it and takes its own options (-style, -platform,
// ...) from them, so that after "--" any word, even one that reads like an option,
// belongs to the file name.
//
// After it, the words Qt left and those after "--" make the file name
// (CommandLineFileName). Everything stays in the bytes the system passed: a name that
// is not valid UTF-8 must reach open() unchanged.
//
// Nothing here needs Qt: the program file reads its command line before any of Qt is
// loaded (app/main.cpp).

// Words and file names in the system's bytes.
using TWords = std::vector<std::string>;
struct TCommandLine {
    enum TRequest {
        crRun,     // start the window, with the file named (if any)
        crHelp,    // -h or --help: print UsageText and exit 0
        crVersion, // print VersionText and exit 0
    };
    TRequest Request = crRun;
    // For QApplication: the program's name and the arguments before "--", then a null
    // pointer, as argv is laid out. They point into the argv given to ParseCommandLine.
    std::vector<char*> QtArguments;
    // The arguments after the first "--".
    TWords AfterOptions;
};

TCommandLine ParseCommandLine(int Count, char** Arguments);

// The words of the file name: what Qt left of QtArguments (QtCount entries, the
// program's name first) followed by AfterOptions.
TWords FileNameWords(int QtCount, char** QtArguments, const TWords& AfterOptions);

const char* UsageText();
const char* VersionText();

// The file that the words name. They are joined with single blanks, so a name with
// blanks given without quotes comes back whole. Then the name is looked for:
//   - a name with a "/" (relative or not) as it is;
//   - a name without one in the current folder, then in ProgramDir, the program's own
//     folder.
// In each place the name as given is taken when it exists (and is not a folder);
// otherwise, when it has no extension (the text from the last "." after the last "/";
// a final "." counts as one), the name with ".aud" appended when that exists. When
// nothing is found the result is what the current folder would have held: the name,
// with ".aud" when it had no extension, so that the message names what was looked for.
// A name in the current folder comes back without a folder in front.
std::string CommandLineFileName(const TWords& Words, const std::string& ProgramDir);

// The files the words name, to be played in turn: the one file the joined words name
// when it exists (CommandLineFileName); otherwise, when there are several words and each
// word alone names a file (looked for in the same places, with the same ".aud"), those
// files in the words' order; otherwise the joined name alone, as CommandLineFileName
// gives it, so that the message names what was looked for.
TWords CommandLineFileNames(const TWords& Words, const std::string& ProgramDir);

// The folder of the running program, in the system's bytes; empty when the system does
// not say.
std::string ProgramDirectory();
