// The player's behaviour on the simulated device: notification sequences, passes, the
// fill-procedure contract, failures of the device and the stop/play paths.

#include "PlayerFixtures.h"
#include "PlayerProbe.h"
#include "audio/Player.h"
#include "audio/SimWaveBackend.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

std::string Lengths(const std::vector<TSimWaveBackend::TWrite>& Writes)
{
    std::string Text;
    for (const auto& Write : Writes) {
        if (!Text.empty())
            Text += ' ';
        Text += std::to_string(Write.Bytes.size());
    }
    return Text;
}

QByteArray Q(const std::string& Text) { return QByteArray::fromStdString(Text); }

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT

    std::shared_ptr<TSimWaveBackend> Sim;
    std::unique_ptr<TPlayer> Player;
    TNotes Notes;

    void Configure(const std::string& Script, int Count, int Size)
    {
        TScript::Set(Script);
        Player->SetFormat(16, 1, 22050, Script.empty() ? nullptr : &TScript::Fill, Notes.Sink());
        Player->SetBufferCount(Count);
        Player->SetBufferSize(Size);
    }

    // A closed player holds nothing and the device is closed.
    void VerifyClosed()
    {
        const TPlayerProbe::TView View = TPlayerProbe::Look(*Player);
        QVERIFY(!View.Active);
        QVERIFY(!View.Paused);
        QVERIFY(!View.DeviceOpen);
        QCOMPARE(View.BuffersHeld, 0);
        QCOMPARE(View.HeadersHeld, 0);
        QCOMPARE(Sim->OpenDevices(), 0);
    }

private Q_SLOTS:
    void init()
    {
        Sim = std::make_shared<TSimWaveBackend>();
        Sim->SetRecording(true);
        InstallWaveBackend(Sim);
        Player = std::make_unique<TPlayer>();
        Notes.Clear();
    }

    void cleanup()
    {
        Player.reset();
        InstallWaveBackend(nullptr);
        Sim.reset();
    }

    // A new player is closed, at 22050 Hz 16-bit mono, with 4 buffers of 16384 bytes, 1 pass.
    void defaults()
    {
        const TPlayerProbe::TView View = TPlayerProbe::Look(*Player);
        QVERIFY(!Player->Active());
        QVERIFY(!Player->Paused());
        QCOMPARE(View.Format.wFormatTag, WAVE_FORMAT_PCM);
        QCOMPARE(View.Format.nSamplesPerSec, 22050u);
        QCOMPARE(View.Format.wBitsPerSample, 16);
        QCOMPARE(View.Format.nChannels, 1);
        QCOMPARE(View.Format.nBlockAlign, 2);
        QCOMPARE(View.Format.nAvgBytesPerSec, 44100u);
        QCOMPARE(View.Format.cbSize, 0);
        QCOMPARE(View.BufferCount, 4);
        QCOMPARE(View.BufferSize, 16384);
        QCOMPARE(View.Loops, 1);
        QCOMPARE(View.BuffersHeld, 0);
    }

    void setterRanges_data()
    {
        QTest::addColumn<bool>("count");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("inForce");
        QTest::newRow("count 1 is refused") << true << 1 << 4;
        QTest::newRow("count 2 is taken") << true << 2 << 2;
        QTest::newRow("count 8 is taken") << true << 8 << 8;
        QTest::newRow("count 9 is refused") << true << 9 << 4;
        QTest::newRow("count -1 is refused") << true << -1 << 4;
        QTest::newRow("size 1024 is refused") << false << 1024 << 16384;
        QTest::newRow("size 1025 is taken") << false << 1025 << 1025;
        QTest::newRow("size -5 is refused") << false << -5 << 16384;
    }

    // Setters take values in range, keep the old one otherwise, and return the value in force.
    void setterRanges()
    {
        QFETCH(bool, count);
        QFETCH(int, argument);
        QFETCH(int, inForce);
        QCOMPARE(count ? Player->SetBufferCount(argument) : Player->SetBufferSize(argument), inForce);
        const TPlayerProbe::TView View = TPlayerProbe::Look(*Player);
        QCOMPARE(count ? View.BufferCount : View.BufferSize, inForce);
    }

    // SetFormat derives block align and byte rate from bits and channels, keeps the buffer size.
    void setFormatDerivesRates()
    {
        Player->SetBufferSize(5000);
        Player->SetFormat(8, 2, 22050, nullptr, nullptr);
        const TPlayerProbe::TView View = TPlayerProbe::Look(*Player);
        QCOMPARE(View.Format.nBlockAlign, 2);
        QCOMPARE(View.Format.nAvgBytesPerSec, 44100u);
        QCOMPARE(View.Format.wBitsPerSample, 8);
        QCOMPARE(View.Format.nChannels, 2);
        QCOMPARE(View.BufferSize, 5000);
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("loops");
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QByteArray>("restarts");
        QTest::addColumn<QByteArray>("writes");
        QTest::newRow("frEnd at the first fill") << QByteArray("E1000") << 4 << 16384 << 1 << QByteArray("0 1000 1000!")
                                                 << QByteArray("T") << QByteArray("1000");
        QTest::newRow("frNone at the first fill")
            << QByteArray("N") << 4 << 16384 << 1 << QByteArray("0 0!") << QByteArray("T") << QByteArray("0");
        QTest::newRow("five whole buffers and a part")
            << QByteArray("M M M M M E500") << 4 << 2048 << 1
            << QByteArray("2048 4096 4096 6144 8192 10240 10740 10740!") << QByteArray("TFFFFF")
            << QByteArray("2048 2048 2048 2048 2048 500");
        QTest::newRow("three passes") << QByteArray("M E100") << 2 << 2048 << 3
                                      << QByteArray("0 2048 2148 0 2048 2148 0 2048 2148 2148!") << QByteArray("TFTFTF")
                                      << QByteArray("2048 100 2048 100 2048 100");
        QTest::newRow("negative pass count plays once")
            << QByteArray("M E100") << 2 << 2048 << -3 << QByteArray("0 2048 2148 2148!") << QByteArray("TF")
            << QByteArray("2048 100");
        QTest::newRow("no fill procedure plays one cleared buffer")
            << QByteArray() << 4 << 16384 << 1 << QByteArray("16384 16384!") << QByteArray() << QByteArray("16384");
        QTest::newRow("unknown fill result ends feeding")
            << QByteArray("M X700") << 2 << 2048 << 1 << QByteArray("2048 2748 2748!") << QByteArray("TF")
            << QByteArray("2048 700");
        QTest::newRow("fill that throws ends feeding like frNone")
            << QByteArray("M T") << 2 << 2048 << 1 << QByteArray("2048 2048 2048!") << QByteArray("TF")
            << QByteArray("2048 0");
        QTest::newRow("length above the buffer is cut to the buffer")
            << QByteArray("E+") << 4 << 2048 << 1 << QByteArray("0 2048 2048!") << QByteArray("T")
            << QByteArray("2048");
        QTest::newRow("negative length plays nothing")
            << QByteArray("E-") << 4 << 2048 << 1 << QByteArray("0 0 0!") << QByteArray("T") << QByteArray("0");
    }

    // The simulated device keeps a copy of the buffers only once a test asks for it, so
    // a long repeat holds no more memory than a short one.
    void simRecordsOnlyWhenAsked()
    {
        Sim = std::make_shared<TSimWaveBackend>(); // as SONOREL_AUDIO=sim makes it
        InstallWaveBackend(Sim);
        Configure("M E100", 2, 2048);
        QVERIFY(Player->Play(500));
        QVERIFY(Notes.WaitFinished(1));
        Sim->WaitIdle();
        QCOMPARE(Sim->Counts().Writes, 1000);
        QVERIFY(Sim->Writes().empty());

        Sim->SetRecording(true);
        Notes.Clear();
        QVERIFY(Player->Play(2));
        QVERIFY(Notes.WaitFinished(1));
        Sim->WaitIdle();
        QCOMPARE(Q(Lengths(Sim->Writes())), QByteArray("2048 100 2048 100"));
    }

    // A playback that ends by itself: exact notifications, restarts, the bytes written per
    // buffer (each the data of its own fill), and a closed player that holds nothing.
    void playsToTheEnd()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, loops);
        QFETCH(QByteArray, notes);
        QFETCH(QByteArray, restarts);
        QFETCH(QByteArray, writes);

        Configure(script.toStdString(), count, size);
        QVERIFY(Player->Play(loops));
        QVERIFY(Notes.WaitFinished(1));
        Sim->WaitIdle();

        QCOMPARE(Q(Notes.Text()), notes);
        QCOMPARE(Q(TScript::Restarts()), restarts);
        const auto Written = Sim->Writes();
        QCOMPARE(Q(Lengths(Written)), writes);
        for (std::size_t Index = 0; Index < Written.size(); ++Index) {
            const std::uint8_t Mark = script.isEmpty() ? 0 : static_cast<std::uint8_t>(Index + 1);
            for (std::uint8_t Byte : Written[Index].Bytes)
                QCOMPARE(Byte, Mark);
            // The device is told which buffer ends the playback, and only that one.
            QCOMPARE(Written[Index].Last, Index + 1 == Written.size());
        }
        VerifyClosed();
    }

    // A device that asks for more sound queued than the ring holds gets larger buffers,
    // each filled by several calls that are offered the size set, as ever.
    void growsBuffersForTheDevice_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hint");
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QByteArray>("writes");
        QTest::addColumn<QByteArray>("offered");
        QTest::newRow("two calls a buffer") << QByteArray("M M M M E100") << 2 << 4096
                                            << QByteArray("4096 4096 8192 8292 8292!")
                                            << QByteArray("4096 4096 100") << QByteArray("2048 2048 2048 2048 2048");
        QTest::newRow("frEnd in the middle of a buffer ends it")
            << QByteArray("M E100") << 2 << 4096 << QByteArray("0 2148 2148!") << QByteArray("2148")
            << QByteArray("2048 2048");
        QTest::newRow("a wish the ring holds already changes nothing")
            << QByteArray("M E100") << 4 << 6000 << QByteArray("0 2048 2148 2148!") << QByteArray("2048 100")
            << QByteArray("2048 2048");
    }

    void growsBuffersForTheDevice()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, count);
        QFETCH(int, hint);
        QFETCH(QByteArray, notes);
        QFETCH(QByteArray, writes);
        QFETCH(QByteArray, offered);
        Sim->SetQueueHint(static_cast<DWORD>(hint));
        Configure(script.toStdString(), count, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Notes.WaitFinished(1));
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), notes);
        QCOMPARE(Q(Lengths(Sim->Writes())), writes);
        QCOMPARE(Q(TScript::Offered()), offered);
        VerifyClosed();
    }

    // The text of a fill error is kept for the owner and cleared when taken.
    void fillErrorIsKept()
    {
        Configure("T", 4, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Notes.WaitFinished(1));
        QCOMPARE(Q(Player->TakeFillError()), QByteArray("Read error in the test data"));
        QCOMPARE(Q(Player->TakeFillError()), QByteArray());
    }

    // Endless passes never end by themselves; every frEnd starts the data again.
    void endlessPasses()
    {
        Sim->SetManual();
        Configure("M E100", 2, 2048);
        QVERIFY(Player->Play(0));
        for (int Index = 0; Index < 12; ++Index) {
            QVERIFY(Sim->CompleteNext());
            Sim->WaitIdle();
        }
        QVERIFY(Player->Active());
        QCOMPARE(Notes.Finished(), 0);
        QCOMPARE(Q(TScript::Restarts()), QByteArray("TFTFTFTFTFTFTF"));
        QCOMPARE(Q(Notes.Text()),
                 QByteArray("0 2048 2148 0 2048 2148 0 2048 2148 0 2048 2148 0 2048 2148 0 "
                            "2048 2148 0"));
        Player->Stop();
        QCOMPARE(Notes.Finished(), 0);
        VerifyClosed();
    }

    // Repeat switched while endless passes play: off ends the playback after the pass
    // being filled, on keeps passes coming, unless the last buffer has gone to the device.
    // Passes of "M M M E100" in a ring of 2: a pass's frEnd is filled when its second
    // buffer finishes, and from then on the next pass is the one being filled.
    void setEndlessDuringPlayback_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<int>("completeFirst");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QByteArray>("restarts");
        QTest::addColumn<QByteArray>("notes");
        QTest::newRow("off in the first pass: it is the last")
            << 0 << 1 << false << QByteArray("TFFF") << QByteArray("2048 4096 4096 6144 6244 6244!");
        QTest::newRow("off once the second pass is being filled: that one is the last")
            << 0 << 2 << false << QByteArray("TFFFTFFF")
            << QByteArray("2048 4096 4096 6144 6244 2048 4096 4096 6144 6244 6244!");
        QTest::newRow("on during a single pass: passes go on")
            << 1 << 1 << true << QByteArray("TFFFTFFFTFFFT")
            << QByteArray("2048 4096 4096 6144 6244 2048 4096 4096 6144 6244 2048 4096 4096 6144");
        QTest::newRow("on after the last buffer was handed over: the playback ends")
            << 1 << 2 << true << QByteArray("TFFF") << QByteArray("2048 4096 4096 6144 6244 6244!");
    }

    void setEndlessDuringPlayback()
    {
        QFETCH(int, loops);
        QFETCH(int, completeFirst);
        QFETCH(bool, endless);
        QFETCH(QByteArray, restarts);
        QFETCH(QByteArray, notes);
        Sim->SetManual();
        Configure("M M M E100", 2, 2048);
        QVERIFY(Player->Play(loops));
        for (int Index = 0; Index < completeFirst; ++Index) {
            QVERIFY(Sim->CompleteNext());
            Sim->WaitIdle();
        }
        Player->SetEndless(endless);
        for (int Index = 0; Index < 10 && Sim->CompleteNext(); ++Index)
            Sim->WaitIdle();
        Sim->WaitIdle();
        QCOMPARE(Q(TScript::Restarts()), restarts);
        QCOMPARE(Q(Notes.Text()), notes);
        QCOMPARE(Player->Active(), !notes.endsWith('!'));
        Player->Stop();
        VerifyClosed();
    }

    // A pass that gives no sound ends even an endless playback, instead of spinning
    // through empty passes for ever.
    void emptyPassEndsEndlessPlayback_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("notes");
        QTest::newRow("frEnd with nothing") << QByteArray("E0") << QByteArray("0 0 0!");
        QTest::newRow("an empty buffer, then frEnd with nothing") << QByteArray("M0 E0") << QByteArray("0 0 0 0!");
    }

    void emptyPassEndsEndlessPlayback()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, notes);
        Configure(script.toStdString(), 4, 2048);
        QVERIFY(Player->Play(0));
        QVERIFY(Notes.WaitFinished(1, std::chrono::seconds(5)));
        QCOMPARE(Q(Notes.Text()), notes);
        VerifyClosed();
    }

    // Play during playback stops the old one silently and starts from the beginning.
    void playDuringPlayback()
    {
        Sim->SetManual();
        Configure("M", 4, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Sim->CompleteNext());
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), QByteArray("2048"));
        QVERIFY(Player->Play(1));
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), QByteArray("2048"));
        QCOMPARE(Q(TScript::Restarts()), QByteArray("TFFFFTFFF"));
        QCOMPARE(Sim->OpenDevices(), 1);
        QCOMPARE(Sim->Counts().Closes, 1);
        QVERIFY(Sim->CompleteNext());
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), QByteArray("2048 2048"));
    }

    // A setter called during playback stops the player and frees everything, silently.
    void setterStopsPlayback()
    {
        Sim->SetManual();
        Configure("M", 4, 2048);
        QVERIFY(Player->Play(1));
        QCOMPARE(Player->SetBufferCount(3), 3);
        VerifyClosed();
        QCOMPARE(Notes.Count(), 0);
    }

    // Pause, Resume and Stop on a closed player touch nothing.
    void controlsOnClosedPlayer()
    {
        Player->Pause();
        Player->Resume();
        Player->Stop();
        QVERIFY(!Player->Paused());
        QCOMPARE(Sim->Counts().Pauses + Sim->Counts().Restarts + Sim->Counts().Resets, 0);
    }

    // No buffer finishes while paused; Resume goes on; Stop while paused leaves a player
    // whose next Play starts unpaused.
    void pauseResumeStop()
    {
        Sim->SetManual();
        Configure("M", 4, 2048);
        QVERIFY(Player->Play(1));
        Player->Pause();
        QVERIFY(Player->Paused());
        QVERIFY(!Sim->CompleteNext());
        Player->Resume();
        QVERIFY(!Player->Paused());
        QVERIFY(Sim->CompleteNext());
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), QByteArray("2048"));
        Player->Pause();
        Player->Stop();
        VerifyClosed();
        QVERIFY(Player->Play(1));
        QVERIFY(!Player->Paused());
        QVERIFY(!Sim->Paused());
        QVERIFY(Sim->CompleteNext());
    }

    // The position between the reports follows the device's clock (Pnnn: the device has
    // played nnn bytes beyond its finished buffers; C: the oldest buffer is reported).
    // Passes of 2048 + 100 bytes in a ring of 2. A clock that has played past a pass's
    // end before its buffer is reported is in the next pass already; the last pass's end
    // is the end, and nothing beyond what was written counts.
    void positionFollowsTheDevice_data()
    {
        QTest::addColumn<int>("Loops");
        QTest::addColumn<QString>("Steps");
        QTest::addColumn<QString>("Positions");
        QTest::newRow("within the first buffer") << 0 << "P0 P1 P1000 P2047" << "0 1 1000 2047";
        QTest::newRow("reported, then on") << 0 << "P1000 C P60" << "1000 2048 2108";
        QTest::newRow("into the next pass, before its report")
            << 0 << "C P148 C C P2000" << "2048 48 48 2048 1900";
        QTest::newRow("into the next buffer, before its report") << 0 << "P2060 C" << "2060 2060";
        QTest::newRow("last pass ends at its end") << 1 << "P5000 C" << "2148 2148";
    }

    void positionFollowsTheDevice()
    {
        QFETCH(int, Loops);
        QFETCH(QString, Steps);
        QFETCH(QString, Positions);
        Sim->SetManual();
        Configure("M E100", 2, 2048);
        QCOMPARE(Player->PositionNow(), -1);
        QVERIFY(Player->Play(Loops));
        QCOMPARE(Player->PositionNow(), 0);
        QStringList Seen;
        for (const QString& Step : Steps.split(u' ')) {
            if (Step == u"C")
                QVERIFY(Sim->CompleteNext());
            else
                QVERIFY(Sim->PlayAhead(Step.mid(1).toULongLong()));
            Sim->WaitIdle();
            Seen << QString::number(Player->PositionNow());
        }
        QCOMPARE(Seen.join(u' '), Positions);
        Player->Stop();
        QCOMPARE(Player->PositionNow(), -1);
    }

    // Read while the device plays in real time and the completion thread refills: every
    // position lies within a pass (2048 + 100 bytes), and the reads go round the passes.
    void positionWhileRefilling()
    {
        Sim->SetRecording(false);
        Sim->SetPaced(200'000);
        Configure("M E100", 2, 2048);
        QVERIFY(Player->Play(0));
        int Wraps = 0;
        std::int32_t Last = 0;
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < Until) {
            const std::int32_t Now = Player->PositionNow();
            QVERIFY2(Now >= 0 && Now <= 2148, qPrintable(QString::number(Now)));
            Wraps += Now < Last ? 1 : 0;
            Last = Now;
        }
        Player->Stop();
        // 300 ms at 200000 bytes a second is about 28 passes; a busy machine may see fewer.
        QVERIFY2(Wraps >= 1, qPrintable(QString::number(Wraps)));
    }

    // A new playback counts from its own start, whatever the device before it played.
    void positionStartsAgainWithPlay()
    {
        Sim->SetManual();
        Configure("M", 4, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Sim->CompleteNext());
        QVERIFY(Sim->PlayAhead(500));
        Sim->WaitIdle();
        QCOMPARE(Player->PositionNow(), 2548);
        QVERIFY(Player->Play(1));
        QCOMPARE(Player->PositionNow(), 0);
        QVERIFY(Sim->PlayAhead(300));
        QCOMPARE(Player->PositionNow(), 300);
    }

    // Buffers that the stop's reset returns raise no notification.
    void noNotificationAfterStop()
    {
        Sim->SetManual();
        Configure("M", 4, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Sim->CompleteNext());
        Sim->WaitIdle();
        Player->Stop();
        Sim->WaitIdle();
        QCOMPARE(Q(Notes.Text()), QByteArray("2048"));
        QCOMPARE(Sim->Counts().Resets, 1);
        VerifyClosed();
    }

    void deviceFailures_data()
    {
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<bool>("played");
        QTest::addColumn<int>("writes");
        QTest::newRow("open fails") << QByteArray("open") << false << 0;
        QTest::newRow("first prepare fails") << QByteArray("prepare 0") << false << 0;
        QTest::newRow("last prepare fails") << QByteArray("prepare 3") << false << 0;
        QTest::newRow("write fails while priming") << QByteArray("write 1") << true << 1;
        QTest::newRow("write fails in a refill") << QByteArray("write 5") << true << 5;
    }

    // A failed open or prepare makes Play return false holding nothing; a failed write
    // stops the player silently. Either way the next Play works normally.
    void deviceFailures()
    {
        QFETCH(QByteArray, failure);
        QFETCH(bool, played);
        QFETCH(int, writes);
        Configure("M M M M M M M M E10", 4, 2048);
        if (failure == "open")
            Sim->FailNextOpen();
        else if (failure.startsWith("prepare"))
            Sim->FailPrepare(failure.mid(8).toInt());
        else
            Sim->FailWrite(failure.mid(6).toInt());
        QCOMPARE(Player->Play(1), played);
        // The device's reason for a failed Play is kept for the owner, once.
        const QByteArray Reason = failure == "open"            ? QByteArray("the simulated device was told to fail")
                                  : failure.startsWith("prepare") ? QByteArray("the sound device could not take the player's buffers")
                                                                  : QByteArray();
        QCOMPARE(Q(Player->TakeDeviceError()), Reason);
        QCOMPARE(Q(Player->TakeDeviceError()), QByteArray());
        Sim->WaitIdle();
        QCOMPARE(Sim->Counts().Writes, writes);
        QCOMPARE(Notes.Finished(), 0);
        VerifyClosed();
        QCOMPARE(Sim->Counts().Prepares, Sim->Counts().Unprepares);

        Notes.Clear();
        Sim->ClearWrites();
        TScript::Set("M E10");
        QVERIFY(Player->Play(1));
        QVERIFY(Notes.WaitFinished(1));
        QCOMPARE(Q(Notes.Text()), QByteArray("0 2048 2058 2058!"));
    }

    void deviceFailsLater_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("played"); // buffers finished before the failure
        QTest::newRow("before any sound") << false << 0;
        QTest::newRow("while paused") << true << 0;
        QTest::newRow("after two buffers") << false << 2;
    }

    // A device that fails after Play returned (a sound server that never answered) ends
    // the playback: one finished notification, on the completion thread, with the
    // device's reason kept once; the player holds nothing, and the next Play plays.
    void deviceFailsLater()
    {
        QFETCH(bool, paused);
        QFETCH(int, played);
        Sim->SetManual();
        Configure("M M M M M M M M E10", 4, 2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Player->Active());
        for (int Index = 0; Index < played; ++Index)
            QVERIFY(Sim->CompleteNext());
        Sim->WaitIdle();
        if (paused)
            Player->Pause();
        QVERIFY(Sim->FailOpenDevice("no sound server answered"));
        QVERIFY(Notes.WaitFinished(1));
        Sim->WaitIdle();
        QCOMPARE(Notes.Finished(), 1);
        QCOMPARE(Notes.Notes().back().Position, played * 2048);
        QCOMPARE(Q(Player->TakeDeviceError()), QByteArray("no sound server answered"));
        QCOMPARE(Q(Player->TakeDeviceError()), QByteArray());
        QVERIFY(!Sim->CompleteNext());
        VerifyClosed();
        QCOMPARE(Sim->Counts().Prepares, Sim->Counts().Unprepares);

        Notes.Clear();
        TScript::Set("M E10");
        Sim->SetImmediate();
        QVERIFY(Player->Play(1));
        QVERIFY(Notes.WaitFinished(1));
        QCOMPARE(Q(Notes.Text()), QByteArray("0 2048 2058 2058!"));
        QCOMPARE(Q(Player->TakeDeviceError()), QByteArray());
    }

    // The owner's Stop and a failing device race: the failure is heard at most once,
    // never after Stop has returned, and nothing is left held.
    void stopRacesDeviceFailure()
    {
        Sim->SetManual();
        Configure("M M M M M M M M E10", 4, 2048);
        for (int Round = 0; Round < 200; ++Round) {
            Notes.Clear();
            QVERIFY(Player->Play(1));
            std::thread Failing([this] { Sim->FailOpenDevice("no sound server answered"); });
            Player->Stop();
            const int AfterStop = Notes.Finished();
            Failing.join();
            Sim->WaitIdle();
            QVERIFY(AfterStop <= 1);
            QCOMPARE(Notes.Finished(), AfterStop);
            // The reason belongs to a finished notification, never to a stop that won.
            QCOMPARE(Player->TakeDeviceError().empty(), AfterStop == 0);
            VerifyClosed();
        }
    }

    // A handler of the finished notification may start the data again from the completion
    // thread, or call Stop, which changes nothing.
    void controlsFromFinishedNotification_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("Play again") << true;
        QTest::newRow("Stop") << false;
    }

    void controlsFromFinishedNotification()
    {
        QFETCH(bool, replay);
        TScript::Set("M E100");
        int FinishedCount = 0;
        // Play's result is checked on the test thread: a failed check must not return
        // from the completion thread's callback.
        std::atomic<bool> Replayed{false};
        Player->SetFormat(16, 1, 22050, &TScript::Fill, [&](std::int32_t Position, bool Finished) {
            Notes.Add(Position, Finished);
            if (Finished && ++FinishedCount == 1) {
                if (replay)
                    Replayed = Player->Play(1);
                else
                    Player->Stop();
            }
        });
        Player->SetBufferSize(2048);
        QVERIFY(Player->Play(1));
        QVERIFY(Notes.WaitFinished(replay ? 2 : 1));
        Sim->WaitIdle();
        QCOMPARE(Replayed.load(), replay);
        QCOMPARE(Q(Notes.Text()),
                 replay ? QByteArray("0 2048 2148 2148! 0 2048 2148 2148!") : QByteArray("0 2048 2148 2148!"));
        QCOMPARE(Q(TScript::Restarts()), replay ? QByteArray("TFTF") : QByteArray("TF"));
        VerifyClosed();
    }
};

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_Player.moc"
