/*
 * Gets a sound going without a window and hands it over as a TStartedSound. StartSound reads the
 * options, makes a model, loads the named files and plays them; AdoptSound lets a new model take
 * over a sound begun elsewhere. The two converters carry words between the Qt and standard lists.
 */
#include "app/SoundFirst.h"

#include "app/CommandLine.h"
#include "app/EarlySound.h"
#include "app/Playback.h"
#include "app/Settings.h"

#include <QObject>

TStartedSound StartSound(const QByteArrayList& Words)
{
    TStartedSound Started;
    if (Words.isEmpty())
        return Started;
    bool Repeat = false;
    bool Rewind = false;
    try {
        Repeat = ReadSetting(QStringLiteral("Repeat"), false);
        Rewind = ReadSetting(QStringLiteral("Rewind"), false);
    } catch (const ERegistryException&) {
        // No model exists yet, so the caller gets a result with nothing started.
        return Started;
    }
    auto* Sound = new TPlayback;
    {
        // What the start says, kept for the window; the connections go with Keeper.
        QObject Keeper;
        // The handlers hold Started by reference, so they must be gone before it is returned.
        QObject::connect(
            Sound, &TPlayback::ErrorOccurred, &Keeper, [&Started](const QString& Text) { Started.Messages << Text; });
        QObject::connect(Sound, &TPlayback::FilePassed, &Keeper,
                         [&Started](const QString& Reason) { Started.Passed = Reason; });
        Sound->SetRepeat(Repeat);
        Sound->SetRewind(Rewind);
        Sound->CreatePlayer();
        // Several words name one file, or several played in turn (CommandLineFileNames).
        const QByteArrayList Names = ByteArraysOf(CommandLineFileNames(StringsOf(Words), ProgramDirectory()));
        Sound->SetEndWhenDone(true);
        if (Names.size() > 1 ? Sound->LoadList(Names) : Sound->Load(Names.first()))
            Sound->Play();
    }
    // Set even when nothing could be loaded, so the model arrives along with the messages.
    Started.Playback = Sound;
    return Started;
}

TStartedSound AdoptSound(TEarlySound& Sound)
{
    TStartedSound Started;
    Started.Playback = new TPlayback;
    Started.Playback->Adopt(Sound);
    Started.Playback->SetEndWhenDone(true);
    return Started;
}

// The bytes are copied as they are, without decoding, so a file name that is not valid UTF-8
// survives.
QByteArrayList ByteArraysOf(const std::vector<std::string>& Words)
{
    QByteArrayList Result;
    for (const std::string& Word : Words)
        Result << QByteArray::fromStdString(Word);
    return Result;
}

std::vector<std::string> StringsOf(const QByteArrayList& Words)
{
    std::vector<std::string> Result;
    for (const QByteArray& Word : Words)
        Result.push_back(Word.toStdString());
    return Result;
}
