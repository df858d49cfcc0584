// The menu's own commands: Exit, the About box and the File information dialog. Open
// file is loading's (Unit2Loading.cpp); the two check items need no handler: the end of
// play reads them (Unit2Transport.cpp) and FormClose stores them.
#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QLabel>

void TMainform::Exit1Click(QObject* /*Sender*/)
{
    StopPlayback();
    close();
}

void TMainform::Info1Click(QObject* /*Sender*/) { AboutBox()->exec(); }

void TMainform::Information1Click(QObject* /*Sender*/)
{
    // Looking at the file counts as taking over: a command-line file no longer ends the
    // program when it has played.
    CloseWhenDone = false;
    TFileInfoForm* Form = FileInfoForm();
    Form->FrequencyText->setText(QString::number(Header.Frequency) + QStringLiteral(" Hz"));
    Form->OutputSizeText->setText(QString::number(Header.OutputSize) + QStringLiteral(" Bytes"));
    Form->DataSizeText->setText(QString::number(Header.DataSize) + QStringLiteral(" Bytes"));
    // What the header says the file holds, as it plays.
    const TAudFormat Holds = AudFormatOf(Header);
    const QString Channels = Holds.Channels == 2 ? QStringLiteral("Stereo") : QStringLiteral("Mono");
    Form->TypeText->setText(QStringLiteral("%1 bit, %2").arg(Holds.FileBits).arg(Channels));
    Form->CompressionText->setText(Holds.Codec == TAudCodec::WestwoodAdpcm ? QStringLiteral("Westwood ADPCM")
                                                                           : QStringLiteral("IMA ADPCM"));
    Form->exec();
}
