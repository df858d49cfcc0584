#include "dialogs/FileInfoUnit.h"

#include "dialogs/Bevel.h"
#include "stream/OutputFormat.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFileInfoForm::TFileInfoForm(QWidget* Parent)
    : TFixedDialog(Parent, QSize(273, 178), QStringLiteral("File information"))
{
    // Made from the bottom up: each widget is drawn over those made before it.
    Image1 = AddBackground();

    Bevel1 = new TBevel(this);
    Bevel1->setGeometry(8, 8, 257, 129);

    FrequencyLabel = AddLabel(QStringLiteral("Frequency:"), 24, 24);
    TypeLabel = AddLabel(QStringLiteral("Type:"), 24, 40);
    CompressionLabel = AddLabel(QStringLiteral("Compression:"), 24, 64);
    DataSizeLabel = AddLabel(QStringLiteral("Data size:"), 24, 88);
    OutputSizeLabel = AddLabel(QStringLiteral("Output size:"), 24, 104);

    FrequencyText = AddLabel(QStringLiteral("%1 Hz").arg(OutputRate), 112, 24);
    TypeText = AddLabel(QStringLiteral("16 bit, Mono"), 112, 40);
    CompressionText = AddLabel(QStringLiteral("IMA ADPCM"), 112, 64);
    DataSizeText = AddLabel(QStringLiteral("0"), 112, 88);
    OutputSizeText = AddLabel(QStringLiteral("0"), 112, 104);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(190, 145, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setFocus();
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

QRect TFileInfoForm::CentringArea() const
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->virtualGeometry() : QRect();
}
