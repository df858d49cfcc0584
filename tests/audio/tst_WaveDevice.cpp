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
        if (mode == "paced") {
            Sim->SetPaced(1'000'000);
        } else if (mode == "manual") {
            Sim->SetManual();
        }
        TDeviceRecorder device;
        QCOMPARE(device.Open(), MMSYSERR_NOERROR);
        const DWORD lengths[] = {100, 0, 3000, 0, 2};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(device.Write(i, lengths[i], static_cast<char>(i + 1)), MMSYSERR_NOERROR);
        }
        if (mode == "manual") {
            for (int i = 0; i < 5; ++i) {
                QVERIFY(Sim->CompleteNext());
            }
            QVERIFY(!Sim->CompleteNext());
        }
        QVERIFY(device.WaitFor("done 4"));
        QCOMPARE(waveOutClose(device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(device.Log()), QByteArray("open done 0 done 1 done 2 done 3 done 4 close"));
        QVERIFY(!device.OnCallerThread());
        const auto writes = Sim->Writes();
        QCOMPARE(writes.size(), std::size_t{5});
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(writes[i].Bytes, std::vector<std::uint8_t>(lengths[i], static_cast<std::uint8_t>(i + 1)));
        }
    }

    // Nothing finishes while paused, whatever the mode; restart goes on in order.
    void pauseHoldsBuffers()
    {
        QFETCH(QByteArray, mode);
        TDeviceRecorder device;
        QCOMPARE(device.Open(), MMSYSERR_NOERROR);
        waveOutPause(device.Device);
        if (mode == "paced") {
            Sim->SetPaced(100'000'000);
        } else if (mode == "manual") {
            Sim->SetManual();
        }
        QCOMPARE(device.Write(0, 10), MMSYSERR_NOERROR);
        QCOMPARE(device.Write(1, 10), MMSYSERR_NOERROR);
        QVERIFY(!Sim->CompleteNext());
        Sim->WaitIdle();
        QCOMPARE(Q(device.Log()), QByteArray("open"));
        QCOMPARE(waveOutClose(device.Device), WAVERR_STILLPLAYING);
        waveOutRestart(device.Device);
        if (mode == "manual") {
            QVERIFY(Sim->CompleteNext());
            QVERIFY(Sim->CompleteNext());
        }
        QVERIFY(device.WaitFor("done 1"));
        QCOMPARE(Q(device.Log()), QByteArray("open done 0 done 1"));
        QCOMPARE(waveOutClose(device.Device), MMSYSERR_NOERROR);
    }

    void pauseHoldsBuffers_data() { reportsInWriteOrder_data(); }

    // Reset reports every queued buffer before it returns, also on a paused device.
    void resetReportsEverything()
    {
        Sim->SetManual();
        TDeviceRecorder device;
        QCOMPARE(device.Open(), MMSYSERR_NOERROR);
        for (int i = 0; i < 3; ++i) {
            device.Write(i, 50);
        }
        QVERIFY(Sim->CompleteNext());
        waveOutPause(device.Device);
        QCOMPARE(waveOutReset(device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(device.Log()), QByteArray("open done 0 done 1 done 2"));
        QCOMPARE(waveOutClose(device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(device.Log()), QByteArray("open done 0 done 1 done 2 close"));
    }

    // From inside the callback, reset delivers the rest inline, close and a new open work,
    // and nothing comes for the closed device afterwards.
    void callsFromInsideTheCallback()
    {
        Sim->SetManual();
        TDeviceRecorder device;
        TDeviceRecorder second;
        device.Hook = [&second](TDeviceRecorder& Self, UINT Msg, WAVEHDR* Header) {
            if (Msg == WOM_DONE && Header == &Self.Headers[0]) {
                waveOutReset(Self.Device);
                waveOutClose(Self.Device);
                second.Open();
                second.Write(0, 10);
            }
        };
        QCOMPARE(device.Open(), MMSYSERR_NOERROR);
        for (int i = 0; i < 3; ++i) {
            device.Write(i, 50);
        }
        QVERIFY(Sim->CompleteNext());
        QVERIFY(device.WaitFor("close"));
        Sim->WaitIdle();
        QCOMPARE(Q(device.Log()), QByteArray("open done 0 done 1 done 2 close"));
        QCOMPARE(Sim->OpenDevices(), 1);
        QVERIFY(Sim->CompleteNext());
        QVERIFY(second.WaitFor("done 0"));
        QCOMPARE(waveOutClose(second.Device), MMSYSERR_NOERROR);
    }

    // Header and handle checks: unprepared writes and double writes are refused, unprepare
    // is harmless on a header never prepared and refused while it is queued.
    void headerChecks()
    {
        Sim->SetManual();
        TDeviceRecorder device;
        QCOMPARE(device.Open(), MMSYSERR_NOERROR);
        WAVEHDR loose{};
        QCOMPARE(waveOutWrite(device.Device, &loose, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        QCOMPARE(waveOutUnprepareHeader(device.Device, &loose, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(waveOutPrepareHeader(device.Device, &loose, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
        QCOMPARE(device.Write(0, 10), MMSYSERR_NOERROR);
        QCOMPARE(waveOutWrite(device.Device, &device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        QCOMPARE(waveOutUnprepareHeader(device.Device, &device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        waveOutReset(device.Device);
        QCOMPARE(waveOutUnprepareHeader(device.Device, &device.Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(device.Headers[0].dwFlags & WHDR_PREPARED, DWORD{0});
        QCOMPARE(waveOutClose(device.Device), MMSYSERR_NOERROR);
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
        TDeviceRecorder device;
        QCOMPARE(uint(device.Open(static_cast<WORD>(bits), static_cast<WORD>(channels), static_cast<DWORD>(rate))),
                 result);
        if (result == MMSYSERR_NOERROR) {
            QCOMPARE(waveOutClose(device.Device), MMSYSERR_NOERROR);
        }
    }
};

QTEST_GUILESS_MAIN(TestWaveDevice)
#include "tst_WaveDevice.moc"
