#pragma once

// Helpers for tests that play through a real sound server (Qt Core only).
//
// TPulseServer makes sure a PulseAudio server is there: it uses the one PULSE_SERVER names
// (./test.sh starts a private one and exports it), or else starts a private server of its
// own with scripts/pulse-server.sh (a null sink "sonorel_sink" at 22050 Hz mono s16le as
// the default sink) and points PULSE_SERVER at it for this process and its children,
// until Stop() or destruction.
//
// The sink the tests record must not rewind: PulseAudio's null sink rewinds when a stream
// starts or resumes, and its monitor then loses the first milliseconds of the sound,
// although they were played. UseExactSink() loads a null sink of its own that never
// rewinds (s16le, by default 22050 Hz mono; another rate or channel count replaces the
// sink loaded before) and makes it the default sink of this process and its children
// through PULSE_SINK; Stop() unloads it.
//
// TSinkRecorder records what reaches the sink (PULSE_SINK's, else "sonorel_sink"), through parec on the sink's monitor,
// into a temporary file, and hands the bytes over at Stop(). The null sink's monitor delivers silence while nothing
// plays, so a recording grows steadily from Start() on.
//
//     TPulseServer server;
//     QVERIFY2(server.Start(), qPrintable(server.Error()));
//     QVERIFY2(server.UseExactSink(), qPrintable(server.Error()));
//     TSinkRecorder recorder;
//     QVERIFY(recorder.Start());
//     ... play ...
//     recorder.WaitForMore(22050);            // let the tail arrive (0.5 s of mono s16)
//     const QByteArray pcm = recorder.Stop(); // s16le, 22050 Hz, 1 channel
//
// TServerLog reads what the server wrote to its logs since the object was made: the
// cycles the server missed (PipeWire's "client too slow" and xruns: the server, not a
// client, was late for the graph) and the playback streams that ran dry before their end
// (PipeWire's front end, when it logs at debug level: a client did not hand over its
// data in time). PulseAudio logs neither at its log level; its lists stay empty.
//
// TPlaybackCheck walks a recording against the frames that were to be played
// (SampleWalk.h) and keeps what the server's log and the recorder said meanwhile, to tell
// a fault of the server (a missed cycle, a recorder that fell behind) from one of the
// player (its stream ran dry, or nothing explains it).
//
// Part of the target sonorel_test_support.

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "SampleWalk.h"

#include <memory>

class TPulseServer {
public:
    TPulseServer() = default;
    ~TPulseServer();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // True when a server answers (the one named by PULSE_SERVER, or one started here).
    // Private: always start a server of its own (for tests that stop it on purpose).
    bool Start(bool Private = false);
    // Loads a null sink that never rewinds and points PULSE_SINK at it.
    bool UseExactSink(int Rate = 22050, int Channels = 1) { return UseSink(Rate, Channels, false); }
    // Loads a null sink that rewinds, as a desktop's sink does, and points PULSE_SINK at
    // it: with nothing recording it, its latency follows what its client asks for.
    bool UseRewindingSink(int Rate = 22050, int Channels = 1) { return UseSink(Rate, Channels, true); }
    void Stop();

    QString Address() const { return FAddress; }
    bool StartedHere() const { return FDir != nullptr; }
    QString Error() const { return FError; }

private:
    bool UseSink(int Rate, int Channels, bool Rewinds);

    std::unique_ptr<QTemporaryDir> FDir;
    QByteArray FSavedAddress; // PULSE_SERVER before a private start
    QString FAddress;
    QString FError;
    QString FExactModule;
};

class TSinkRecorder {
public:
    TSinkRecorder() = default;
    ~TSinkRecorder();
    TSinkRecorder(const TSinkRecorder&) = delete;
    TSinkRecorder& operator=(const TSinkRecorder&) = delete;

    // Starts parec on Source and returns once the first bytes have arrived.
    // Rate and Channels: the format recorded, that of the sink to record it unchanged.
    bool Start(const QString& Source = {}, int Rate = 22050, int Channels = 1);
    // Bytes recorded so far, and the bytes themselves.
    qint64 Size() const;
    QByteArray Recorded() const;
    // Waits until Bytes more than now have been recorded (false after 10 s without).
    bool WaitForMore(qint64 Bytes);
    // Stops recording and returns everything recorded.
    QByteArray Stop();
    // After Stop(): how often the recording stream overran (the recorder fell behind and
    // the server dropped what it had recorded).
    int Overruns() const { return FOverruns; }

private:
    QTemporaryDir FDir;
    QProcess FParec;
    QString FFile;
    int FOverruns = 0;
};

class TServerLog {
public:
    // Marks the end of the logs of the server PULSE_SERVER names, as they are now.
    TServerLog();
    // Lines written since: the server missing its cycle; playback streams running dry
    // before they had played Bytes bytes (at their end they run dry by design).
    QStringList MissedCycles() const;
    QStringList Underruns(qint64 Bytes) const;
    // Whether the server logs its streams running dry at all.
    bool SeesUnderruns() const;
    // The log files found (none for a server this process did not find the files of).
    QStringList Files() const;

private:
    QStringList Since(const QString& Pattern) const;
    QHash<QString, qint64> FMarks; // file -> size when marked
};

struct TPlaybackCheck {
    TSampleWalk Walk;
    QStringList MissedCycles;   // the server was late for its graph
    QStringList Underruns;      // the player's stream ran dry before its end
    bool SeesUnderruns = false; // the server tells when a stream runs dry
    int RecorderOverruns = 0;   // the recorder fell behind

    // Walks Recorded (interleaved 16-bit samples, Channels channels) against Expected and
    // takes what Log has seen since it was made and the stopped Recorder's overruns.
    void Judge(const std::vector<std::int16_t>& Expected, const std::vector<std::int16_t>& Recorded, int Channels,
               const TServerLog& Log, const TSinkRecorder& Recorder);
    // The server's own fault explains a walk that is not whole: it missed its cycle
    // while the player's stream never ran dry (and the server tells when one does), or
    // the recorder overran and sound was lost from the recording, nothing inserted.
    bool ServerAtFault() const;
    // The walk's findings, named for what they were, then what the server said, then the
    // first places (a test's message is cut at about 1000 characters).
    QString Text(int Rate) const;
};
