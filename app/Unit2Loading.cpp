// Loading a sound file: from the open dialog (menu or Eject button) or from the command
// line. The outcome shows in the window, and a file that is not taken is explained in a
// message box; LoadFile also returns it, so that FormShow plays a command-line file
// only once it has been accepted.
#include "app/MessageBox.h"
#include "app/ProgramObjects.h"
#include "app/TimeText.h"
#include "app/Unit2.h"
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "audio/Player.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cerrno>

void TMainform::Openfile1Click(QObject* /*Sender*/)
{
    // Choosing another file is taking over, even when the dialog is then cancelled.
    CloseWhenDone = false;
    // Made at first use: the dialog starts a thread that watches the file system.
    if (OpenDialog1 == nullptr) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Open AUD file..."));
        OpenDialog1->setNameFilters({QStringLiteral("AUD files (*.aud)"), QStringLiteral("All files (*)")});
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog1->setOption(QFileDialog::ReadOnly); // a player never renames or deletes
    }
    if (!FLastFileName.isEmpty())
        OpenDialog1->selectFile(FLastFileName);
    const int Answer = OpenDialog1->exec();
    // The name field's completion list is a popup window of its own, and a name taken with
    // Return while it shows leaves it open when the dialog closes. Open, it would hold the
    // keyboard and the mouse and swallow the next key or click meant for the window.
    for (QWidget* Popup = QApplication::activePopupWidget(); Popup != nullptr && Popup->close();
         Popup = QApplication::activePopupWidget()) {
    }
    if (Answer != QDialog::Accepted)
        return;
    const QStringList Chosen = OpenDialog1->selectedFiles();
    if (Chosen.isEmpty())
        return;
    FLastFileName = Chosen.first();
    LoadFile(FLastFileName);
}

void TMainform::EjectBtnClick(QObject* Sender) { Openfile1Click(Sender); }

bool TMainform::LoadFile(const QString& Path) { return LoadNativeFile(QFile::encodeName(Path)); }

bool TMainform::LoadNativeFile(const QByteArray& Path)
{
    // Release the current file. The player is stopped before the file is closed, so no
    // fill reads a file that is going away.
    PlayBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    if (Player != nullptr)
        Player->Pause();
    StopPlayback();
    AudFile.Close();
    Q_EMIT PlaybackStateChanged();

    // Shown, never decoded for opening: the bytes themselves name the file.
    const QString ShownName = QFile::decodeName(Path);
    if (!AudFile.Open(Path.toStdString())) {
        const int Reason = errno;
        ShowMessage(this, QString::fromStdString(SoundFileErrorText("open", ShownName.toStdString(), Reason)));
        return false;
    }
    // The header is read aside and kept only when accepted, so that the File information
    // dialog goes on showing the file the status bar names.
    AudHeader Candidate;
    try {
        if (!ReadAudHeader(AudFile, Candidate)) {
            ShowMessage(this, QStringLiteral("The file \"%1\" is too short to be an AUD file.").arg(ShownName));
            return false;
        }
    } catch (const EInOutError& Error) {
        ShowMessage(this, QString::fromStdString(Error.what()));
        return false;
    }
    if (!IsAudHeaderAccepted(Candidate)) {
        ShowMessage(this, QStringLiteral("Unknown AUD format!"));
        return false;
    }
    Header = Candidate;
    // The player is stopped: the fill takes the new format at its next restart.
    Format = AudFormatOf(Header);
    AudFillSetFormat(Format);
    FFileName = ShownName;

    TrackBar1->setValue(0);
    // A size of 2 GiB or more reads as negative and leaves nothing to show.
    const int Maximum = std::max(0, Header.OutputSize);
    TrackBar1->setMaximum(Maximum);
    TrackBar1->setTickInterval(std::max(1, Maximum)); // ticks at both ends only
    Information1->setEnabled(true);
    Panels[0]->setText(QStringLiteral("00:00,00"));
    Panels[1]->setText(TimeText(Header.OutputSize, Format.FileByteRate()));
    Panels[2]->setText(LoadedFileTitle());
    PlayBtn->setEnabled(true);
    SetPlayBtnGlyph(glPlay);
    StopBtn->setEnabled(false);
    return true;
}
