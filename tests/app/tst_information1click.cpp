/*
 * Checks the captions of the File information dialog for AUD and WAV files. A data row becomes a
 * file in a temporary folder, the main window loads it, and ShowInformation opens the dialog,
 * copies its captions into a TShown and closes it again, after which the test compares them with
 * the row's texts. The main window and the dialog are global objects that init() creates and
 * cleanup() destroys, so a test may use them only between the two. A last test covers how opening
 * a dialog affects the flag that ends the program when the sound is done.
 */
#include "AudBuilder.h"
#include "ModalAnswerer.h"
#include "TestFiles.h"
#include "WavBuilder.h"

#include "app/ProgramObjects.h"
#include "app/Unit2.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The 12-byte header of an AUD file with these fields.
std::array<std::uint8_t, AudHeaderSize> HeaderBytes(std::uint16_t Frequency, std::uint32_t DataSize,
                                                    std::uint32_t OutputSize, std::uint8_t Flags,
                                                    std::uint8_t Compression)
{
    // Fields not named here keep the builder's defaults; whatever it puts after the header is cut
    // off below.
    const std::string Bytes = AudBuilder::Build({.Frequency = Frequency,
                                                 .DataSize = DataSize,
                                                 .OutputSize = OutputSize,
                                                 .Flags = Flags,
                                                 .Compression = Compression})
                                  .Bytes;
    std::array<std::uint8_t, AudHeaderSize> Header{};
    // copy_n does no length check, so the built bytes must number at least AudHeaderSize.
    std::copy_n(Bytes.begin(), AudHeaderSize, Header.begin());
    return Header;
}

// What the File information dialog showed while it was open.
struct TShown {
    QString Frequency, Type, Compression, DataSize, OutputSize;
    // Starts true and is ANDed with the result for each caption, so a single clipped one leaves it
    // false.
    bool AllFit = true; // every caption as wide as its text
};

// Captions written as one text, separated by "|".
QStringList Captions(const char* Texts) { return QString::fromLatin1(Texts).split(u'|'); }

// Opens File information, notes what it shows and closes it with OK.
TShown ShowInformation()
{
    TShown Shown;
    // Queued before the dialog opens: the click handler below blocks in the modal dialog, whose
    // event loop then runs this lambda. Started afterwards, it would come too late to close
    // anything. Capturing Shown by reference relies on the same blocking, as the lambda has to
    // finish before this function returns.
    QTimer::singleShot(0, FileInfoForm(), [&Shown] {
        for (QLabel* Caption :
             {FileInfoForm()->FrequencyText, FileInfoForm()->TypeText, FileInfoForm()->CompressionText,
              FileInfoForm()->DataSizeText, FileInfoForm()->OutputSizeText})
            Shown.AllFit
                = Shown.AllFit && Caption->width() >= Caption->fontMetrics().horizontalAdvance(Caption->text());
        Shown.Frequency = FileInfoForm()->FrequencyText->text();
        Shown.Type = FileInfoForm()->TypeText->text();
        Shown.Compression = FileInfoForm()->CompressionText->text();
        Shown.DataSize = FileInfoForm()->DataSizeText->text();
        Shown.OutputSize = FileInfoForm()->OutputSizeText->text();
        // Must stay last: it ends the dialog, and the widths and texts are to be those of the open
        // window.
        FileInfoForm()->OKBtn->click();
    });
    Mainform->Information1Click(Mainform->Information1);
    return Shown;
}

} // namespace

class TestInformation1Click : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row, so no row sees a header or flag
    // left by the one before. The empty list means no command-line file.
    void init() { CreateForms({}); }
    void cleanup() { DestroyForms(); }

    void captions_data()
    {
        // The column types must match exactly what the rows stream in and what QFETCH asks for,
        // hence the quint16 and quint8 casts and the u suffixes in the rows.
        QTest::addColumn<quint16>("Frequency");
        QTest::addColumn<quint32>("DataSize");
        QTest::addColumn<quint32>("OutputSize");
        QTest::addColumn<quint8>("Flags");
        QTest::addColumn<quint8>("Compression");
        QTest::addColumn<QString>("FrequencyText");
        QTest::addColumn<QString>("DataSizeText");
        QTest::addColumn<QString>("OutputSizeText");
        QTest::addColumn<QString>("TypeText");
        QTest::addColumn<QString>("CompressionText");
        // Plausible sizes: 4-bit codes unpack to 16-bit samples, so 44100 * 4 = 176400 bytes, or 4
        // s at 22050 Hz mono.
        QTest::newRow("usual file") << quint16(22050) << 44100u << 176400u << quint8(0) << quint8(99) << "22050 Hz"
                                    << "44100 Bytes"
                                    << "176400 Bytes"
                                    << "16 bit, Mono"
                                    << "IMA ADPCM";
        // The dialog shows the stored 0, not the 22050 Hz at which such a file plays.
        QTest::newRow("frequency 0, sizes 0") << quint16(0) << 0u << 0u << quint8(0) << quint8(99) << "0 Hz"
                                              << "0 Bytes"
                                              << "0 Bytes"
                                              << "16 bit, Mono"
                                              << "IMA ADPCM";
        // Read as a signed 16-bit number, this frequency would show as -1.
        QTest::newRow("frequency 65535") << quint16(65535) << 1u << 2u << quint8(0) << quint8(99) << "65535 Hz"
                                         << "1 Bytes"
                                         << "2 Bytes"
                                         << "16 bit, Mono"
                                         << "IMA ADPCM";
        // As signed 32-bit numbers, 2147483648 (0x80000000) becomes -2147483648 and 0xFFFFFFFF
        // becomes -1. The next row swaps the two values, so that both size fields meet both
        // limits.
        QTest::newRow("output size all bits set")
            << quint16(8000) << 2147483648u << 0xFFFFFFFFu << quint8(0) << quint8(99) << "8000 Hz"
            << "-2147483648 Bytes"
            << "-1 Bytes"
            << "16 bit, Mono"
            << "IMA ADPCM";
        QTest::newRow("data size all bits set")
            << quint16(8000) << 0xFFFFFFFFu << 2147483648u << quint8(0) << quint8(99) << "8000 Hz"
            << "-1 Bytes"
            << "-2147483648 Bytes"
            << "16 bit, Mono"
            << "IMA ADPCM";
        // Bit 2 of the flags outweighs compression 1: with flags 0 the same compression gives
        // Westwood ADPCM, as in the last row.
        QTest::newRow("accepted for its flags, other compression")
            << quint16(11025) << 7u << 9u << quint8(2) << quint8(1) << "11025 Hz"
            << "7 Bytes"
            << "9 Bytes"
            << "16 bit, Mono"
            << "IMA ADPCM";
        QTest::newRow("stereo: flags 3") << quint16(44100) << 7u << 9u << quint8(3) << quint8(99) << "44100 Hz"
                                         << "7 Bytes"
                                         << "9 Bytes"
                                         << "16 bit, Stereo"
                                         << "IMA ADPCM";
        // Bit 1 alone makes it stereo. Bit 2 is clear, yet the type stays 16 bit because
        // compression 99 means IMA ADPCM whatever the flags.
        QTest::newRow("stereo: flags 1") << quint16(11025) << 7u << 9u << quint8(1) << quint8(99) << "11025 Hz"
                                         << "7 Bytes"
                                         << "9 Bytes"
                                         << "16 bit, Stereo"
                                         << "IMA ADPCM";
        QTest::newRow("Westwood ADPCM") << quint16(22050) << 7u << 9u << quint8(0) << quint8(1) << "22050 Hz"
                                        << "7 Bytes"
                                        << "9 Bytes"
                                        << "8 bit, Mono"
                                        << "Westwood ADPCM";
    }

    // The dialog shows the header's frequency unsigned and its two sizes as signed
    // 32-bit numbers, each caption whole; the sample type and compression the file holds
    // as Flags and Compression say.
    void captions()
    {
        QFETCH(quint16, Frequency);
        QFETCH(quint32, DataSize);
        QFETCH(quint32, OutputSize);
        QFETCH(quint8, Flags);
        QFETCH(quint8, Compression);
        QFETCH(QString, FrequencyText);
        QFETCH(QString, DataSizeText);
        QFETCH(QString, OutputSizeText);
        QFETCH(QString, TypeText);
        QFETCH(QString, CompressionText);
        // The window shows the header of the file it has loaded.
        const auto Header = HeaderBytes(Frequency, DataSize, OutputSize, Flags, Compression);
        QTemporaryDir Files;
        const QString Path = Files.filePath(QStringLiteral("header.aud"));
        // The file is the bare header without a chunk. It still loads, and the sizes shown are
        // those declared, not measured.
        QVERIFY(WriteFile(Path, QByteArray(reinterpret_cast<const char*>(Header.data()), AudHeaderSize)));
        QVERIFY(Mainform->LoadFile(Path));

        const TShown Shown = ShowInformation();
        QVERIFY(!FileInfoForm()->isVisible());
        QCOMPARE(Shown.Frequency, FrequencyText);
        QCOMPARE(Shown.DataSize, DataSizeText);
        QCOMPARE(Shown.OutputSize, OutputSizeText);
        QCOMPARE(Shown.Type, TypeText);
        QCOMPARE(Shown.Compression, CompressionText);
        QVERIFY(Shown.AllFit);
    }

    void wavCaptions_data()
    {
        using WavBuilder::Build;
        using WavBuilder::Format;
        QTest::addColumn<QByteArray>("Contents");
        QTest::addColumn<QStringList>("Texts"); // frequency, type, compression, data size, output size
        QTest::newRow("16-bit stereo") << QByteArray::fromStdString(
            Build({Format(2, 44100, 16), {"data", std::string(8000, '\x01')}}))
                                       << Captions("44100 Hz|16 bit, Stereo|PCM|8000 Bytes|8000 Bytes");
        // An odd size: a pad byte counted by mistake would show as 302.
        QTest::newRow("8-bit mono, extensible")
            << QByteArray::fromStdString(Build({Format(1, 11025, 8, 1, 1), {"data", std::string(301, '\x80')}}))
            << Captions("11025 Hz|8 bit, Mono|PCM|301 Bytes|301 Bytes");
        // The data chunk declares more than the file holds: what plays is what is there.
        QTest::newRow("cut short") << QByteArray::fromStdString(
            Build({Format(1, 22050, 16), {"data", std::string(5000, '\x01'), 100000}}))
                                   << Captions("22050 Hz|16 bit, Mono|PCM|100000 Bytes|5000 Bytes");
    }

    // A WAV file shows its rate, its samples, PCM, the size its data chunk declares and
    // the bytes that play, each caption whole.
    void wavCaptions()
    {
        QFETCH(QByteArray, Contents);
        QFETCH(QStringList, Texts);
        QTemporaryDir Files;
        // WAV contents under an .aud name: the format has to be recognised by the bytes, not the
        // extension.
        const QString Path = Files.filePath(QStringLiteral("sound.aud"));
        QVERIFY(WriteFile(Path, Contents));
        {
            // A refusal's box is answered, so that it fails the row instead of waiting.
            TModalAnswerer Answerer;
            // The result is kept so that the box's text can serve as the failure message. The
            // answerer's scope ends before ShowInformation, whose modal dialog is left to the
            // timer there.
            const bool Loaded = Mainform->LoadFile(Path);
            QVERIFY2(Loaded, qPrintable(Answerer.Texts.join(u'\n')));
        }
        const TShown Shown = ShowInformation();
        // The order must be that of the "|" lists in the data. The outer parentheses keep the
        // macro from splitting the braces at their commas.
        QCOMPARE((QStringList{Shown.Frequency, Shown.Type, Shown.Compression, Shown.DataSize, Shown.OutputSize}),
                 Texts);
        QVERIFY(Shown.AllFit);
    }

    // Opening the File information dialog is taking over: a command-line file no
    // longer ends the program. The About box leaves that as it is.
    void closeWhenDone()
    {
        // Set by hand, since no command-line file is playing here. The About box has to come
        // first: once File information has cleared the flag, nothing would show whether About
        // leaves it alone.
        Mainform->Playback->SetEndWhenDone(true);
        QTimer::singleShot(0, AboutBox(), [] { AboutBox()->OKBtn->click(); });
        Mainform->Info1Click(Mainform->Info1);
        QVERIFY(Mainform->Playback->EndWhenDone());

        QTimer::singleShot(0, FileInfoForm(), [] { FileInfoForm()->OKBtn->click(); });
        Mainform->Information1Click(Mainform->Information1);
        QVERIFY(!Mainform->Playback->EndWhenDone());
    }
};

// Supplies main() with the application object the widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInformation1Click)
#include "tst_information1click.moc"
