// Loading a sound file: from the open dialog (menu or Eject button) or from the command
// line. The outcome shows in the window, and a file that is not taken is explained in a
// message box; LoadFile also returns it, so that FormShow plays a command-line file
// only once it has been accepted.
#include "app/TimeText.h"
#include "app/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>

#include <algorithm>

void TMainform::Openfile1Click(QObject* /*Sender*/)
{
    // Choosing another file is taking over, even when the dialog is then cancelled.
    Playback->TakeOver();
    // Made at first use: the dialog starts a thread that watches the file system.
    if (OpenDialog1 == nullptr) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Open AUD file..."));
        OpenDialog1->setNameFilters({QStringLiteral("AUD files (*.aud)"), QStringLiteral("All files (*)")});
        // Several files chosen together play one after the other.
        OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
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
    if (Chosen.size() == 1) {
        LoadFile(FLastFileName);
        return;
    }
    QByteArrayList Paths;
    for (const QString& Path : Chosen)
        Paths << QFile::encodeName(Path);
    Playback->LoadList(Paths);
}

void TMainform::EjectBtnClick(QObject* Sender) { Openfile1Click(Sender); }

bool TMainform::LoadFile(const QString& Path) { return LoadNativeFile(QFile::encodeName(Path)); }

// The model releases the current file, loads the new one and says why when it refuses it:
// its signals show the outcome (ShowState, ShowFile, a message box).
bool TMainform::LoadNativeFile(const QByteArray& Path) { return Playback->Load(Path); }

void TMainform::ShowFile()
{
    const TSoundTime Length = Playback->Length();
    TrackBar1->setValue(0);
    TrackBar1->setMaximum(Length.Bytes);
    TrackBar1->setTickInterval(std::max(1, Length.Bytes)); // ticks at both ends only
    Information1->setEnabled(true);
    Panels[0]->setText(QStringLiteral("00:00,00"));
    Panels[1]->setText(TimeText(Length.Time));
    Panels[2]->setText(LoadedFileTitle());
}
