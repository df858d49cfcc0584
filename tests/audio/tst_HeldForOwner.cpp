// What the sound layer holds until its owner is there (a file's sound starts before the
// playback model and the log exist): the player's notifications in TNotifyRelay, and the
// device's trace lines between HoldAudioTrace and ReleaseAudioTrace. A thread raises them
// while the owner takes over at a chosen moment; every one must arrive once, in order,
// wherever the take-over falls. Run under ThreadSanitizer it also shows the hand-over
// free of races.

#include "audio/NotifyRelay.h"
#include "audio/Trace.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Count = 400;

// The lines the released sink received, from whichever thread.
std::mutex ReceivedLock;
std::vector<std::string> Received;

void ReceiveLine(const char* Line)
{
    const std::lock_guard<std::mutex> Guard(ReceivedLock);
    Received.emplace_back(Line);
}

// Waits until the raising thread has raised At, or has ended.
void WaitFor(const std::atomic<int>& Raised, int At)
{
    while (Raised.load() < At)
        std::this_thread::yield();
}

} // namespace

class TestHeldForOwner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Notifications raised before, during and after the take-over reach the target
    // once each and in order; only the last says the playback finished.
    void relayHandsOverEveryNotification_data();
    void relayHandsOverEveryNotification();
    // Trace lines traced before, during and after the release reach the sink once each
    // and in order; released to none, they are dropped and tracing is off.
    void heldTraceReleasedOnce_data();
    void heldTraceReleasedOnce();
    void droppedTraceTurnsTracingOff();
};

void TestHeldForOwner::relayHandsOverEveryNotification_data()
{
    QTest::addColumn<int>("AttachAt"); // notifications raised when the owner takes over
    QTest::newRow("before any") << 0;
    QTest::newRow("while they come") << Count / 2;
    QTest::newRow("after the last") << Count;
}

void TestHeldForOwner::relayHandsOverEveryNotification()
{
    QFETCH(int, AttachAt);
    TNotifyRelay Relay;
    std::atomic<int> Raised{0};
    std::thread Player([&] {
        for (int Index = 0; Index < Count; ++Index) {
            Relay.Notify(Index, Index == Count - 1);
            Raised.store(Index + 1);
        }
    });
    WaitFor(Raised, AttachAt);
    // The relay calls the target under its own lock, whichever thread it is on.
    std::vector<std::pair<std::int32_t, bool>> Seen;
    Relay.Attach([&Seen](std::int32_t Position, bool Finished) { Seen.emplace_back(Position, Finished); });
    Player.join();
    QCOMPARE(int(Seen.size()), Count);
    for (int Index = 0; Index < Count; ++Index) {
        QCOMPARE(Seen[Index].first, Index);
        QCOMPARE(Seen[Index].second, Index == Count - 1);
    }
}

void TestHeldForOwner::heldTraceReleasedOnce_data()
{
    QTest::addColumn<int>("ReleaseAt"); // lines traced when the log takes over
    QTest::newRow("before any") << 0;
    QTest::newRow("while they come") << Count / 2;
    QTest::newRow("after the last") << Count;
}

void TestHeldForOwner::heldTraceReleasedOnce()
{
    QFETCH(int, ReleaseAt);
    Received.clear();
    HoldAudioTrace();
    std::atomic<int> Traced{0};
    std::thread Device([&] {
        for (int Index = 0; Index < Count; ++Index) {
            AudioTrace("line %d", Index);
            Traced.store(Index + 1);
        }
    });
    WaitFor(Traced, ReleaseAt);
    ReleaseAudioTrace(&ReceiveLine);
    Device.join();
    SetAudioTraceSink(nullptr);
    QCOMPARE(int(Received.size()), Count);
    for (int Index = 0; Index < Count; ++Index)
        QCOMPARE(Received[Index], "line " + std::to_string(Index));
}

void TestHeldForOwner::droppedTraceTurnsTracingOff()
{
    Received.clear();
    HoldAudioTrace();
    AudioTrace("held");
    QVERIFY(AudioTraceOn());
    ReleaseAudioTrace(nullptr);
    QVERIFY(!AudioTraceOn());
    AudioTrace("after");
    // Holding again starts from nothing: what was dropped stays dropped.
    HoldAudioTrace();
    ReleaseAudioTrace(&ReceiveLine);
    SetAudioTraceSink(nullptr);
    QVERIFY(Received.empty());
}

QTEST_APPLESS_MAIN(TestHeldForOwner)
#include "tst_HeldForOwner.moc"
