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
// and text, hands it to BeforeAnswer if set, and presses its OK button; hands any other
// modal dialog to OnDialog (which must close it) or rejects it. While a handler runs
// (it may process events) no other modal widget is answered.
class TModalAnswerer : public QObject {
public:
    TModalAnswerer();
    ~TModalAnswerer() override;

    QStringList Captions;
    QStringList Texts;
    QList<int> ButtonCounts;
    std::function<void(QWidget*)> OnDialog;
    std::function<void(QWidget*)> BeforeAnswer;

private:
    void Poll();
    QTimer FTimer;
    bool FBusy = false;
};
