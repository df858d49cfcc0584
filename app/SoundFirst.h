#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class TPlayback;
struct TEarlySound;

// A file named on the command line is what the user waits for at the start, and the
// window is not: the program file starts the file's sound before it loads any of Qt
// (EarlySound.h, app/main.cpp), or failing that the model starts it before the window is
// built, and the window takes the model over once it is built
// (TMainform(TStartedSound)).
//
// The started sound: the model that plays it, with the options read and the Player made,
// and what the start had to say, held until the window shows.
struct TStartedSound {
    TPlayback* Playback = nullptr; // without a parent until the window takes it over
    QStringList Messages;          // for message boxes over the window
    QString Passed;                // the last file passed on the way, for the status bar
};

// Starts the file the words name (FileNameWords in CommandLine.h), once the stored
// options are read, as the window's first show would. Nothing shows: an error is held for
// a box over the window, and the window reads the file, the state and the options from the
// model once it is built. Nothing is started (Playback null) without words or when an
// option cannot be read; the first show then does it all, so that its box comes before
// any sound.
//
// Needs Qt Core only: what the sound's threads post to the model waits in the thread's
// queue until the message loop runs.
TStartedSound StartSound(const QByteArrayList& Words);

// The model over the sound the program file started (TPlayback::Adopt), as StartSound
// would have made it.
TStartedSound AdoptSound(TEarlySound& Sound);

// Words and file names in the system's bytes, between the plain command line
// (CommandLine.h) and Qt's byte arrays.
QByteArrayList ByteArraysOf(const std::vector<std::string>& Words);
std::vector<std::string> StringsOf(const QByteArrayList& Words);
