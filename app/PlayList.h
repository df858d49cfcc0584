#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QCollator>

#include <ctime>

// What comes before and after the file that plays. Either a list of files given together
// (the command line, a drop, a multiple choice in the open dialog), played in turn, or a
// single file, from which next and previous walk the other sound files of its folder
// (names ending in ".aud", in any case) in the order a file manager shows them: natural
// and locale-aware, "wave2" before "wave10". Paths are in the system's bytes throughout.
//
// The list knows nothing of loading: the playback model (Playback.h) steps it and loads
// what it names, stepping on past a file that does not load.
//
// A folder is listed only when a step or a question about its neighbours needs it, and
// the listing is kept until the folder changes: a file removed or added is seen at the
// next step, and a step from a file that is gone goes on from where its name sorted.
class TPlayList {
public:
    TPlayList();

    // A single file: nothing is walked yet.
    void SetSingle(const QByteArray& Path);
    // Files given together: the cursor stands before the first, so that Step(+1) gives
    // the first.
    void SetFiles(const QByteArrayList& Paths);

    // Several files were given together.
    bool IsList() const { return FFiles.size() > 1; }
    // The end of a file moves on: several files, or a folder walk that has taken a step.
    bool Walking() const { return IsList() || FWalked; }

    // The file at the cursor ("" before the first of a list, or with nothing set).
    QByteArray Current() const;
    // The file one step away (+1 next, -1 previous), "" when there is none.
    QByteArray Neighbour(int Direction) const;
    // Moves the cursor to Neighbour(Direction) and returns it; with none, the cursor
    // stays and the result is "".
    QByteArray Step(int Direction);

    // Where the cursor stands, to put it back after a walk that found nothing to play.
    struct TCursor {
        QByteArray Path;
        qsizetype Index = -1;
        bool Walked = false;
    };
    TCursor Cursor() const { return {FPath, FIndex, FWalked}; }
    void SetCursor(const TCursor& Cursor);

    // The file's place for the user: its number from 1 and the count, or {0, 0} while
    // nothing is walked. In a folder the number is 0 when the file is not (any more)
    // among the folder's sound files.
    struct TPlace {
        qsizetype Number = 0;
        qsizetype Count = 0;
    };
    TPlace Place() const;

private:
    // The folder's sound files, sorted; read again when the folder has changed.
    const QByteArrayList& Listing() const;
    // The index of the first entry of the listing that does not sort before Name.
    qsizetype LowerBound(const QByteArrayList& Names, const QByteArray& Name) const;
    bool Before(const QByteArray& Left, const QByteArray& Right) const;

    QByteArrayList FFiles; // the list given together, or none
    qsizetype FIndex = -1; // its cursor
    QByteArray FPath;      // a single file: the cursor, by name
    bool FWalked = false;

    QCollator FCollator;
    mutable QByteArray FListedFolder;
    mutable QByteArrayList FListing; // file names without the folder, sorted
    mutable timespec FListedChange{};
    mutable bool FListingSure = false; // the folder's time can tell a later change
};

// The file names of Folder that end in ".aud" in any case, of regular files (or links to
// them), not hidden, in no particular order.
QByteArrayList SoundFilesOf(const QByteArray& Folder);
