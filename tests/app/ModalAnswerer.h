#pragma once

// An answerer for the modal boxes and dialogs the window opens, for the window's suites.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers every modal widget that opens while it lives: records a message box's caption
// and text and presses its OK button; hands any other modal dialog to OnDialog (which
// must close it) or rejects it.
class TModalAnswerer : public QObject {
public:
    TModalAnswerer();
    ~TModalAnswerer() override;

    QStringList Captions;
    QStringList Texts;
    QList<int> ButtonCounts;
    std::function<void(QWidget*)> OnDialog;

private:
    void Poll();
    QTimer FTimer;
};
