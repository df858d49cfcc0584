#pragma once

#include <QByteArrayList>

class TAboutBox;
class TFileInfoForm;
class TMainform;
class TPlayer;

// The program's one object of each kind. All of them belong to the window's thread.
extern TMainform* Mainform;
// The two dialogs are made at their first use, as children of Mainform (which must
// exist), so that the start-up builds no window that only a later click shows.
TAboutBox* AboutBox();
TFileInfoForm* FileInfoForm();
// Made by the main window when it is first shown, destroyed after the message loop; its
// whole life is in Unit2Player.cpp.
extern TPlayer* Player;
// Ends the program when playback finishes by itself: set for a file named on the
// command line, cleared as soon as the user takes over (see Unit2Transport.cpp).
extern bool CloseWhenDone;

// Start-up: the main window. Words are the command line's file name words, in the
// system's bytes (FileNameWords in CommandLine.h).
void CreateForms(const QByteArrayList& Words);

// After the message loop: the Player's end (TMainform::DestroyPlayer).
void AfterMessageLoop();

// Destroys the three windows (the program's end, and between test cases).
void DestroyForms();
