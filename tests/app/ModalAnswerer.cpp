/*
 * Polls every 10 ms for a visible modal widget and answers it from inside the event loop that
 * blocks the test.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScopeGuard>

TModalAnswerer::TModalAnswerer()
{
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start();
}

TModalAnswerer::~TModalAnswerer() = default;

void TModalAnswerer::Poll()
{
    QWidget* Modal = QApplication::activeModalWidget();
    if (FBusy || Modal == nullptr || !Modal->isVisible())
        return;
    // BeforeAnswer or OnDialog may run an event loop in which the timer fires again; the flag
    // keeps that poll from recording the same box twice.
    FBusy = true;
    // Clears the flag on every return path, and also when a callback throws.
    const auto Done = qScopeGuard([this] { FBusy = false; });
    if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
        Captions << Box->windowTitle();
        Texts << Box->text();
        ButtonCounts << static_cast<int>(Box->buttons().size());
        if (BeforeAnswer)
            BeforeAnswer(Box);
        if (QAbstractButton* Ok = Box->button(QMessageBox::Ok))
            Ok->click();
        else
            Box->reject();
        return;
    }
    if (OnDialog) {
        OnDialog(Modal);
        return;
    }
    if (auto* Dialog = qobject_cast<QDialog*>(Modal))
        Dialog->reject();
}
