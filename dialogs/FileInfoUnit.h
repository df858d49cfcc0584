#pragma once

#include "dialogs/FixedDialog.h"

class TBevel;
class QLabel;
class QPushButton;

// The File information dialog: the open file's header values over the paper texture.
// It has no behaviour of its own; the main window fills the captions before showing it.
class TFileInfoForm : public TFixedDialog {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* Parent = nullptr);

    TBevel* Bevel1 = nullptr;
    QLabel* FrequencyLabel = nullptr;   // "Frequency:"
    QLabel* TypeLabel = nullptr;        // "Type:"
    QLabel* DataSizeLabel = nullptr;    // "Data size:"
    QLabel* OutputSizeLabel = nullptr;  // "Output size:"
    QLabel* FrequencyText = nullptr;    // "<Frequency> Hz"
    QLabel* TypeText = nullptr;         // always "16 bit, Mono"
    QLabel* DataSizeText = nullptr;     // "<DataSize> Bytes"
    QLabel* OutputSizeText = nullptr;   // "<OutputSize> Bytes"
    QLabel* CompressionLabel = nullptr; // "Compression:"
    QLabel* CompressionText = nullptr;  // always "IMA ADPCM"
    QPushButton* OKBtn = nullptr;       // default button, closes with Accepted
    QLabel* Image1 = nullptr;           // the paper, stretched under everything

protected:
    // The whole desktop, all screens together.
    QRect CentringArea() const override;
};
