#pragma once

// Helpers shared by the window's test suites: AUD files written on the spot, and an
// answerer for the modal boxes and dialogs the window opens.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

class QWidget;

// Bytes of an AUD file: the 12-byte header, then FullChunks chunks of 512 packed bytes
// and, when LastChunkBytes > 0, a shorter last chunk. The packed codes follow a simple
// pattern; what they decode to does not matter to the window.
struct TAudFixture {
    std::uint16_t Frequency = 22050;
    std::int32_t DataSize = -1;   // -1: the true size of the chunk data
    std::int32_t OutputSize = -1; // -1: the true size of the decoded output
    std::uint8_t Flags = 2;
    std::uint8_t Compression = 99;
    int FullChunks = 0;
    int LastChunkBytes = 0;
};
QByteArray AudBytes(const TAudFixture& Layout);
// Writes Bytes to Path; returns Path.
QString WriteFile(const QString& Path, const QByteArray& Bytes);

// Answers every modal widget that opens while it lives: records a message box's caption
// and text and presses its OK button; hands any other modal dialog to OnDialog (which
// must close it) or rejects it.
class TModalAnswerer : public QObject {
public:
    TModalAnswerer();
    ~TModalAnswerer() override;

    QStringList Captions;
    QStringList Texts;
    QList<int> ButtonCounts;
    std::function<void(QWidget*)> OnDialog;

private:
    void Poll();
    QTimer FTimer;
};
