// The guarantees of the wave output layer (the list at the top of WaveOut.h): order,
// reports for every buffer, pause, reset, close, calls from inside the callback, header
// and format checks. Every case runs on the simulated device; those that need no manual
// completion run on the sound server too, so that the simulated device, on which the
// window's suites run, keeps behaving like the real one. The sound server is the one
// PULSE_SERVER names, or a private one started here.

#include "DeviceRecorder.h"
#include "PulseServer.h"
#include "SilentSoundServer.h"
#include "TraceLines.h"
#include "audio/PulseWaveBackend.h"
#include "audio/SimWaveBackend.h"
#include "audio/Trace.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

QByteArray Q(const std::string& Text) { return QByteArray::fromStdString(Text); }

// Two seconds of 16-bit mono at 22050 Hz: on the sound server a buffer of this length
// is still queued when the test looks at it.
constexpr DWORD LongBuffer = 88200;

} // namespace

class TestWaveDevice : public QObject {
    Q_OBJECT

    TPulseServer Server;
    std::shared_ptr<TSimWaveBackend> Sim; // set while a case runs on the simulated device

    // Installs the backend of the row; false (with the test failed) when the sound server
    // cannot be reached.
    bool UseBackend(const QByteArray& Backend)
    {
        if (Backend == "pulse") {
            // With PULSE_SERVER given (./test.sh) nothing is started: starting runs pactl,
            // and ThreadSanitizer's runtime aborts in the child process Qt starts it in.
            if (!qEnvironmentVariableIsSet("PULSE_SERVER") && !Server.Start()) {
                QTest::qFail(qPrintable(Server.Error()), __FILE__, __LINE__);
                return false;
            }
            InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
            return true;
        }
        Sim = std::make_shared<TSimWaveBackend>();
        Sim->SetRecording(true);
        InstallWaveBackend(Sim);
        return true;
    }

    static void BackendRows()
    {
        QTest::addColumn<QByteArray>("backend");
        QTest::newRow("sim") << QByteArray("sim");
        QTest::newRow("pulse") << QByteArray("pulse");
    }

private Q_SLOTS:
    void cleanup()
    {
        InstallWaveBackend(nullptr);
        Sim.reset();
    }

    void cleanupTestCase() { Server.Stop(); }

    void reportsInWriteOrder_data()
    {
        QTest::addColumn<QByteArray>("backend");
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("sim immediate") << QByteArray("sim") << QByteArray("immediate");
        QTest::newRow("sim paced") << QByteArray("sim") << QByteArray("paced");
        QTest::newRow("sim manual") << QByteArray("sim") << QByteArray("manual");
        QTest::newRow("pulse") << QByteArray("pulse") << QByteArray("server");
    }

    // Every written buffer, length 0 included, is reported once, in write order, with its
    // done flag, on the layer's thread; open and close are reported around them.
    void reportsInWriteOrder()
    {
        QFETCH(QByteArray, backend);
        QFETCH(QByteArray, mode);
        if (!UseBackend(backend))
            return;
        if (mode == "paced")
            Sim->SetPaced(1'000'000);
        else if (mode == "manual")
            Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        const DWORD Lengths[] = {100, 0, 3000, 0, 2};
        for (int Index = 0; Index < 5; ++Index)
            QCOMPARE(Device.Write(Index, Lengths[Index], static_cast<char>(Index + 1), Index == 4), MMSYSERR_NOERROR);
        if (mode == "manual") {
            for (int Index = 0; Index < 5; ++Index)
                QVERIFY(Sim->CompleteNext());
            QVERIFY(!Sim->CompleteNext());
        }
        QVERIFY(Device.WaitFor("done 4"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 done 3 done 4 close"));
        QVERIFY(!Device.OnCallerThread());
        if (!Sim)
            return;
        const auto Writes = Sim->Writes();
        QCOMPARE(Writes.size(), std::size_t{5});
        for (int Index = 0; Index < 5; ++Index)
            QCOMPARE(Writes[Index].Bytes,
                     std::vector<std::uint8_t>(Lengths[Index], static_cast<std::uint8_t>(Index + 1)));
    }

    // A writer that falls behind, writing each buffer only once the one before has been
    // reported, gets every buffer reported: the server runs dry between them. The device
    // drains once, for the buffer marked last, and not whenever it has nothing more.
    void writerFallingBehind()
    {
        if (!UseBackend("pulse"))
            return;
        SetAudioTraceSink(&KeepTraceLine);
        const auto StopTrace = qScopeGuard([] { SetAudioTraceSink(nullptr); });
        TakeTraceLines();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        for (int Index = 0; Index < 3; ++Index) {
            // A fifth of a second each.
            QCOMPARE(Device.Write(Index, 8820, static_cast<char>(Index + 1), Index == 2), MMSYSERR_NOERROR);
            QVERIFY(Device.WaitFor("done " + std::to_string(Index)));
        }
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
        int Drains = 0;
        for (const std::string& Line : TakeTraceLines())
            Drains += Line.starts_with("drain begun") ? 1 : 0;
        QCOMPARE(Drains, 1);
    }

    void pauseHoldsBuffers_data() { reportsInWriteOrder_data(); }

    // Nothing finishes while paused, whatever the mode; restart goes on in order.
    void pauseHoldsBuffers()
    {
        QFETCH(QByteArray, backend);
        QFETCH(QByteArray, mode);
        if (!UseBackend(backend))
            return;
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        waveOutPause(Device.Device);
        if (mode == "paced")
            Sim->SetPaced(100'000'000);
        else if (mode == "manual")
            Sim->SetManual();
        QCOMPARE(Device.Write(0, 10), MMSYSERR_NOERROR);
        QCOMPARE(Device.Write(1, 10, 0, true), MMSYSERR_NOERROR);
        if (Sim) {
            QVERIFY(!Sim->CompleteNext());
            Sim->WaitIdle();
        } else {
            // The server would have played 20 bytes many times over by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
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

    void positionFollowsTheSound_data() { BackendRows(); }

    // waveOutGetPosition counts what has played: at the format's rate while playing (to
    // 10 ms, measured between two reads), not while paused, from 0 again after a reset,
    // and never beyond what was written.
    void positionFollowsTheSound()
    {
        QFETCH(QByteArray, backend);
        if (!UseBackend(backend))
            return;
        if (Sim)
            Sim->SetPaced(44100);
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR); // 16-bit mono at 22050 Hz: 44100 bytes a second
        std::uint64_t Played = 1;
        QCOMPARE(waveOutGetPosition(nullptr, &Played), MMSYSERR_INVALHANDLE);
        QCOMPARE(waveOutGetPosition(Device.Device, nullptr), MMSYSERR_INVALPARAM);
        QCOMPARE(waveOutGetPosition(Device.Device, &Played), MMSYSERR_NOERROR);
        QCOMPARE(Played, std::uint64_t{0});
        const auto Read = [&Device] {
            std::uint64_t Bytes = 0;
            waveOutGetPosition(Device.Device, &Bytes);
            return Bytes;
        };
        using TClock = std::chrono::steady_clock;
        const auto Ms = [](TClock::duration Time) {
            return std::chrono::duration_cast<std::chrono::microseconds>(Time).count() / 1000.0;
        };

        QCOMPARE(Device.Write(0, LongBuffer), MMSYSERR_NOERROR);
        QTRY_VERIFY(Read() > 0);
        const TClock::time_point Before1 = TClock::now();
        const std::uint64_t First = Read();
        const TClock::time_point After1 = TClock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const TClock::time_point Before2 = TClock::now();
        const std::uint64_t Second = Read();
        const TClock::time_point After2 = TClock::now();
        const double Moved = static_cast<double>(Second - First) / 44.1;
        QVERIFY2(Second >= First && Moved >= Ms(Before2 - After1) - 10 && Moved <= Ms(After2 - Before1) + 10,
                 qPrintable(QStringLiteral("%1 ms played in %2..%3 ms").arg(Moved).arg(Ms(Before2 - After1))
                                .arg(Ms(After2 - Before1))));

        waveOutPause(Device.Device);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the server has heard it
        const std::uint64_t Paused = Read();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QVERIFY2(Read() - Paused <= 441, qPrintable(QString::number(Read() - Paused)));

        QCOMPARE(waveOutReset(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Read(), std::uint64_t{0});
        QCOMPARE(Device.Write(1, 4410, 0, true), MMSYSERR_NOERROR);
        waveOutRestart(Device.Device);
        QVERIFY(Device.WaitFor("done 1"));
        // The sound server's clock may stop short of the end by its sink's latency.
        if (Sim)
            QCOMPARE(Read(), std::uint64_t{4410});
        else
            QVERIFY2(Read() <= 4410, qPrintable(QString::number(Read())));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
    }

    void resetReportsEverything_data() { BackendRows(); }

    // Reset reports every queued buffer before it returns, also on a paused device.
    void resetReportsEverything()
    {
        QFETCH(QByteArray, backend);
        if (!UseBackend(backend))
            return;
        if (Sim)
            Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        // The first buffer finishes; on the server the others are still playing.
        Device.Write(0, 50);
        Device.Write(1, Sim ? 50 : LongBuffer);
        Device.Write(2, Sim ? 50 : LongBuffer);
        if (Sim)
            QVERIFY(Sim->CompleteNext());
        QVERIFY(Device.WaitFor("done 0"));
        waveOutPause(Device.Device);
        QCOMPARE(waveOutReset(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
    }

    void callsFromInsideTheCallback_data() { BackendRows(); }

    // From inside the callback, reset delivers the rest inline, close and a new open work,
    // and nothing comes for the closed device afterwards.
    void callsFromInsideTheCallback()
    {
        QFETCH(QByteArray, backend);
        if (!UseBackend(backend))
            return;
        if (Sim)
            Sim->SetManual();
        TDeviceRecorder Device;
        TDeviceRecorder Second;
        Device.Hook = [&Second](TDeviceRecorder& Self, UINT Msg, WAVEHDR* Header) {
            if (Msg == WOM_DONE && Header == &Self.Headers[0]) {
                waveOutReset(Self.Device);
                waveOutClose(Self.Device);
                Second.Open();
                Second.Write(0, 10, 0, true);
            }
        };
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        Device.Write(0, 50);
        Device.Write(1, Sim ? 50 : LongBuffer);
        Device.Write(2, Sim ? 50 : LongBuffer);
        if (Sim)
            QVERIFY(Sim->CompleteNext());
        QVERIFY(Device.WaitFor("close"));
        if (Sim)
            Sim->WaitIdle();
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
        if (Sim) {
            QCOMPARE(Sim->OpenDevices(), 1);
            QVERIFY(Sim->CompleteNext());
        }
        QVERIFY(Second.WaitFor("done 0"));
        QCOMPARE(waveOutClose(Second.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open done 0 done 1 done 2 close"));
    }

    void headerChecks_data() { BackendRows(); }

    // Header and handle checks: unprepared writes and double writes are refused, unprepare
    // is harmless on a header never prepared and refused while it is queued.
    void headerChecks()
    {
        QFETCH(QByteArray, backend);
        if (!UseBackend(backend))
            return;
        if (Sim)
            Sim->SetManual();
        TDeviceRecorder Device;
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        WAVEHDR Loose{};
        QCOMPARE(waveOutWrite(Device.Device, &Loose, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Loose, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(waveOutPrepareHeader(Device.Device, &Loose, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
        QCOMPARE(Device.Write(0, Sim ? 10 : LongBuffer), MMSYSERR_NOERROR);
        QCOMPARE(waveOutWrite(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
        waveOutReset(Device.Device);
        QCOMPARE(waveOutUnprepareHeader(Device.Device, &Device.Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        QCOMPARE(Device.Headers[0].dwFlags & WHDR_PREPARED, DWORD{0});
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
    }

    // On a server that takes the connection and never answers, the open returns long
    // before the device's 5 s wait could have passed and written buffers wait: none
    // finishes, the failure is reported once, after the open, with its reason; close is
    // refused while buffers wait, a reset hands every one back, and close works.
    void silentServer()
    {
        const TSilentSoundServer Silent;
        QVERIFY(Silent.Listening());
        InstallWaveBackend(std::make_shared<TPulseWaveBackend>());
        TDeviceRecorder Device;
        const auto Before = std::chrono::steady_clock::now();
        QCOMPARE(Device.Open(), MMSYSERR_NOERROR);
        QVERIFY(std::chrono::steady_clock::now() - Before < std::chrono::seconds(5));
        QCOMPARE(Device.Write(0, 100, 1), MMSYSERR_NOERROR);
        QCOMPARE(waveOutPause(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(waveOutRestart(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Device.Write(1, 100, 2, true), MMSYSERR_NOERROR);
        QCOMPARE(Q(waveOutErrorText(Device.Device)), QByteArray());
        QVERIFY(Device.WaitFor("failed", std::chrono::seconds(20)));
        QCOMPARE(Q(waveOutErrorText(Device.Device)), QByteArray("no sound server answered"));
        QCOMPARE(Silent.Accepted(), 1);
        QCOMPARE(waveOutClose(Device.Device), WAVERR_STILLPLAYING);
        QCOMPARE(waveOutReset(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open failed done 0 done 1"));
        QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
        QCOMPARE(Q(Device.Log()), QByteArray("open failed done 0 done 1 close"));
        QVERIFY(!Device.OnCallerThread());
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("backend");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<uint>("result");
        for (const QByteArray& Backend : {QByteArray("sim"), QByteArray("pulse")}) {
            const auto Row = [&Backend](const char* Name) -> QTestData& {
                return QTest::addRow("%s %s", Backend.constData(), Name) << Backend;
            };
            Row("16-bit mono") << 16 << 1 << 22050 << uint(MMSYSERR_NOERROR);
            Row("8-bit stereo") << 8 << 2 << 44100 << uint(MMSYSERR_NOERROR);
            Row("12-bit") << 12 << 1 << 22050 << uint(WAVERR_BADFORMAT);
            Row("no channels") << 16 << 0 << 22050 << uint(WAVERR_BADFORMAT);
            Row("rate 0") << 16 << 1 << 0 << uint(WAVERR_BADFORMAT);
        }
    }

    // A format the device cannot play is refused at open.
    void formats()
    {
        QFETCH(QByteArray, backend);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(uint, result);
        if (!UseBackend(backend))
            return;
        TDeviceRecorder Device;
        QCOMPARE(uint(Device.Open(static_cast<WORD>(bits), static_cast<WORD>(channels), static_cast<DWORD>(rate))),
                 result);
        if (result == MMSYSERR_NOERROR)
            QCOMPARE(waveOutClose(Device.Device), MMSYSERR_NOERROR);
    }
};

QTEST_GUILESS_MAIN(TestWaveDevice)
#include "tst_WaveDevice.moc"
