#pragma once

#include "dialogs/FixedDialog.h"

class TBevel;
class QLabel;
class QPushButton;

// The File information dialog: the open file's header values over the paper texture.
// It has no behaviour of its own; the main window fills the values in before showing it
// (TMainform::Information1Click). Each value is labelled by its caption (QLabel::buddy)
// for screen readers.
class TFileInfoForm : public TFixedDialog {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* Parent = nullptr);

    TBevel* Bevel1 = nullptr;
    QLabel* FrequencyLabel = nullptr;   // "Frequency:"
    QLabel* TypeLabel = nullptr;        // "Type:"
    QLabel* DataSizeLabel = nullptr;    // "Data size:"
    QLabel* OutputSizeLabel = nullptr;  // "Output size:"
    QLabel* FrequencyText = nullptr;    // "<Frequency> Hz", the header's own
    QLabel* TypeText = nullptr;         // "<bits> bit, Mono" or "Stereo": the file's samples
    QLabel* DataSizeText = nullptr;     // "<DataSize> Bytes"
    QLabel* OutputSizeText = nullptr;   // "<OutputSize> Bytes"
    QLabel* CompressionLabel = nullptr; // "Compression:"
    QLabel* CompressionText = nullptr;  // "IMA ADPCM", "Westwood ADPCM" or "PCM" (a WAV file)
    QPushButton* OKBtn = nullptr;       // default button, closes with Accepted
    QLabel* Image1 = nullptr;           // the paper, stretched under everything

protected:
    // The whole desktop, all screens together.
    QRect CentringArea() const override;
};
