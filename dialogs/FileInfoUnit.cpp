#include "dialogs/FileInfoUnit.h"

#include "dialogs/Bevel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <tuple>
#include <utility>

TFileInfoForm::TFileInfoForm(QWidget* Parent)
    : TFixedDialog(Parent, QSize(273, 178), QStringLiteral("File information"))
{
    // The paper is made first, so that everything made after it is drawn over it; the
    // rest is made from the top down, each caption before its value, the order in which
    // a screen reader reads them. A value is labelled by its caption, so that it is
    // announced with it ("Frequency: 22050 Hz").
    Image1 = AddBackground();

    Bevel1 = new TBevel(this);
    Bevel1->setGeometry(8, 8, 257, 129);

    const auto AddRow = [this](const QString& Caption, const QString& Value, int Top) {
        QLabel* CaptionLabel = AddLabel(Caption, 24, Top);
        QLabel* ValueLabel = AddLabel(Value, 112, Top);
        CaptionLabel->setBuddy(ValueLabel);
        return std::pair{CaptionLabel, ValueLabel};
    };
    // The values until the window fills them in.
    std::tie(FrequencyLabel, FrequencyText) = AddRow(QStringLiteral("Frequency:"), QStringLiteral("0 Hz"), 24);
    std::tie(TypeLabel, TypeText) = AddRow(QStringLiteral("Type:"), QStringLiteral("16 bit, Mono"), 40);
    std::tie(CompressionLabel, CompressionText)
        = AddRow(QStringLiteral("Compression:"), QStringLiteral("IMA ADPCM"), 64);
    std::tie(DataSizeLabel, DataSizeText) = AddRow(QStringLiteral("Data size:"), QStringLiteral("0"), 88);
    std::tie(OutputSizeLabel, OutputSizeText) = AddRow(QStringLiteral("Output size:"), QStringLiteral("0"), 104);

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
