// The guarantees of the wave output layer, on the simulated device: order, reports for
// every buffer, pause, reset, close, calls from inside the callback, header checks.

#include "DeviceRecorder.h"
#include "audio/SimWaveBackend.h"

#include <QtTest>

#include <memory>

namespace {
QByteArray Q(const std::string& Text) { return QByteArray::fromStdString(Text); }
} // namespace

class TestWaveDevice : public QObject {
    Q_OBJECT

    std::shared_ptr<TSimWaveBackend> Sim;

private Q_SLOTS:
    void init()
    {
        Sim = std::make_shared<TSimWaveBackend>();
        InstallWaveBackend(Sim);
    }

    void cleanup()
    {
        InstallWaveBackend(nullptr);
        Sim.reset();
    }

    void reportsInWriteOrder_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("immediate") << QByteArray("immediate");
        QTest::newRow("paced") << QByteArray("paced");
        QTest::newRow("manual") << QByteArray("manual");
    }

    // Every written buffer, length 0 included, is reported once, in write order, with its
    // done flag, on the layer's thread; open and close are reported around them.
    void reportsInWriteOrder()
    {
        QFETCH(QByteArray, mode);
        if (mode == "paced")
            Sim->SetPaced(1'000'000);
        else if (mode == "manual")
            Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        const DWORD Lengths[] = {100, 0, 3000, 0, 2};
        for (int Index = 0; Index < 5; ++Index)
            QCOMPARE(Device.Write(Index, Lengths[Index], static_cast<char>(Index + 1)), MMSYSERR_NOERROR);
        if (mode == "manual") {
            for (int Index = 0; Index < 5; ++Index)
                QVERIFY(Sim->CompleteNext());
            QVERIFY(!Sim->CompleteNext());
        }
        QVERIFY(Device.WaitFor("done 4"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 done 3 done 4 close"));
        QVERIFY(!Device.OnCallerThread());
        const auto Writes = Sim->Writes();
        QCOMPARE(Writes.size(), std::size_t{5});
        for (int Index = 0; Index < 5; ++Index)
            QCOMPARE(Writes[Index].Bytes,
                     std::vector<std::uint8_t>(Lengths[Index], static_cast<std::uint8_t>(Index + 1)));
    }

    // Nothing finishes while paused, whatever the mode; restart goes on in order.
    void pauseHoldsBuffers()
    {
        QFETCH(QByteArray, mode);
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        waveOutPause(Device.Device);
        if (mode == "paced")
            Sim->SetPaced(100'000'000);
        else if (mode == "manual")
            Sim->SetManual();
        QCOMPARE(Device.Write(0, 10), MMSYSERR_NOERROR);
        QCOMPARE(Device.Write(1, 10), MMSYSERR_NOERROR);
        QVERIFY(!Sim->CompleteNext());
        Sim->WaitIdle();
        QCOMPARE(Q(Device.Log()), QByteArray("open"));
        QCOMPARE(waveOutClose(Device.Device), WAVERR_STILLPLAYING);
        waveOutRestart(Device.Device);
        if (mode == "manual") {
            QVERIFY(Sim->CompleteNext());
            QVERIFY(Sim->CompleteNext());
        }
        QVERIFY(Device.WaitFor("done 1"));
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
    }

    void pauseHoldsBuffers_data() { reportsInWriteOrder_data(); }

    // Reset reports every queued buffer before it returns, also on a paused device.
    void resetReportsEverything()
    {
        Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        for (int Index = 0; Index < 3; ++Index)
            Device.Write(Index, 50);
        QVERIFY(Sim->CompleteNext());
        waveOutPause(Device.Device);
        QCOMPARE(waveOutReset(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
    }

    // From inside the callback, reset delivers the rest inline, close and a new open work,
    // and nothing comes for the closed device afterwards.
    void callsFromInsideTheCallback()
    {
        Sim->SetManual();
        TDeviceRecorder Device;
        TDeviceRecorder Second;
        Device.Hook = [&Second](TDeviceRecorder& Self, UINT Msg, WAVEHDR* Header) {
            if (Msg == WOM_DONE && Header == &Self.Headers[0]) {
                waveOutReset(Self.Device);
                waveOutClose(Self.Device);
                Second.Open();
                Second.Write(0, 10);
            }
        };
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        for (int Index = 0; Index < 3; ++Index)
            Device.Write(Index, 50);
        QVERIFY(Sim->CompleteNext());
        QVERIFY(Device.WaitFor("close"));
        Sim->WaitIdle();
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
        QCOMPARE(Sim->OpenDevices(), 1);
        QVERIFY(Sim->CompleteNext());
        QVERIFY(Second.WaitFor("done 0"));
        QCOMPARE(waveOutClose(Second.Device), MMSYSERR_NOERROR);
    }

    // Header and handle checks: unprepared writes and double writes are refused, unprepare
    // is harmless on a header never prepared and refused while it is queued.
    void headerChecks()
    {
        Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        WAVEHDR Loose{};
        QCOMPARE(waveOutWrite(Device.Device, &Loose, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Loose, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(waveOutPrepareHeader(Device.Device, &Loose, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
        QCOMPARE(Device.Write(0, 10), MMSYSERR_NOERROR);
        QCOMPARE(waveOutWrite(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        waveOutReset(Device.Device);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(Device.Headers[0].dwFlags & WHDR_PREPARED, DWORD{0});
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
    }

    void formats_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<uint>("result");
        QTest::newRow("16-bit mono") << 16 << 1 << 22050 << uint(MMSYSERR_NOERROR);
        QTest::newRow("8-bit stereo") << 8 << 2 << 44100 << uint(MMSYSERR_NOERROR);
        QTest::newRow("12-bit") << 12 << 1 << 22050 << uint(WAVERR_BADFORMAT);
        QTest::newRow("no channels") << 16 << 0 << 22050 << uint(WAVERR_BADFORMAT);
        QTest::newRow("rate 0") << 16 << 1 << 0 << uint(WAVERR_BADFORMAT);
    }

    // A format the device cannot play is refused at open.
    void formats()
    {
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(uint, result);
        TDeviceRecorder Device;
        QCOMPARE(uint(Device.Open(static_cast<WORD>(bits), static_cast<WORD>(channels), static_cast<DWORD>(rate))),
                 result);
        if (result == MMSYSERR_NOERROR)
            QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
    }
};

QTEST_GUILESS_MAIN(TestWaveDevice)
#include "tst_WaveDevice.moc"
