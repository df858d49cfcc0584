#pragma once

#include "app/SoundFirst.h"

#include <QByteArrayList>

class TAboutBox;
class TFileInfoForm;
class TMainform;

// What must be program-wide, and who owns what.
//
// The program has one main window, Mainform (Unit2.h), made and destroyed by the
// functions below; the two dialogs are its children. Everything else has one owner and is
// reached through it:
//   Mainform                the playback model, TMainform::Playback (Playback.h), its
//                           child; the session bus service (MprisService.h), its child,
//                           made at the first show and given the model only.
//   the playback model      the Player (made at the first show, or before the window
//                           for a sound started first; destroyed after the message
//                           loop), the open sound file, its header and format, the
//                           playback number, EndWhenDone, the Repeat and Rewind options
//                           in force, and the play list (PlayList.h): the files given
//                           together, or the open file's folder, and where the walk
//                           stands. The check items of the Options menu show the options.
//   the stored options      the options file (Settings.h), read at the first show (or
//                           before the window, for a sound started first) and written
//                           at the close.
// All of them belong to the window's thread.
extern TMainform* Mainform;
// The two dialogs are made at their first use, as children of Mainform (which must
// exist), so that the start-up builds no window that only a later click shows.
TAboutBox* AboutBox();
TFileInfoForm* FileInfoForm();

// Start-up: the main window. Words are the command line's file name words, in the
// system's bytes (FileNameWords in CommandLine.h). With SoundFirst, the file they name
// starts playing before the window is built (StartSound, SoundFirst.h), so that it is
// heard that much sooner; otherwise the window's first show starts it. The program
// itself starts the sound before it even loads the window (app/main.cpp) and passes it
// here as Started; when nothing was started, the first show does it all.
void CreateForms(const QByteArrayList& Words, bool SoundFirst = false);
void CreateForms(const QByteArrayList& Words, TStartedSound Started);

// After the message loop: the Player's end (TMainform::DestroyPlayer).
void AfterMessageLoop();

// Destroys the window and with it the dialogs and the model (the program's end, and
// between test cases).
void DestroyForms();
