#include "dialogs/FileInfoUnit.h"

TFileInfoForm::TFileInfoForm(QWidget* Parent) : QDialog(Parent) {}
