#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestFixedDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centredTopLeft_data()
    {
        QTest::addColumn<QSize>("Outer");
        QTest::addColumn<QRect>("Area");
        QTest::addColumn<QPoint>("Expected");
        QTest::newRow("fits") << QSize(281, 203) << QRect(0, 0, 1024, 768) << QPoint(371, 282);
        QTest::newRow("wider than the area") << QSize(281, 203) << QRect(0, 0, 200, 768) << QPoint(0, 282);
        QTest::newRow("taller than the area") << QSize(281, 203) << QRect(0, 0, 1024, 100) << QPoint(371, 0);
        QTest::newRow("area not at the origin") << QSize(100, 100) << QRect(-300, 50, 500, 300) << QPoint(-100, 150);
    }

    // A dialog centres on the area, and sits at the area's edge on an axis where it is
    // the larger.
    void centredTopLeft()
    {
        QFETCH(QSize, Outer);
        QFETCH(QRect, Area);
        QFETCH(QPoint, Expected);
        QCOMPARE(CentredTopLeft(Outer, Area), Expected);
    }

    void placement_data()
    {
        QTest::addColumn<bool>("About");
        QTest::newRow("File information") << false;
        QTest::newRow("About box") << true;
    }

    // The first showing centres the dialog on the screen even when its owner lies
    // elsewhere; later showings leave it where it was last.
    void placement()
    {
        QFETCH(bool, About);
        QWidget Owner;
        Owner.setGeometry(5, 5, 50, 50);
        std::unique_ptr<QDialog> Dialog;
        QRect Area = QGuiApplication::primaryScreen()->geometry();
        if (About) {
            Dialog = std::make_unique<TAboutBox>(&Owner);
        } else {
            Dialog = std::make_unique<TFileInfoForm>(&Owner);
            Area = QGuiApplication::primaryScreen()->virtualGeometry();
        }
        QCOMPARE(Dialog->size(), About ? QSize(281, 203) : QSize(273, 178));
        Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(Dialog.get()));
        QCOMPARE(Dialog->pos(), CentredTopLeft(Dialog->frameGeometry().size(), Area));
        QVERIFY(Dialog->pos() != QPoint(0, 0));

        Dialog->move(10, 20);
        Dialog->hide();
        Dialog->show();
        QCOMPARE(Dialog->pos(), QPoint(10, 20));
    }

    // Every control is drawn over the paper and answers the mouse: nothing made later
    // covers it.
    void stacking_data() { placement_data(); }
    void stacking()
    {
        QFETCH(bool, About);
        std::unique_ptr<QDialog> Dialog;
        if (About)
            Dialog = std::make_unique<TAboutBox>();
        else
            Dialog = std::make_unique<TFileInfoForm>();
        int Checked = 0;
        for (QWidget* Control : Dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool Label = qobject_cast<QLabel*>(Control) != nullptr;
            if (!Label && !qobject_cast<QPushButton*>(Control))
                continue; // the bevel is only a frame around the labels
            if (Control->geometry() == Dialog->rect())
                continue; // the paper itself
            const QPoint Centre = Control->geometry().center();
            QCOMPARE(Dialog->childAt(Centre), Control);
            ++Checked;
        }
        QCOMPARE(Checked, 11); // nine labels, the icon and OK; ten labels and OK
    }

    // Enter presses the default button, which closes the File information dialog with
    // Accepted.
    void enterCloses()
    {
        TFileInfoForm Form;
        QVERIFY(Form.OKBtn->isDefault());
        QTimer::singleShot(0, &Form, [&Form] { QTest::keyClick(&Form, Qt::Key_Return); });
        QCOMPARE(Form.exec(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestFixedDialog)
#include "tst_fixeddialog.moc"
