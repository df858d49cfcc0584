// The menu's own commands: Exit, the About box and the File information dialog, and the
// two dialogs themselves. Open file is loading's (Unit2Loading.cpp); the two check items
// need no handler: the model reads them at the end of play and FormClose stores them.
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

// Made at first use, as children of the main window, so that they stay on top of it and
// are destroyed with it (the pointers then read null).
QPointer<TAboutBox> TheAboutBox;
QPointer<TFileInfoForm> TheFileInfoForm;

} // namespace

TAboutBox* AboutBox()
{
    if (TheAboutBox == nullptr)
        TheAboutBox = new TAboutBox(Mainform);
    return TheAboutBox;
}

TFileInfoForm* FileInfoForm()
{
    if (TheFileInfoForm == nullptr)
        TheFileInfoForm = new TFileInfoForm(Mainform);
    return TheFileInfoForm;
}

void TMainform::Exit1Click(QObject* /*Sender*/)
{
    Playback->Stop();
    close();
}

void TMainform::QuitFromOutside()
{
    for (int Count = 0; Count < 8 && QApplication::activeModalWidget() != nullptr; ++Count)
        QApplication::activeModalWidget()->close();
    Exit1Click(Exit1);
}

void TMainform::Info1Click(QObject* /*Sender*/) { AboutBox()->exec(); }

namespace {

QString CodingName(TAudCodec Codec)
{
    switch (Codec) {
    case TAudCodec::WestwoodAdpcm:
        return QStringLiteral("Westwood ADPCM");
    case TAudCodec::Pcm:
        return QStringLiteral("PCM");
    case TAudCodec::ImaAdpcm:
        break;
    }
    return QStringLiteral("IMA ADPCM");
}

} // namespace

void TMainform::Information1Click(QObject* /*Sender*/)
{
    // Looking at the file counts as taking over: a command-line file no longer ends the
    // program when it has played.
    Playback->TakeOver();
    const AudHeader& Header = Playback->Header();
    TFileInfoForm* Form = FileInfoForm();
    Form->FrequencyText->setText(QString::number(Header.Frequency) + QStringLiteral(" Hz"));
    Form->OutputSizeText->setText(QString::number(Header.OutputSize) + QStringLiteral(" Bytes"));
    Form->DataSizeText->setText(QString::number(Header.DataSize) + QStringLiteral(" Bytes"));
    // What the file holds, as it plays.
    const TAudFormat& Holds = Playback->Format();
    const QString Channels = Holds.Channels == 2 ? QStringLiteral("Stereo") : QStringLiteral("Mono");
    Form->TypeText->setText(QStringLiteral("%1 bit, %2").arg(Holds.FileBits).arg(Channels));
    Form->CompressionText->setText(CodingName(Holds.Codec));
    Form->exec();
}
