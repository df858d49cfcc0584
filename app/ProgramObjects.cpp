#include "app/ProgramObjects.h"

#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

TMainform* Mainform = nullptr;
TPlayer* Player = nullptr;
bool CloseWhenDone = false;

namespace {

TAboutBox* TheAboutBox = nullptr;
TFileInfoForm* TheFileInfoForm = nullptr;

} // namespace

// The dialogs are children of the main window so that they stay on top of it and are
// destroyed with it.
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

void CreateForms(const QByteArrayList& Words) { Mainform = new TMainform(Words); }

void AfterMessageLoop()
{
    if (Mainform != nullptr)
        Mainform->DestroyPlayer();
}

void DestroyForms()
{
    delete Mainform; // the dialogs go with it
    Mainform = nullptr;
    TheAboutBox = nullptr;
    TheFileInfoForm = nullptr;
}
