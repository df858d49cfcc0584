/*
 * Builds AUD files in memory, writes them to disk, and answers modal windows from a timer. The
 * timer is needed because a modal exec() blocks its caller: only the nested event loop can still
 * run Poll, which closes the window so that the call returns.
 */
#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QtEndian>

QByteArray AudBytes(const TAudFixture& Layout)
{
    QByteArray Data;
    auto AddChunk = [&Data](int PackedBytes, int Seed) {
        char ChunkHeader[8];
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(PackedBytes), ChunkHeader);
        // A packed byte holds two 4-bit codes, each decoding to one 16-bit sample, hence four
        // output bytes per packed byte.
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(4 * PackedBytes), ChunkHeader + 2);
        qToLittleEndian<std::uint32_t>(0x0000DEAFu, ChunkHeader + 4);
        Data.append(ChunkHeader, 8);
        for (int Index = 0; Index < PackedBytes; ++Index)
            Data.append(static_cast<char>((Index * 7 + Seed) & 0x77));
    };
    for (int Chunk = 0; Chunk < Layout.FullChunks; ++Chunk)
        AddChunk(512, Chunk);
    if (Layout.LastChunkBytes > 0)
        AddChunk(Layout.LastChunkBytes, Layout.FullChunks);
    const std::int32_t TrueOutput = 2048 * Layout.FullChunks + 4 * Layout.LastChunkBytes;

    char Header[12];
    qToLittleEndian<std::uint16_t>(Layout.Frequency, Header);
    // The true size counts the 8-byte chunk headers: one full chunk and a last one of 100 bytes
    // give 520 + 108 = 628 here and 2048 + 400 = 2448 as output. Values other than -1 are written
    // unchanged, so a header can disagree with its data.
    qToLittleEndian<std::int32_t>(Layout.DataSize == -1 ? static_cast<std::int32_t>(Data.size()) : Layout.DataSize,
                                  Header + 2);
    qToLittleEndian<std::int32_t>(Layout.OutputSize == -1 ? TrueOutput : Layout.OutputSize, Header + 6);
    Header[10] = static_cast<char>(Layout.Flags);
    Header[11] = static_cast<char>(Layout.Compression);
    return QByteArray(Header, 12) + Data;
}

QString WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    if (File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        File.write(Bytes);
    return Path;
}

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
    if (Modal == nullptr || !Modal->isVisible())
        return;
    // Tested first because a QMessageBox is also a QDialog and would otherwise go to OnDialog.
    if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
        Captions << Box->windowTitle();
        Texts << Box->text();
        ButtonCounts << static_cast<int>(Box->buttons().size());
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
