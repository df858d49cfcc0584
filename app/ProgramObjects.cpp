#include "app/ProgramObjects.h"

#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

TMainform* Mainform = nullptr;
TAboutBox* AboutBox = nullptr;
TFileInfoForm* FileInfoForm = nullptr;
TPlayer* Player = nullptr;
bool CloseWhenDone = false;

void CreateForms(const QByteArrayList& Words)
{
    Mainform = new TMainform(Words);
    // The dialogs are children of the main window so that they stay on top of it and
    // are destroyed with it.
    AboutBox = new TAboutBox(Mainform);
    FileInfoForm = new TFileInfoForm(Mainform);
}

void AfterMessageLoop()
{
    if (Mainform != nullptr)
        Mainform->DestroyPlayer();
}

void DestroyForms()
{
    delete Mainform; // the dialogs go with it
    Mainform = nullptr;
    AboutBox = nullptr;
    FileInfoForm = nullptr;
}
