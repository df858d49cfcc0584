// Thousands of random Play/Pause/Resume/Stop/setter calls against a simulated device that
// finishes buffers on its own thread, with the player's invariants checked after every
// step. Run under ThreadSanitizer it also shows that no two fills ever overlap (the fill's
// counter below is deliberately a plain variable) and that the stop/refill handshake is
// free of races and deadlocks.

#include "PlayerFixtures.h"
#include "PlayerProbe.h"
#include "audio/Player.h"
#include "audio/SimWaveBackend.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace {

// How a stress fill ends a pass: after EndAfter calls, with frEnd, frNone or an exception.
std::atomic<int> EndAfter{4};
std::atomic<int> EndKind{0};
int CallsThisPass = 0; // touched only by fills, which the player never runs at once

std::uint8_t StressFill(void* Buffer, std::int32_t& Len, bool Restart)
{
    if (Restart)
        CallsThisPass = 0;
    ++CallsThisPass;
    static_cast<std::uint8_t*>(Buffer)[0] = static_cast<std::uint8_t>(CallsThisPass);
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
        Sim->SetRecording(false);
        InstallWaveBackend(Sim);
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
            }
            Sim->SetImmediate();
            // The run did exercise both ends: playbacks started and some ended by themselves.
            QVERIFY(Plays > Steps / 10);
            QVERIFY(Notes.Finished() > 0);
        }
        QCOMPARE(Sim->OpenDevices(), 0);
        InstallWaveBackend(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPlayerStress)
#include "tst_PlayerStress.moc"
