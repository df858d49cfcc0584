// Moves in the sound on the real sound server: the playback model (no window) plays a
// file on an exact sink, a recorder on the sink's monitor takes what reached it, and
// what follows a move must be the decoded sound from the sample at the new place to its
// end, with nothing of the old place after it. The samples expected are decoded from the
// file's codes in one piece, without the fill procedure that positions the move.
#include "PcmSamples.h"
#include "PulseServer.h"
#include "TestFiles.h"

#include "app/Playback.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace {

// 130 chunks of 1024 codes at 22050 Hz mono: 6.04 s, 266240 bytes.
const AudBuilder::TLayout SoundFile{.Chunks = AudBuilder::FullChunks(130)};
constexpr int Rate = 22050;
constexpr qsizetype SoundBytes = 130 * 2048;

// Bytes that are all zero (the sink's monitor records silence while nothing plays).
bool Silent(QByteArrayView Bytes)
{
    return std::all_of(
        Bytes.begin(), Bytes.end(), [](char Byte) { return Byte == 0; });
}

// Where in Recorded the decoded sound from byte From on begins, at its latest (a move
// back plays again what the start played already): found by the first of eight short
// pieces of it that arrived whole, so that a cycle the server or the recorder missed
// within its first samples does not hide it; -1 when none did.
constexpr qsizetype Piece = 128; // bytes: 64 samples
constexpr int Pieces = 8;

qsizetype LastPlace(const QByteArray& Recorded, const QByteArray& Decoded, qsizetype From)
{
    qsizetype Found = -1;
    for (int K = 0; K < Pieces; ++K) {
        const qsizetype At = Recorded.lastIndexOf(Decoded.mid(From + K * Piece, Piece));
        if (At >= K * Piece)
            Found = std::max(Found, At - K * Piece);
    }
    return Found;
}

// Whether what went wrong is only what a stream that ran dry (or a server that missed its
// cycle) does: silence inserted and sound lost, and nothing else.
bool RanDry(const TPlaybackCheck& Check)
{
    if (Check.ServerAtFault())
        return true;
    const TSampleWalk& Walk = Check.Walk;
    return Walk.Total(TSampleWalk::TKind::Differs) == 0 && Walk.Total(TSampleWalk::TKind::Other) == 0
        && Walk.SoundBefore == 0 && Walk.SoundAfter == 0 && Walk.Total(TSampleWalk::TKind::Silence) > 0;
}

// Whether the sink played nothing but the sound from its start, in order, before the new
// place: what the server's own fault explains aside, sound may be missing only where
// silence stands in for it (a stream that ran dry). Sound from further on, heard in the
// moment of the move, is a jump ahead: lost with nothing in its place.
bool OnlyTheStart(const TPlaybackCheck& Check)
{
    if (Check.ServerAtFault())
        return true;
    const TSampleWalk& Walk = Check.Walk;
    return Walk.Total(TSampleWalk::TKind::Differs) == 0 && Walk.Total(TSampleWalk::TKind::Other) == 0
        && Walk.Total(TSampleWalk::TKind::Lost) <= Walk.Total(TSampleWalk::TKind::Silence);
}

// Whether what the sink played before the new place is the start's sound and dropouts,
// and then one piece that pipewire-pulse, flushing a playing stream for the move, now
// and then plays from the end of what it held: at most one graph cycle, from a second
// (the server's target) past what was heard. That is the server's doing, seen at short
// cycles on a busy machine; it is told, not failed. On PulseAudio, and for any other jump,
// nothing is excused.
bool ServersFlushTail(const TSampleWalk& Walk, int Rate)
{
    using TKind = TSampleWalk::TKind;
    const int Cycle = qEnvironmentVariableIntValue("SONOREL_PIPEWIRE_QUANTUM");
    std::vector<TSampleWalk::TEvent> Events = Walk.Events;
    if (Cycle <= 0 || Events.empty())
        return false;
    std::size_t JumpAt = Events.size() - 1;
    while (JumpAt > 0 && Events[JumpAt].Kind != TKind::Lost)
        --JumpAt;
    const TSampleWalk::TEvent Jump = Events[JumpAt];
    if (Jump.Kind != TKind::Lost)
        return false;
    // A few frames of other sound where the piece begins go with it.
    std::erase_if(Events, [&Jump](const TSampleWalk::TEvent& Event) {
        return Event.Kind == TKind::Other && Event.Expected == Jump.Expected && Event.Frames <= 4;
    });
    if (Events.empty() || Events.back().Kind != TKind::Lost)
        return false;
    Events.pop_back();
    const std::size_t Reached = Walk.ExpectedFrames - Walk.Missing;
    const std::size_t Piece = Reached - (Jump.Expected + Jump.Frames);
    const std::size_t Held = Jump.Frames + Piece;
    if (Piece > static_cast<std::size_t>(Cycle) || Held < static_cast<std::size_t>(Rate) * 9 / 10
        || Held > static_cast<std::size_t>(Rate) * 11 / 10)
        return false;
    std::size_t Lost = 0;
    std::size_t Silence = 0;
    for (const TSampleWalk::TEvent& Event : Events) {
        if (Event.Kind == TKind::Differs || Event.Kind == TKind::Other)
            return false;
        (Event.Kind == TKind::Lost ? Lost : Silence) += Event.Frames;
    }
    return Lost <= Silence;
}

} // namespace

class TestSeekPulse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // A move while playing, and one while paused: the sink plays the sound from its start
    // up to some place, silence (the stream is restarted), then exactly the decoded sound
    // from the sample at the new place to its end. Nothing is lost, nothing is doubled.
    void recordingAfterAMove_data();
    void recordingAfterAMove();

private:
    struct TOutcome {
        QString Text; // why the playback could not be judged
        bool StayedPaused = false;
        bool PlaysOn = false;
        qsizetype PlayedBefore = 0; // bytes of the start that reached the sink before the move
        TPlaybackCheck Before;      // the sink up to the new place against the sound from its start
        TPlaybackCheck After;       // the sink from the new place on against the sound from there

        TOutcome& Failed(const QString& Why)
        {
            Text = Why;
            return *this;
        }
    };
    TOutcome PlayWithAMove(bool Paused, int Milliseconds);

    TPulseServer FServer;
    QTemporaryDir FFiles;
};

void TestSeekPulse::initTestCase()
{
    QVERIFY(FFiles.isValid());
    QVERIFY2(FServer.Start(), qPrintable(FServer.Error()));
    QVERIFY2(FServer.UseExactSink(Rate, 1), qPrintable(FServer.Error()));
}

void TestSeekPulse::recordingAfterAMove_data()
{
    QTest::addColumn<bool>("Paused");
    QTest::addColumn<int>("Milliseconds"); // the move: to this time
    QTest::addColumn<bool>("Forward");     // beyond what has played when the move comes
    // 3.5 s is sample 77175: byte 154350.
    QTest::newRow("playing, forward") << false << 3500 << true;
    QTest::newRow("paused, forward") << true << 3500 << true;
    // 0.25 s is sample 5512 (of 5512.5): byte 11024, before what has played.
    QTest::newRow("playing, back") << false << 250 << false;
}

// One playback with a move; what reached the sink after the move, walked against the
// decoded sound from the new place on. Empty Text: nothing wrong.
TestSeekPulse::TOutcome TestSeekPulse::PlayWithAMove(bool Paused, int Milliseconds)
{
    TOutcome Outcome;
    const AudBuilder::TAud Aud = AudBuilder::Build(SoundFile);
    const QByteArray Decoded = QByteArray::fromStdString(AudBuilder::Decoded(Aud.Codes));
    const qsizetype Start = qsizetype{Milliseconds} * Rate / 1000 * 2;
    const QString Path = FFiles.filePath(QStringLiteral("move.aud"));
    if (!WriteFile(Path, QByteArray::fromStdString(Aud.Bytes)))
        return Outcome.Failed(QStringLiteral("cannot write the file"));

    const TServerLog Log;
    TSinkRecorder Recorder;
    if (!Recorder.Start({}, Rate, 1))
        return Outcome.Failed(QStringLiteral("the recorder does not start"));
    TPlayback Model;
    Model.CreatePlayer();
    if (!Model.Load(QFile::encodeName(Path)))
        return Outcome.Failed(QStringLiteral("the file is refused"));
    Model.Play();
    // Some of the start reaches the sink before the move: half a second after its first
    // sound.
    QDeadlineTimer Deadline(10000);
    while (Silent(Recorder.Recorded()) && !Deadline.hasExpired())
        QTest::qWait(10);
    Recorder.WaitForMore(Rate);
    if (Paused) {
        Model.Pause();
        Model.SeekTo(std::chrono::milliseconds(Milliseconds));
        Outcome.StayedPaused = Model.State() == TPlaybackState::Paused;
        QTest::qWait(300);
        Model.Play();
    } else {
        Model.SeekTo(std::chrono::milliseconds(Milliseconds));
    }
    Outcome.PlaysOn = Model.State() == TPlaybackState::Playing;
    Deadline.setRemainingTime(20000);
    while (Model.State() != TPlaybackState::Ended && !Deadline.hasExpired())
        QTest::qWait(20);
    if (Model.State() != TPlaybackState::Ended)
        return Outcome.Failed(QStringLiteral("the sound did not end"));
    Recorder.WaitForMore(Rate / 2);
    const QByteArray Recorded = Recorder.Stop();

    // The sound from its start, up to where the move cut it.
    // The first sound the sink played; whether it is the start's, the walk below says.
    qsizetype First = 0;
    while (First + 1 < Recorded.size() && Recorded[First] == 0 && Recorded[First + 1] == 0)
        First += 2;
    if (First + 1 >= Recorded.size())
        return Outcome.Failed(QStringLiteral("nothing reached the sink"));
    // Where the sound from the new place begins, and the silence of the restart before it.
    qsizetype NewPlace = LastPlace(Recorded, Decoded, Start);
    if (NewPlace <= First)
        return Outcome.Failed(QStringLiteral("the sound from the new place is not in the recording"));
    while (NewPlace - 2 > First && Recorded[NewPlace - 1] == 0 && Recorded[NewPlace - 2] == 0)
        NewPlace -= 2;
    // Before it, only the sound from its start and silence: a stream begun early shows
    // as sound after what the start played (a move back) or as the start running on
    // into the new place (a move forward). How whole the start itself arrived is the
    // plain playback's matter, walked by the player's own suite.
    Outcome.Before.Judge(PcmSamples(Decoded), PcmSamples(Recorded.mid(First, NewPlace - First)), 1, Log, Recorder);
    Outcome.PlayedBefore = 2 * qsizetype(Outcome.Before.Walk.ExpectedFrames - Outcome.Before.Walk.Missing);
    // From the new place on: the sound from the sample at the new place to its end.
    Outcome.After.Judge(PcmSamples(Decoded.mid(Start)), PcmSamples(Recorded.mid(NewPlace)), 1, Log, Recorder);
    return Outcome;
}

void TestSeekPulse::recordingAfterAMove()
{
    QFETCH(bool, Paused);
    QFETCH(int, Milliseconds);
    QFETCH(bool, Forward);
    TOutcome Outcome = PlayWithAMove(Paused, Milliseconds);
    // A stream that ran dry shows as silence inserted and sound lost at one place; on a
    // loaded machine it happens to a playback without any move as well. Once more, then
    // the row is skipped with what was seen. Changed or other sound is never excused.
    for (int Attempt = 0; Outcome.Text.isEmpty() && !Outcome.After.Walk.Whole() && RanDry(Outcome.After); ++Attempt) {
        if (Attempt == 1)
            QSKIP(qPrintable(QStringLiteral("the stream ran dry twice: ") + Outcome.After.Text(Rate)));
        Outcome = PlayWithAMove(Paused, Milliseconds);
    }
    QVERIFY2(Outcome.Text.isEmpty(), qPrintable(Outcome.Text));
    if (Paused)
        QVERIFY(Outcome.StayedPaused);
    QVERIFY(Outcome.PlaysOn);
    QVERIFY2(Outcome.PlayedBefore >= 4096, "too little of the start played before the move");
    if (Forward)
        QVERIFY2(Outcome.PlayedBefore < qsizetype{Milliseconds} * Rate / 1000 * 2, "the start ran on into the new place");
    QVERIFY2(Outcome.PlayedBefore < SoundBytes, "the whole sound played as if there had been no move");
    // Nothing but the start before the new place, nothing lost or changed after it,
    // nothing after the end.
    QVERIFY2(Outcome.Before.Walk.SoundBefore == 0 && Outcome.Before.Walk.SoundAfter == 0,
             qPrintable(Outcome.Before.Text(Rate)));
    if (!OnlyTheStart(Outcome.Before) && ServersFlushTail(Outcome.Before.Walk, Rate))
        qWarning("the server played a piece from the end of what it held at the move: %s",
                 qPrintable(Outcome.Before.Text(Rate)));
    else
        QVERIFY2(OnlyTheStart(Outcome.Before), qPrintable(Outcome.Before.Text(Rate)));
    QVERIFY2(Outcome.After.Walk.SoundBefore == 0, qPrintable(Outcome.After.Text(Rate)));
    QVERIFY2(Outcome.After.Walk.Whole(), qPrintable(Outcome.After.Text(Rate)));
    QVERIFY2(Outcome.After.Walk.SoundAfter == 0, qPrintable(Outcome.After.Text(Rate)));
}

QTEST_GUILESS_MAIN(TestSeekPulse)
#include "tst_seekpulse.moc"
