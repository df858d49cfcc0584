// The stream as the desktop's volume mixer sees it: while a file plays, the sound server
// lists it under the file's name, with the program's name, icon and role.
#include "PulseServer.h"

#include "audio/Player.h"
#include "audio/PulseWaveBackend.h"

#include <QProcess>
#include <QTest>

#include <cstring>

namespace {

// Silence for as long as the test lets it play.
std::uint8_t EndlessSilence(void* Buffer, std::int32_t& Len, bool /*Restart*/)
{
    std::memset(Buffer, 0, static_cast<std::size_t>(Len));
    return frMore;
}

// The properties of the sink inputs the server lists now, one "key = "value"" per line.
QString SinkInputs()
{
    QProcess Pactl;
    Pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!Pactl.waitForFinished(10000))
        return {};
    return QString::fromUtf8(Pactl.readAllStandardOutput());
}

QString Property(const QString& Key, const QString& Value) { return Key + QStringLiteral(" = \"") + Value + u'"'; }

} // namespace

class TestPulseStreamName : public QObject {
    Q_OBJECT
    TPulseServer Server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Server.Start(), qPrintable(Server.Error()));
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
    }
    void cleanupTestCase() { InstallWaveBackend(nullptr); }

    void streamCarriesFileName_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Listed");
        QTest::newRow("plain") << QStringLiteral("intro.aud") << QStringLiteral("intro.aud");
        QTest::newRow("blanks and accents") << QStringLiteral("Thème d'été.aud") << QStringLiteral("Thème d'été.aud");
        QTest::newRow("none: the program") << QString() << QStringLiteral("Sonorel");
    }

    void streamCarriesFileName()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Listed);
        TPlayer Player;
        Player.SetFormat(16, 1, 22050, EndlessSilence, nullptr);
        Player.SetStreamName(Name.toStdString());
        QVERIFY(Player.Play(0));
        // Play does not wait for the server: the stream is listed once it is ready.
        QString Inputs;
        QTRY_VERIFY2_WITH_TIMEOUT((Inputs = SinkInputs()).contains(Property(QStringLiteral("media.name"), Listed)),
                                  qPrintable(Inputs), 10000);
        Player.Stop();
        QVERIFY2(Inputs.contains(Property(QStringLiteral("application.name"), QStringLiteral("Sonorel"))),
                 qPrintable(Inputs));
        QVERIFY2(Inputs.contains(Property(QStringLiteral("application.icon_name"), QStringLiteral("sonorel"))),
                 qPrintable(Inputs));
        QVERIFY2(Inputs.contains(Property(QStringLiteral("media.role"), QStringLiteral("music"))), qPrintable(Inputs));
        // Once stopped, the stream is gone from the list (as soon as the server has seen it
        // go).
        QTRY_VERIFY_WITH_TIMEOUT(!SinkInputs().contains(Property(QStringLiteral("media.name"), Listed)), 10000);
    }
};

QTEST_GUILESS_MAIN(TestPulseStreamName)
#include "tst_PulseStreamName.moc"
