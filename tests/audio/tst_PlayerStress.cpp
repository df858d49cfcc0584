// Thousands of random Play/Pause/Resume/Stop/setter calls against a simulated device that
// finishes buffers on its own thread, with the player's invariants checked after every
// step, and the device's record of writes checked against the fills: every fill is
// numbered in its buffer, and the numbers must reach the device once each and in order.
// Run under ThreadSanitizer it also shows that no two fills ever overlap (the fill's
// counters below are deliberately plain variables) and that the stop/refill handshake is
// free of races and deadlocks.

#include "PlayerFixtures.h"
#include "PlayerProbe.h"
#include "audio/Player.h"
#include "audio/SimWaveBackend.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

// How a stress fill ends a pass: after EndAfter calls, with frEnd, frNone or an exception.
std::atomic<int> EndAfter{4};
std::atomic<int> EndKind{0};
// Touched only by fills, which the player never runs at once.
int CallsThisPass = 0;
std::uint32_t FillNumber = 0; // fills made since the start of the run

// Writes the fill's number into the first bytes of its buffer, where the device's
// record shows it (an empty write, after frNone or an exception, shows nothing).
std::uint8_t StressFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart)
        CallsThisPass = 0;
    ++CallsThisPass;
    ++FillNumber;
    std::memcpy(Buffer, &FillNumber, sizeof FillNumber);
    if (CallsThisPass < EndAfter.load())
        return frMore;
    switch (EndKind.load()) {
    case 0:
        Len /= 2;
        return frEnd;
    case 1:
        return frNone;
    default:
        throw std::runtime_error("stress read error");
    }
}

// Follows the device's record of writes. On one device, the fills arrive one after the
// other, each once; an empty write ends what the device receives. A device may lose its
// last fill (a stop began during it, or its write failed), no more.
class TWriteChecker {
public:
    // Checks the writes made since the previous call; an empty text when they are right.
    std::string Check(const std::vector<TSimWaveBackend::TWrite>& Writes)
    {
        for (const auto& Write : Writes) {
            ++FWrites;
            if (Write.Device != FDevice) {
                if (Write.Device < FDevice)
                    return "a write reached a device closed before";
                FDevice = Write.Device;
                FEnded = false;
                FLastOnDevice = 0;
            }
            if (FEnded)
                return "device " + std::to_string(FDevice) + " received a write after an empty one";
            if (Write.Bytes.empty()) {
                FEnded = true;
                continue;
            }
            std::uint32_t Number = 0;
            std::memcpy(&Number, Write.Bytes.data(), sizeof Number);
            if (Number <= FLastNumber)
                return "fill " + std::to_string(Number) + " reached the device after fill "
                    + std::to_string(FLastNumber);
            if (FLastOnDevice != 0 && Number != FLastOnDevice + 1)
                return "fill " + std::to_string(Number) + " followed fill " + std::to_string(FLastOnDevice)
                    + " on one device";
            FLastNumber = Number;
            FLastOnDevice = Number;
        }
        return {};
    }

    int Writes() const { return FWrites; }

private:
    int FWrites = 0;
    int FDevice = 0;
    bool FEnded = false;
    std::uint32_t FLastNumber = 0;
    std::uint32_t FLastOnDevice = 0;
};

} // namespace

class TestPlayerStress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomCalls_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
        QTest::newRow("seed 3") << 3u;
    }

    // Random operations keep the invariants: a closed player holds no buffer and no device
    // and raises nothing until the next Play; FPending = FQueued - FDone; an active player
    // holds its whole ring; no playback finishes twice.
    void randomCalls()
    {
        QFETCH(unsigned, seed);
        int Steps = 4000;
        if (const char* Text = std::getenv("SONOREL_STRESS_STEPS"))
            Steps = std::atoi(Text);
        auto Sim = std::make_shared<TSimWaveBackend>();
        Sim->SetRecording(true); // checked and taken every few steps
        InstallWaveBackend(Sim);
        FillNumber = 0;
        TWriteChecker Checker;
        TNotes Notes;
        std::mt19937 Random(seed);
        const auto Pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Random); };

        {
            TPlayer Player;
            Player.SetFormat(16, 1, 22050, &StressFill, Notes.Sink());
            Player.SetBufferSize(2048);
            int Plays = 0;
            int QuietCount = -1; // notifications seen while closed, -1 while open
            for (int Step = 0; Step < Steps; ++Step) {
                const int Op = Pick(0, 99);
                if (Op < 25) {
                    EndAfter = Pick(1, 12);
                    EndKind = Pick(0, 9) == 0 ? Pick(1, 2) : 0;
                    const int Loops = Pick(-1, 3);
                    if (Player.Play(Loops))
                        ++Plays;
                    QuietCount = -1;
                } else if (Op < 40) {
                    Player.Pause();
                } else if (Op < 55) {
                    Player.Resume();
                } else if (Op < 65) {
                    Player.Stop();
                } else if (Op < 69) {
                    Player.SetBufferCount(Pick(1, 9));
                } else if (Op < 73) {
                    Player.SetBufferSize(Pick(1000, 6000));
                } else if (Op < 75) {
                    Player.SetFormat(16, 1, 22050, &StressFill, Notes.Sink());
                } else if (Op < 80) {
                    switch (Pick(0, 2)) {
                    case 0:
                        Sim->SetImmediate();
                        break;
                    case 1:
                        Sim->SetPaced(static_cast<std::uint32_t>(Pick(200'000, 20'000'000)));
                        break;
                    default:
                        Sim->SetManual();
                        break;
                    }
                } else if (Op < 85) {
                    Sim->CompleteNext();
                } else if (Op < 90) {
                    Sim->FailWrite(Pick(0, 6));
                } else if (Op < 92) {
                    Sim->FailNextOpen();
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(Pick(0, 300)));
                }

                const TPlayerProbe::TView View = TPlayerProbe::Look(Player);
                QCOMPARE(View.Pending, View.Queued - View.Done);
                if (View.Active) {
                    QVERIFY(View.DeviceOpen);
                    QCOMPARE(View.BuffersHeld, View.BufferCount);
                    QCOMPARE(View.HeadersHeld, View.BufferCount);
                } else {
                    QVERIFY(!View.DeviceOpen);
                    QVERIFY(!View.Paused);
                    QCOMPARE(View.BuffersHeld, 0);
                    QCOMPARE(View.HeadersHeld, 0);
                    QCOMPARE(Sim->OpenDevices(), 0);
                    if (QuietCount >= 0)
                        QCOMPARE(Notes.Count(), QuietCount);
                    QuietCount = Notes.Count();
                }
                QVERIFY(Notes.Finished() <= Plays);
                const std::string Fault = Checker.Check(Sim->TakeWrites());
                QVERIFY2(Fault.empty(), Fault.c_str());
            }
            Sim->SetImmediate();
            // The run did exercise both ends: playbacks started and some ended by themselves.
            QVERIFY(Plays > Steps / 10);
            QVERIFY(Notes.Finished() > 0);
        }
        QCOMPARE(Sim->OpenDevices(), 0);
        // Every fill reached the device, but for at most one per device opened.
        const std::string Fault = Checker.Check(Sim->TakeWrites());
        QVERIFY2(Fault.empty(), Fault.c_str());
        QVERIFY(Checker.Writes() > Steps / 10);
        QVERIFY(std::int64_t{FillNumber} - Checker.Writes() <= Sim->Counts().Opens);
        InstallWaveBackend(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPlayerStress)
#include "tst_PlayerStress.moc"
