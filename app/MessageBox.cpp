/*
 * Logs the text as a warning, then blocks in exec() until the box closes.
 */
#include "app/MessageBox.h"

#include "app/AppLog.h"

#include <QMessageBox>

void ShowMessage(QWidget* Parent, const QString& Text)
{
    qCWarning(AppLog).noquote() << "shown:" << Text;
    QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Sonorel"), Text, QMessageBox::Ok, Parent);
    Box.exec();
}
