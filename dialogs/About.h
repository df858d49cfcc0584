#pragma once

// NOTE for the implementer of dialogs/: the main window only constructs this dialog at
// start-up (after itself) and shows it modally with exec(); the inside is yours.

#include <QDialog>

// The About box: name, version, copyright, two links handed to the desktop, and an icon
// that shakes the window when clicked.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* Parent = nullptr);
};
