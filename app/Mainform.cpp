// Start-up and shut-down of the main window: the stored options, the Player, the file
// named on the command line, and the two dialogs of the menu.
#include "app/CommandLine.h"
#include "app/MessageBox.h"
#include "app/ProgramObjects.h"
#include "app/Settings.h"
#include "app/Unit2.h"
#include "audio/Player.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QToolButton>

void TMainform::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShowSeen)
        return;
    FShowSeen = true;
    // FormShow may show message boxes and start playing: let the window appear first
    // and run it from the message loop.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(this); }, Qt::QueuedConnection);
}

void TMainform::closeEvent(QCloseEvent* Event)
{
    if (!FClosed)
        FormClose(this);
    FClosed = true;
    // Nothing the player reports from here on is shown any more; the player itself is
    // stopped after the message loop.
    ++FPlayback;
    QMainWindow::closeEvent(Event);
}

void TMainform::FormShow(QObject* /*Sender*/)
{
    // Runs once; never after the window has been closed, which a close before the first
    // show brings about.
    if (FFormShown || FClosed)
        return;
    FFormShown = true;

    Repeat1->setChecked(ReadOption(QStringLiteral("Repeat")));
    Rewind1->setChecked(ReadOption(QStringLiteral("Rewind")));
    Player = new TPlayer();

    if (FArguments.isEmpty())
        return;
    const QString Name = CommandLineFileName(FArguments, QCoreApplication::applicationDirPath());
    CloseWhenDone = true;
    LoadFile(Name);
    if (PlayBtn->isEnabled()) // the file was accepted
        PlayBtnClick(this);   // the window as sender keeps CloseWhenDone set
}

// A stored option that cannot be read is reported and taken as off, so the window
// still starts.
bool TMainform::ReadOption(const QString& Name)
{
    try {
        return ReadSetting(Name, false);
    } catch (const ERegistryException& Error) {
        ShowMessage(this, QString::fromStdString(Error.what()));
        return false;
    }
}

void TMainform::FormClose(QObject* /*Sender*/)
{
    // Before FormShow the check marks were never read from the store: writing them would
    // overwrite the user's options with two blanks.
    if (!FFormShown)
        return;
    // Both values are attempted even when the first fails; the user hears of a failure
    // once, and the window closes all the same.
    QStringList Errors;
    const std::pair<QString, bool> Options[]
        = {{QStringLiteral("Repeat"), Repeat1->isChecked()}, {QStringLiteral("Rewind"), Rewind1->isChecked()}};
    for (const auto& [Name, Option] : Options) {
        try {
            WriteSetting(Name, Option);
        } catch (const ERegistryException& Error) {
            Errors << QString::fromStdString(Error.what());
        }
    }
    if (!Errors.isEmpty())
        ShowMessage(this, Errors.join(u'\n'));
}

void TMainform::Exit1Click(QObject* /*Sender*/)
{
    StopPlayback();
    close();
}

void TMainform::Info1Click(QObject* /*Sender*/)
{
    if (AboutBox != nullptr)
        AboutBox->exec();
}

void TMainform::Information1Click(QObject* /*Sender*/)
{
    // Looking at the file counts as taking over: a command-line file no longer ends the
    // program when it has played.
    CloseWhenDone = false;
    if (FileInfoForm == nullptr)
        return;
    FileInfoForm->FrequencyText->setText(QString::number(Header.Frequency) + QStringLiteral(" Hz"));
    FileInfoForm->OutputSizeText->setText(QString::number(Header.OutputSize) + QStringLiteral(" Bytes"));
    FileInfoForm->DataSizeText->setText(QString::number(Header.DataSize) + QStringLiteral(" Bytes"));
    // What the header says the file holds, as it plays.
    const TAudFormat Holds = AudFormatOf(Header);
    const QString Channels = Holds.Channels == 2 ? QStringLiteral("Stereo") : QStringLiteral("Mono");
    FileInfoForm->TypeText->setText(QStringLiteral("%1 bit, %2").arg(Holds.FileBits).arg(Channels));
    FileInfoForm->CompressionText->setText(Holds.Codec == TAudCodec::WestwoodAdpcm ? QStringLiteral("Westwood ADPCM")
                                                                                   : QStringLiteral("IMA ADPCM"));
    FileInfoForm->exec();
}
