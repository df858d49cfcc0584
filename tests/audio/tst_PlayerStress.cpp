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
    if (Restart) {
        CallsThisPass = 0;
    }
    ++CallsThisPass;
    static_cast<std::uint8_t*>(Buffer)[0] = static_cast<std::uint8_t>(CallsThisPass);
    if (CallsThisPass < EndAfter.load()) {
        return frMore;
    }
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
        int steps = 4000;
        if (const char* text = std::getenv("SONOREL_STRESS_STEPS")) {
            steps = std::atoi(text);
        }
        auto sim = std::make_shared<TSimWaveBackend>();
        sim->SetRecording(false);
        InstallWaveBackend(sim);
        TNotes notes;
        std::mt19937 random(seed);
        const auto pick = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };

        {
            TPlayer player;
            player.SetFormat(16, 1, 22050, &StressFill, notes.Sink());
            player.SetBufferSize(2048);
            int plays = 0;
            int quietCount = -1; // notifications seen while closed, -1 while open
            for (int step = 0; step < steps; ++step) {
                const int op = pick(0, 99);
                if (op < 25) {
                    EndAfter = pick(1, 12);
                    EndKind = pick(0, 9) == 0 ? pick(1, 2) : 0;
                    const int loops = pick(-1, 3);
                    if (player.Play(loops)) {
                        ++plays;
                    }
                    quietCount = -1;
                } else if (op < 40) {
                    player.Pause();
                } else if (op < 55) {
                    player.Resume();
                } else if (op < 65) {
                    player.Stop();
                } else if (op < 69) {
                    player.SetBufferCount(pick(1, 9));
                } else if (op < 73) {
                    player.SetBufferSize(pick(1000, 6000));
                } else if (op < 75) {
                    player.SetFormat(16, 1, 22050, &StressFill, notes.Sink());
                } else if (op < 80) {
                    switch (pick(0, 2)) {
                    case 0:
                        sim->SetImmediate();
                        break;
                    case 1:
                        sim->SetPaced(static_cast<std::uint32_t>(pick(200'000, 20'000'000)));
                        break;
                    default:
                        sim->SetManual();
                        break;
                    }
                } else if (op < 85) {
                    sim->CompleteNext();
                } else if (op < 90) {
                    sim->FailWrite(pick(0, 6));
                } else if (op < 92) {
                    sim->FailNextOpen();
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(pick(0, 300)));
                }

                const TPlayerProbe::TView view = TPlayerProbe::Look(player);
                QCOMPARE(view.Pending, view.Queued - view.Done);
                if (view.Active) {
                    QVERIFY(view.DeviceOpen);
                    QCOMPARE(view.BuffersHeld, view.BufferCount);
                    QCOMPARE(view.HeadersHeld, view.BufferCount);
                } else {
                    QVERIFY(!view.DeviceOpen);
                    QVERIFY(!view.Paused);
                    QCOMPARE(view.BuffersHeld, 0);
                    QCOMPARE(view.HeadersHeld, 0);
                    QCOMPARE(sim->OpenDevices(), 0);
                    if (quietCount >= 0) {
                        QCOMPARE(notes.Count(), quietCount);
                    }
                    quietCount = notes.Count();
                }
                QVERIFY(notes.Finished() <= plays);
            }
            sim->SetImmediate();
            // The run did exercise both ends: playbacks started and some ended by themselves.
            QVERIFY(plays > steps / 10);
            QVERIFY(notes.Finished() > 0);
        }
        QCOMPARE(sim->OpenDevices(), 0);
        InstallWaveBackend(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPlayerStress)
#include "tst_PlayerStress.moc"
