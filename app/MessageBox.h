#pragma once

#include <QString>

class QWidget;

// The program's plain message box: caption "Sonorel", the text, one OK button, modal
// to Parent. Returns when the user has answered it.
void ShowMessage(QWidget* Parent, const QString& Text);
