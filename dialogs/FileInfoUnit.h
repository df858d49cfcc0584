#pragma once

// NOTE for the implementer of dialogs/: the public names here are the contract the main
// window codes against (its Information1Click sets the three changing captions and
// shows the dialog modally); the inside is yours.

#include <QDialog>

class QLabel;
class QPushButton;

// The File information dialog: the open file's header values over the paper texture.
// It has no behaviour of its own; the main window fills the captions before showing it.
class TFileInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* Parent = nullptr);

    QLabel* FrequencyText = nullptr;  // "<Frequency> Hz"
    QLabel* TypeText = nullptr;       // always "16 bit, Mono"
    QLabel* CompressionText = nullptr; // always "IMA ADPCM"
    QLabel* DataSizeText = nullptr;   // "<DataSize> Bytes"
    QLabel* OutputSizeText = nullptr; // "<OutputSize> Bytes"
    QPushButton* OKBtn = nullptr;
};
