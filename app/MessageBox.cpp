#include "app/MessageBox.h"

#include <QMessageBox>

void ShowMessage(QWidget* Parent, const QString& Text)
{
    QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Sonorel"), Text, QMessageBox::Ok, Parent);
    Box.exec();
}
