#include "dialogs/About.h"

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {}
