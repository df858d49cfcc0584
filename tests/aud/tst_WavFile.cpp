// WAV files under an AUD name: what the reader makes of their chunks, and what AudFill
// plays of them, against samples written here and against FFmpeg's own decoding of files
// FFmpeg wrote.

#include "ProgramRun.h"
#include "TestFiles.h"
#include "WavBuilder.h"

#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/InOutError.h"
#include "aud/SoundHeader.h"
#include "aud/WavReader.h"
#include "stream/FillProc.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using WavBuilder::Build;
using WavBuilder::Format;
using WavBuilder::TChunk;

namespace {

constexpr std::int32_t BufferSize = 32768;
constexpr char Untouched = '\xA5';

QByteArray Bytes(const std::string& Text) { return QByteArray::fromStdString(Text); }

// Frames whose samples all differ from their neighbours, left and right apart.
std::vector<std::int16_t> Pattern(int Count)
{
    std::vector<std::int16_t> Samples;
    for (int I = 0; I < Count; ++I)
        Samples.push_back(static_cast<std::int16_t>((I * 7919) % 65536 - 32768));
    return Samples;
}

// Samples as the fill writes them: 16-bit in the machine's own order.
QByteArray Native(const std::vector<std::int16_t>& Samples)
{
    return QByteArray(reinterpret_cast<const char*>(Samples.data()), static_cast<qsizetype>(2 * Samples.size()));
}

qsizetype SilentSamples(const QByteArray& Samples)
{
    qsizetype Silent = 0;
    for (qsizetype I = 0; I + 1 < Samples.size(); I += 2)
        Silent += Samples[I] == 0 && Samples[I + 1] == 0 ? 1 : 0;
    return Silent;
}

struct TCall {
    std::uint8_t Result;
    std::int32_t Len;
};

const TChunk List{"LIST", std::string("INFOISFT\x05\x00\x00\x00tool\x00", 17)}; // odd: padded

// The words of a command line without spaces in its words.
QStringList Words(const char* Line) { return QString::fromLatin1(Line).split(u' '); }

} // namespace

Q_DECLARE_METATYPE(std::vector<TCall>)

class TestWavFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(FDir.isValid()); }
    void cleanup()
    {
        // A row that failed before its start was taken must not hand it to the next.
        AudFillSetStart(0);
        AudFillSetFile(nullptr);
    }
    // The reader finds the format and the samples past other chunks and pad bytes, plays
    // what a file cut short holds, and refuses what does not play with its reason.
    void reader_data();
    void reader();
    // The one decision for a file under an AUD name: an accepted AUD header plays as AUD,
    // a WAV file of PCM samples as PCM with its rate as the header's, and everything
    // else is refused for its own reason.
    void soundHeader_data();
    void soundHeader();
    // The fill plays the data's samples and nothing after them, in calls of whole frames
    // up to the length asked for; a restart plays them again.
    void fill_data();
    void fill();
    // A start set before a restart plays from that frame on, once; a start at or past
    // the end plays nothing.
    void start_data();
    void start();
    // A read that fails raises EInOutError and leaves the buffer untouched.
    void readFailureRaises();
    // Files FFmpeg wrote play exactly as FFmpeg decodes them.
    void ffmpegMadeFile_data();
    void ffmpegMadeFile();

private:
    QString Write(const QString& Name, const QByteArray& Contents);
    QByteArray PlayAll(const QString& Path, std::vector<TCall>* Calls = nullptr);

    QTemporaryDir FDir;
};

QString TestWavFile::Write(const QString& Name, const QByteArray& Contents)
{
    const QString Path = FDir.filePath(Name);
    return WriteFile(Path, Contents) ? Path : QString();
}

// Reads the file's header as the player does and plays it with AudFill to its end.
QByteArray TestWavFile::PlayAll(const QString& Path, std::vector<TCall>* Calls)
{
    TAudFile File;
    TWavInfo Info;
    if (!File.Open(Path.toStdString()) || ReadWavHeader(File, Info) != TWavCheck::Accepted)
        return {};
    AudFillSetFile(&File);
    AudFillSetFormat(Info.Format);
    QByteArray Played;
    QByteArray Buffer(BufferSize, Untouched);
    for (int Call = 0; Call < 1000; ++Call) {
        std::int32_t Len = BufferSize;
        const std::uint8_t Result = AudFill(Buffer.data(), Len, Call == 0);
        if (Calls != nullptr)
            Calls->push_back({Result, Len});
        Played += Buffer.left(Len);
        if (Result != frMore)
            break;
    }
    AudFillSetFile(nullptr);
    AudFillSetFormat(TAudFormat{});
    return Played;
}

void TestWavFile::reader_data()
{
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<int>("Check");
    QTest::addColumn<int>("Channels");
    QTest::addColumn<int>("Bits");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<qint64>("DataStart");
    QTest::addColumn<qint64>("DataLength");
    QTest::addColumn<QString>("Reason"); // a part of the reason given
    const auto Accepted = int(TWavCheck::Accepted);
    const auto Refused = int(TWavCheck::Refused);
    const auto NotWave = int(TWavCheck::NotWave);
    const std::string Data(1000, '\x11');

    // 12 bytes of RIFF header, 8 + 16 of format chunk, 8 of data chunk header: 44.
    QTest::newRow("16-bit mono") << Bytes(Build({Format(1, 22050, 16), {"data", Data}})) << Accepted << 1 << 16 << 22050
                                 << qint64(44) << qint64(1000) << QString();
    QTest::newRow("8-bit stereo") << Bytes(Build({Format(2, 11025, 8), {"data", Data}})) << Accepted << 2 << 8 << 11025
                                  << qint64(44) << qint64(1000) << QString();
    QTest::newRow("16-bit stereo at 1000 Hz") << Bytes(Build({Format(2, 1000, 16), {"data", Data}})) << Accepted << 2
                                              << 16 << 1000 << qint64(44) << qint64(1000) << QString();
    QTest::newRow("8-bit mono at 65535 Hz") << Bytes(Build({Format(1, 65535, 8), {"data", Data}})) << Accepted << 1 << 8
                                            << 65535 << qint64(44) << qint64(1000) << QString();
    // 12 + 8 + 17 + 1 (pad) + 8 + 16, then 3 + 1 + 8 of an odd chunk, and the data header.
    QTest::newRow("odd chunks before and after the format")
        << Bytes(Build({List, Format(2, 44100, 16), {"junk", "abc"}, {"data", Data}})) << Accepted << 2 << 16 << 44100
        << qint64(82) << qint64(1000) << QString();
    QTest::newRow("chunk after the data") << Bytes(Build({Format(1, 8000, 8), {"data", Data}, List})) << Accepted << 1
                                          << 8 << 8000 << qint64(44) << qint64(1000) << QString();
    QTest::newRow("extensible, PCM") << Bytes(Build({Format(2, 48000, 16, 1, 1), {"data", Data}})) << Accepted << 2
                                     << 16 << 48000 << qint64(68) << qint64(1000) << QString();
    // A recording cut short: the data chunk declares more than the file holds, and the
    // last frame is partial.
    QTest::newRow("data past the end")
        << Bytes(Build({Format(2, 22050, 16), {"data", std::string(1003, '\x22'), 400000}})).left(44 + 1003) << Accepted
        << 2 << 16 << 22050 << qint64(44) << qint64(1000) << QString();
    QTest::newRow("data chunk without samples") << Bytes(Build({Format(1, 22050, 16), {"data", {}, 5000}})).left(44)
                                                << Accepted << 1 << 16 << 22050 << qint64(44) << qint64(0) << QString();

    const std::string Mono16 = Build({Format(1, 22050, 16), {"data", Data}});
    QTest::newRow("header cut inside the format")
        << Bytes(Mono16).left(30) << Refused << 0 << 0 << 0 << qint64(0) << qint64(0) << QStringLiteral("too short");
    QTest::newRow("header cut before the data") << Bytes(Mono16).left(36) << Refused << 0 << 0 << 0 << qint64(0)
                                                << qint64(0) << QStringLiteral("no data chunk");
    QTest::newRow("RIFF header alone") << Bytes(Mono16).left(12) << Refused << 0 << 0 << 0 << qint64(0) << qint64(0)
                                       << QStringLiteral("no format");
    QTest::newRow("format chunk of 14 bytes")
        << Bytes(Build({{"fmt ", Format(1, 22050, 16).Body.substr(0, 14)}, {"data", Data}})) << Refused << 0 << 0 << 0
        << qint64(0) << qint64(0) << QStringLiteral("too short");
    QTest::newRow("data before the format") << Bytes(Build({{"data", Data}, Format(1, 22050, 16)})) << Refused << 0 << 0
                                            << 0 << qint64(0) << qint64(0) << QStringLiteral("before any format");
    QTest::newRow("IMA ADPCM") << Bytes(Build({Format(1, 22050, 4, 0x11), {"data", Data}})) << Refused << 0 << 0 << 0
                               << qint64(0) << qint64(0) << QStringLiteral("coded as IMA ADPCM");
    QTest::newRow("extensible, floating point")
        << Bytes(Build({Format(2, 44100, 32, 1, 3), {"data", Data}})) << Refused << 0 << 0 << 0 << qint64(0)
        << qint64(0) << QStringLiteral("coded as floating point");
    QTest::newRow("24-bit") << Bytes(Build({Format(2, 44100, 24), {"data", Data}})) << Refused << 0 << 0 << 0
                            << qint64(0) << qint64(0) << QStringLiteral("24-bit");
    QTest::newRow("six channels") << Bytes(Build({Format(6, 44100, 16), {"data", Data}})) << Refused << 0 << 0 << 0
                                  << qint64(0) << qint64(0) << QStringLiteral("6 channels");
    QTest::newRow("96000 Hz") << Bytes(Build({Format(2, 96000, 16), {"data", Data}})) << Refused << 0 << 0 << 0
                              << qint64(0) << qint64(0) << QStringLiteral("rate of 96000 Hz");
    QTest::newRow("999 Hz") << Bytes(Build({Format(1, 999, 16), {"data", Data}})) << Refused << 0 << 0 << 0 << qint64(0)
                            << qint64(0) << QStringLiteral("rate of 999 Hz");
    std::string BadBlock = Format(2, 22050, 16).Body;
    BadBlock[12] = 2; // two bytes a frame for two channels of 16 bits
    QTest::newRow("frame size that does not fit") << Bytes(Build({{"fmt ", BadBlock}, {"data", Data}})) << Refused << 0
                                                  << 0 << 0 << qint64(0) << qint64(0) << QStringLiteral("damaged");

    QTest::newRow("RIFF but not WAVE") << Bytes(Build({Format(1, 22050, 16), {"data", Data}}, "AVI ")) << NotWave << 0
                                       << 0 << 0 << qint64(0) << qint64(0) << QString();
    QTest::newRow("AUD header") << QByteArray("\x22\x56\x10\x00\x00\x00\x40\x00\x00\x00\x00\x63", 12) << NotWave << 0
                                << 0 << 0 << qint64(0) << qint64(0) << QString();
    QTest::newRow("shorter than a RIFF header")
        << QByteArray("RIFF\x04\x00\x00\x00WAV", 11) << NotWave << 0 << 0 << 0 << qint64(0) << qint64(0) << QString();
}

void TestWavFile::reader()
{
    QFETCH(QByteArray, Contents);
    QFETCH(int, Check);
    QFETCH(int, Channels);
    QFETCH(int, Bits);
    QFETCH(int, Rate);
    QFETCH(qint64, DataStart);
    QFETCH(qint64, DataLength);
    QFETCH(QString, Reason);
    TAudFile File;
    QVERIFY(File.Open(Write(QStringLiteral("reader.aud"), Contents).toStdString()));
    TWavInfo Info;
    QCOMPARE(int(ReadWavHeader(File, Info)), Check);
    if (Check == int(TWavCheck::Refused))
        QVERIFY2(QString::fromStdString(Info.Reason).contains(Reason), Info.Reason.c_str());
    if (Check != int(TWavCheck::Accepted))
        return;
    QCOMPARE(int(Info.Format.Codec), int(TAudCodec::Pcm));
    QCOMPARE(Info.Format.Channels, Channels);
    QCOMPARE(Info.Format.FileBits, Bits);
    QCOMPARE(Info.Format.SampleRate, Rate);
    QCOMPARE(Info.Format.DataStart, DataStart);
    QCOMPARE(Info.Format.DataLength, DataLength);
}

void TestWavFile::soundHeader_data()
{
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<int>("Check");
    QTest::addColumn<int>("Codec"); // of an accepted file
    QTest::addColumn<int>("Frequency");
    QTest::addColumn<QString>("Reason"); // a part of a refused WAV file's reason
    const std::string Data(1000, '\x11');
    // 22050 Hz, 16 bytes of chunks, 64 of output, IMA ADPCM.
    const QByteArray Ima("\x22\x56\x10\x00\x00\x00\x40\x00\x00\x00\x00\x63", 12);

    QTest::newRow("AUD, IMA ADPCM") << Ima << int(TSoundCheck::Accepted) << int(TAudCodec::ImaAdpcm) << 22050
                                    << QString();
    QTest::newRow("AUD, flags 2 alone") << QByteArray("\x11\x2b\x10\x00\x00\x00\x40\x00\x00\x00\x02\x00", 12)
                                        << int(TSoundCheck::Accepted) << int(TAudCodec::ImaAdpcm) << 11025 << QString();
    QTest::newRow("WAV, 16-bit PCM") << Bytes(Build({Format(2, 44100, 16), {"data", Data}}))
                                     << int(TSoundCheck::Accepted) << int(TAudCodec::Pcm) << 44100 << QString();
    QTest::newRow("WAV, IMA ADPCM") << Bytes(Build({Format(1, 22050, 4, 0x11), {"data", Data}}))
                                    << int(TSoundCheck::WavRefused) << 0 << 0 << QStringLiteral("coded as IMA ADPCM");
    QTest::newRow("unknown compression") << QByteArray("\x22\x56\x10\x00\x00\x00\x40\x00\x00\x00\x00\x05", 12)
                                         << int(TSoundCheck::UnknownAud) << 0 << 0 << QString();
    QTest::newRow("shorter than a header") << Ima.left(11) << int(TSoundCheck::TooShort) << 0 << 0 << QString();
}

void TestWavFile::soundHeader()
{
    QFETCH(QByteArray, Contents);
    QFETCH(int, Check);
    QFETCH(int, Codec);
    QFETCH(int, Frequency);
    QFETCH(QString, Reason);
    TAudFile File;
    QVERIFY(File.Open(Write(QStringLiteral("sound.aud"), Contents).toStdString()));
    TSoundHeader Sound;
    QCOMPARE(int(ReadSoundHeader(File, Sound)), Check);
    if (Check == int(TSoundCheck::WavRefused))
        QVERIFY2(QString::fromStdString(Sound.WavReason).contains(Reason), Sound.WavReason.c_str());
    if (Check != int(TSoundCheck::Accepted))
        return;
    QCOMPARE(int(Sound.Format.Codec), Codec);
    QCOMPARE(int(Sound.Header.Frequency), Frequency);
    QCOMPARE(Sound.Format.SampleRate, Frequency);
}

void TestWavFile::fill_data()
{
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<QByteArray>("Expected");
    QTest::addColumn<std::vector<TCall>>("Calls");

    // 10000 stereo frames: 40000 bytes, a full buffer and 7232 bytes.
    const std::vector<std::int16_t> Stereo = Pattern(20000);
    QTest::newRow("16-bit stereo over two calls, a chunk after the data")
        << Bytes(Build({List, Format(2, 22050, 16), {"data", WavBuilder::Samples16(Stereo)}, List})) << Native(Stereo)
        << std::vector<TCall>{{frMore, 32768}, {frEnd, 7232}};
    // Exactly one buffer: the end is found by the call after it.
    const std::vector<std::int16_t> Mono = Pattern(16384);
    QTest::newRow("16-bit mono, one full buffer")
        << Bytes(Build({Format(1, 11025, 16), {"data", WavBuilder::Samples16(Mono)}})) << Native(Mono)
        << std::vector<TCall>{{frMore, 32768}, {frEnd, 0}};
    // Unsigned 8-bit samples are centred on 128 and widened by 256.
    QTest::newRow("8-bit mono, written values")
        << Bytes(Build({Format(1, 8000, 8), {"data", std::string("\x00\x01\x7F\x80\x81\xFF\x40", 7)}}))
        << Native({-32768, -32512, -256, 0, 256, 32512, -16384}) << std::vector<TCall>{{frEnd, 14}};
    QTest::newRow("8-bit stereo, written values")
        << Bytes(Build({Format(2, 8000, 8), {"data", std::string("\x00\xFF\x80\x7F", 4)}, List}))
        << Native({-32768, 32512, 0, -256}) << std::vector<TCall>{{frEnd, 8}};
    // A recording cut short plays its whole frames: 250 of them, not the half frame after.
    const std::vector<std::int16_t> Cut = Pattern(501);
    QTest::newRow("data past the end of the file")
        << Bytes(Build({Format(2, 22050, 16), {"data", WavBuilder::Samples16(Cut), 400000}}))
        << Native(std::vector<std::int16_t>(Cut.begin(), Cut.begin() + 500)) << std::vector<TCall>{{frEnd, 1000}};
    QTest::newRow("extensible, 16-bit stereo")
        << Bytes(Build({Format(2, 48000, 16, 1, 1), {"data", WavBuilder::Samples16({1, -2, 32767, -32768})}}))
        << Native({1, -2, 32767, -32768}) << std::vector<TCall>{{frEnd, 8}};
    QTest::newRow("no samples") << Bytes(Build({Format(1, 22050, 16), {"data", {}}})) << QByteArray()
                                << std::vector<TCall>{{frEnd, 0}};
}

void TestWavFile::fill()
{
    QFETCH(QByteArray, Contents);
    QFETCH(QByteArray, Expected);
    QFETCH(std::vector<TCall>, Calls);
    const QString Path = Write(QStringLiteral("fill.aud"), Contents);
    std::vector<TCall> Made;
    QCOMPARE(PlayAll(Path, &Made), Expected);
    QCOMPARE(Made.size(), Calls.size());
    for (std::size_t I = 0; I < Calls.size(); ++I) {
        QCOMPARE(Made[I].Result, Calls[I].Result);
        QCOMPARE(Made[I].Len, Calls[I].Len);
    }

    // A restart in the middle plays from the first sample again.
    TAudFile File;
    TWavInfo Info;
    QVERIFY(File.Open(Path.toStdString()));
    QCOMPARE(int(ReadWavHeader(File, Info)), int(TWavCheck::Accepted));
    AudFillSetFile(&File);
    AudFillSetFormat(Info.Format);
    QByteArray Buffer(BufferSize, Untouched);
    std::int32_t Len = 4;
    AudFill(Buffer.data(), Len, true);
    Len = BufferSize;
    AudFill(Buffer.data(), Len, true);
    QCOMPARE(Buffer.left(Len), Expected.left(BufferSize));
    AudFillSetFormat(TAudFormat{});
}

void TestWavFile::start_data()
{
    QTest::addColumn<QByteArray>("Contents");
    QTest::addColumn<int>("Start");
    QTest::addColumn<QByteArray>("Expected");
    // 10000 stereo frames of 16 bits; the output counts 4 bytes a frame.
    const std::vector<std::int16_t> Stereo = Pattern(20000);
    const QByteArray Wav16 = Bytes(Build({List, Format(2, 22050, 16), {"data", WavBuilder::Samples16(Stereo)}, List}));
    QTest::newRow("16-bit stereo, frame 2500") << Wav16 << 10000 << Native(Stereo).mid(10000);
    QTest::newRow("16-bit stereo, inside a frame") << Wav16 << 10006 << Native(Stereo).mid(10004);
    QTest::newRow("16-bit stereo, last frame") << Wav16 << 39996 << Native(Stereo).mid(39996);
    QTest::newRow("16-bit stereo, at the end") << Wav16 << 40000 << QByteArray();
    QTest::newRow("16-bit stereo, past the end") << Wav16 << 1000000 << QByteArray();
    // 8-bit stereo: the output's frame of 4 bytes is a frame of 2 in the file.
    QTest::newRow("8-bit stereo, frame 1")
        << Bytes(Build({Format(2, 8000, 8), {"data", std::string("\x00\xFF\x80\x7F\x01\x02", 6)}})) << 5
        << Native({0, -256, -32512, -32256});
}

void TestWavFile::start()
{
    QFETCH(QByteArray, Contents);
    QFETCH(int, Start);
    QFETCH(QByteArray, Expected);
    const QString Path = Write(QStringLiteral("start.aud"), Contents);
    const QByteArray Whole = PlayAll(Path);
    AudFillSetStart(Start);
    QCOMPARE(PlayAll(Path), Expected);
    // The start was spent: the next pass plays from the first sample.
    QCOMPARE(PlayAll(Path), Whole);
}

void TestWavFile::readFailureRaises()
{
    TAudFile Directory;
    QVERIFY(Directory.Open(FDir.path().toStdString()));
    TAudFormat Pcm;
    Pcm.Codec = TAudCodec::Pcm;
    Pcm.FileBits = 16;
    Pcm.DataStart = 44;
    Pcm.DataLength = 1000;
    AudFillSetFile(&Directory);
    AudFillSetFormat(Pcm);
    QByteArray Buffer(BufferSize, Untouched);
    std::int32_t Len = BufferSize;
    try {
        AudFill(Buffer.data(), Len, true);
        QFAIL("no EInOutError raised");
    } catch (const EInOutError& Error) {
        QVERIFY2(QString::fromUtf8(Error.what()).contains(QStringLiteral("Is a directory")), Error.what());
    }
    QCOMPARE(Buffer, QByteArray(BufferSize, Untouched));
    QCOMPARE(Len, BufferSize);
    AudFillSetFormat(TAudFormat{});
}

void TestWavFile::ffmpegMadeFile_data()
{
    QTest::addColumn<QString>("Codec");
    QTest::addColumn<int>("Rate");
    QTest::addColumn<int>("Channels");
    QTest::newRow("16-bit mono, 22050 Hz") << QStringLiteral("pcm_s16le") << 22050 << 1;
    QTest::newRow("16-bit stereo, 44100 Hz") << QStringLiteral("pcm_s16le") << 44100 << 2;
    QTest::newRow("8-bit mono, 11025 Hz") << QStringLiteral("pcm_u8") << 11025 << 1;
    QTest::newRow("8-bit stereo, 8000 Hz") << QStringLiteral("pcm_u8") << 8000 << 2;
}

void TestWavFile::ffmpegMadeFile()
{
    QFETCH(QString, Codec);
    QFETCH(int, Rate);
    QFETCH(int, Channels);
    const QString Ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (Ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed");
    // Two tones, one a channel, so that channels swapped or merged show.
    const QString Source = Channels == 2 ? QStringLiteral("aevalsrc=0.8*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=%1:d=1.3")
                                         : QStringLiteral("aevalsrc=0.9*sin(440*2*PI*t):s=%1:d=1.3");
    const QString Path = FDir.filePath(QStringLiteral("ffmpeg-%1-%2-%3.aud").arg(Codec).arg(Rate).arg(Channels));
    const QString Raw = Path + QStringLiteral(".raw");
    TProgramRun Run
        = RunProgram(Ffmpeg,
                     Words("-v error -y -f lavfi -i") << Source.arg(Rate) << QStringLiteral("-c:a") << Codec
                                                      << QStringLiteral("-f") << QStringLiteral("wav") << Path);
    QVERIFY2(Run.Finished && Run.ExitCode == 0, Run.Err.constData());
    Run = RunProgram(Ffmpeg, Words("-v error -y -f wav -i") << Path << Words("-f s16le -c:a pcm_s16le") << Raw);
    QVERIFY2(Run.Finished && Run.ExitCode == 0, Run.Err.constData());
    QFile Decoded(Raw);
    QVERIFY(Decoded.open(QIODevice::ReadOnly));
    const QByteArray Reference = Decoded.readAll();
    QVERIFY(Reference.size() >= qsizetype(2) * Channels * Rate); // over a second
    QVERIFY(SilentSamples(Reference) < Reference.size() / 4);    // a tone, not silence
    QCOMPARE(PlayAll(Path), Reference);
}

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_WavFile.moc"
