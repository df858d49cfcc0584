/*
 * Drives a sound server, a recorder and the server's logs through child processes, environment
 * variables and plain files. The server's address and the sink's name travel in PULSE_SERVER and
 * PULSE_SINK, which the children inherit and which the recorder and the log reader look up again,
 * so the server and sink must be set up before either of those starts. A check then combines the
 * recording, the log lines added since the log object was made and the recorder's overrun count,
 * which is known only once recording has stopped.
 */
#include "PulseServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

// Asks through pactl, which inherits PULSE_SERVER and so tries the very server the tests would
// use. No pactl, no answer within 5 s and a nonzero exit code all count as no server.
bool ServerAnswers()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

QString Script() { return QStringLiteral(SONOREL_SOURCE_DIR "/scripts/pulse-server.sh"); }

} // namespace

TPulseServer::~TPulseServer() { Stop(); }

bool TPulseServer::Start(bool Private)
{
    FSavedAddress = qgetenv("PULSE_SERVER");
    FAddress = qEnvironmentVariable("PULSE_SERVER");
    // On this path FDir stays null, which is how Stop() knows that the server is not its own and
    // leaves it and PULSE_SERVER alone.
    if (!FAddress.isEmpty() && !Private) {
        if (ServerAnswers())
            return true;
        FError = QStringLiteral("no sound server answers at PULSE_SERVER=") + FAddress;
        return false;
    }
    FDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sonorel-pulse-XXXXXX"));
    QProcess script;
    script.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), FDir->path() + QStringLiteral("/pulse")});
    if (!script.waitForFinished(30000) || script.exitCode() != 0) {
        FError = QStringLiteral("could not start a private sound server: ")
            + QString::fromUtf8(script.readAllStandardError());
        // FDir is already set, so this runs the script's stop step for whatever did start, puts
        // PULSE_SERVER back and removes the directory. The error text is taken before that.
        Stop();
        return false;
    }
    FAddress = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    qputenv("PULSE_SERVER", FAddress.toUtf8());
    return true;
}

bool TPulseServer::UseSink(int Rate, int Channels, bool Rewinds)
{
    // The sink loaded below has a fixed name, so the previous one has to go before another rate or
    // channel count can take that name.
    if (!FExactModule.isEmpty()) {
        QProcess unload;
        unload.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), FExactModule});
        unload.waitForFinished(5000);
        FExactModule.clear();
    }
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                 QStringLiteral("sink_name=sonorel_exact_sink"), QStringLiteral("rate=%1").arg(Rate),
                 QStringLiteral("channels=%1").arg(Channels), QStringLiteral("format=s16le"),
                 Rewinds ? QStringLiteral("norewinds=0") : QStringLiteral("norewinds=1")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) {
        FError = QStringLiteral("could not load a null sink: ") + QString::fromUtf8(pactl.readAllStandardError());
        return false;
    }
    // pactl prints the index of the module it loaded; unload-module needs it later. A non-empty
    // value also marks that a sink of ours is loaded.
    FExactModule = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    qputenv("PULSE_SINK", "sonorel_exact_sink");
    return true;
}

void TPulseServer::Stop()
{
    // The sink goes first, while the server still runs and PULSE_SERVER still names it; pactl
    // could not reach it after the steps below. Both parts clear their mark, so a second call,
    // such as the destructor's after an explicit Stop(), does nothing.
    if (!FExactModule.isEmpty()) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), FExactModule});
        pactl.waitForFinished(5000);
        qunsetenv("PULSE_SINK");
        FExactModule.clear();
    }
    if (FDir) {
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {Script(), QStringLiteral("stop"), FDir->path() + QStringLiteral("/pulse")});
        script.waitForFinished(30000);
        if (FSavedAddress.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", FSavedAddress);
        // Deletes the directory, so it comes after the script, which is given a path inside it.
        FDir.reset();
    }
}

TSinkRecorder::~TSinkRecorder()
{
    // Reached when Stop() was not called, as when a test returns early. Waiting for the end keeps
    // parec from writing into FDir while that is being removed.
    if (FParec.state() != QProcess::NotRunning) {
        FParec.kill();
        FParec.waitForFinished(5000);
    }
}

bool TSinkRecorder::Start(const QString& Source, int Rate, int Channels)
{
    QString source = Source;
    // A sink's monitor carries the sink's name plus ".monitor": with PULSE_SINK=sonorel_exact_sink
    // the source is sonorel_exact_sink.monitor.
    if (source.isEmpty()) {
        const QString sink = qEnvironmentVariable("PULSE_SINK");
        source = (sink.isEmpty() ? QStringLiteral("sonorel_sink") : sink) + QStringLiteral(".monitor");
    }
    FFile = FDir.path() + QStringLiteral("/sink.raw");
    // parec writes straight into the file, so Size() and WaitForMore() can follow the recording
    // without an event loop. Its messages stay on standard error, where Stop() counts the
    // overruns.
    FParec.setStandardOutputFile(FFile);
    FParec.start(QStringLiteral("parec"),
                 {QStringLiteral("-d"), source, QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=%1").arg(Rate), QStringLiteral("--channels=%1").arg(Channels),
                  QStringLiteral("--latency-msec=20"), QStringLiteral("--verbose")});
    if (!FParec.waitForStarted(5000))
        return false;
    return WaitForMore(1);
}

qint64 TSinkRecorder::Size() const { return QFileInfo(FFile).size(); }

QByteArray TSinkRecorder::Recorded() const
{
    QFile File(FFile);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

bool TSinkRecorder::WaitForMore(qint64 Bytes)
{
    // The target is fixed on entry: with 1000 bytes there and Bytes 22050, it waits for 23050. The
    // 10 s cover the whole wait and do not start again when data arrives.
    const qint64 target = Size() + Bytes;
    QDeadlineTimer deadline(10000);
    while (Size() < target) {
        if (deadline.hasExpired() || FParec.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(10);
    }
    return true;
}

QByteArray TSinkRecorder::Stop()
{
    FParec.terminate();
    if (!FParec.waitForFinished(5000)) {
        FParec.kill();
        FParec.waitForFinished(5000);
    }
    // Read only after parec has ended, so that its last messages are counted too.
    FOverruns = static_cast<int>(FParec.readAllStandardError().count("Stream overrun"));
    QFile file(FFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

namespace {

// The log files of the private servers the scripts start: PulseAudio's in the directory
// of its socket (DIR/native), PipeWire's in the directory above its front end's socket
// (DIR/run/pulse/native).
QStringList ServerLogFiles()
{
    QString Address = qEnvironmentVariable("PULSE_SERVER");
    if (!Address.startsWith(QStringLiteral("unix:")))
        return {};
    // Cuts off "unix:" and the socket's name: unix:/tmp/x/run/pulse/native gives /tmp/x/run/pulse.
    // The 10 characters of "/run/pulse" chopped below then leave /tmp/x, where PipeWire's logs are
    // looked for.
    QString Dir = QFileInfo(Address.mid(5)).path();
    QStringList Files;
    if (QFileInfo::exists(Dir + QStringLiteral("/pulse.log")))
        Files << Dir + QStringLiteral("/pulse.log");
    if (Dir.endsWith(QStringLiteral("/run/pulse"))) {
        Dir.chop(10);
        for (const QString& Name : {QStringLiteral("pipewire.log"), QStringLiteral("pipewire-pulse.log")})
            if (QFileInfo::exists(Dir + QLatin1Char('/') + Name))
                Files << Dir + QLatin1Char('/') + Name;
    }
    return Files;
}

} // namespace

TServerLog::TServerLog()
{
    // The files are chosen here once; a log that first appears later is not followed.
    for (const QString& File : ServerLogFiles())
        FMarks.insert(File, QFileInfo(File).size());
}

QStringList TServerLog::Files() const { return FMarks.keys(); }

// Pattern is plain text, not a regular expression. Reading starts at the size marked for the file,
// so older lines are skipped. The hash has no fixed order, so lines from different files need not
// come in order of time.
QStringList TServerLog::Since(const QString& Pattern) const
{
    QStringList Lines;
    for (auto It = FMarks.begin(); It != FMarks.end(); ++It) {
        QFile File(It.key());
        if (!File.open(QIODevice::ReadOnly) || !File.seek(It.value()))
            continue;
        for (const QByteArray& Line : File.readAll().split('\n'))
            if (Line.contains(Pattern.toUtf8()))
                Lines << QString::fromUtf8(Line).trimmed();
    }
    return Lines;
}

QStringList TServerLog::MissedCycles() const
{
    return Since(QStringLiteral("client too slow")) + Since(QStringLiteral("XRun"));
}

QStringList TServerLog::Underruns(qint64 Bytes) const
{
    // "0x...: [Sonorel] underrun read:233472 avail:0 max:4096": read is where in the
    // stream it ran dry. At read:0 nothing of the stream has played yet: pipewire-pulse
    // plays silence for a new stream's first cycles, until it has the stream's timing,
    // and logs them as an underrun too. That delays the start; no sound is lost.
    QStringList Lines;
    static const QRegularExpression Read(QStringLiteral(R"(underrun read:(\d+))"));
    for (const QString& Line : Since(QStringLiteral("underrun read:"))) {
        const QRegularExpressionMatch Match = Read.match(Line);
        const qint64 At = Match.hasMatch() ? Match.captured(1).toLongLong() : -1;
        // Keeps only places inside the stream: with Bytes 88200, read:40000 counts, while read:0
        // and read:88200 do not. A line without a readable number gets -1 and is dropped as well.
        if (At > 0 && At < Bytes)
            Lines << Line;
    }
    return Lines;
}

bool TServerLog::SeesUnderruns() const
{
    for (auto It = FMarks.begin(); It != FMarks.end(); ++It)
        if (It.key().endsWith(QStringLiteral("/pipewire-pulse.log"))) {
            QFile File(It.key());
            // Searches the whole log, not just the part after the mark, since a debug line from
            // any time shows that the level is on.
            return File.open(QIODevice::ReadOnly) && File.readAll().contains("[D]");
        }
    return false;
}

void TPlaybackCheck::Judge(const std::vector<std::int16_t>& Expected, const std::vector<std::int16_t>& Recorded,
                           int Channels, const TServerLog& Log, const TSinkRecorder& Recorder)
{
    Walk = WalkSamples(Expected, Recorded, Channels);
    MissedCycles = Log.MissedCycles();
    // Expected counts samples over all channels, two bytes each: 22050 samples make 44100 bytes.
    Underruns = Log.Underruns(static_cast<qint64>(Expected.size()) * 2);
    SeesUnderruns = Log.SeesUnderruns();
    RecorderOverruns = Recorder.Overruns();
}

bool TPlaybackCheck::ServerAtFault() const
{
    // A stream that ran dry is the player's doing, whatever else went wrong meanwhile.
    if (!Underruns.isEmpty())
        return false;
    const bool OnlyLost = Walk.Total(TSampleWalk::TKind::Silence) == 0
        && Walk.Total(TSampleWalk::TKind::Differs) == 0 && Walk.Total(TSampleWalk::TKind::Other) == 0;
    // Without SeesUnderruns an empty Underruns proves nothing, so a missed cycle alone does not
    // excuse the player. An overrun can only drop recorded sound, so it explains losses but not
    // silence, changed samples or foreign sound. The walk's being whole is not looked at here; the
    // answer matters only when it is not.
    return (!MissedCycles.isEmpty() && SeesUnderruns) || (RecorderOverruns > 0 && OnlyLost);
}

QString TPlaybackCheck::Text(int Rate) const
{
    // The report's first line is the summary and the rest lists up to 6 places. They are split so
    // that the causes come between them and survive when a long message is cut.
    const QString Report = QString::fromStdString(Walk.Report(Rate, 6));
    QString Text = Report.section(QLatin1Char('\n'), 0, 0);
    const QString Places = Report.section(QLatin1Char('\n'), 1);
    const std::size_t Silence = Walk.Total(TSampleWalk::TKind::Silence);
    const std::size_t Lost = Walk.Total(TSampleWalk::TKind::Lost);
    if (Silence > 0 && Lost == 0)
        Text.prepend(QStringLiteral("SILENCE INSERTED: "));
    else if (Silence > 0)
        Text.prepend(QStringLiteral("SILENCE INSERTED AND SOUND LOST: "));
    else if (Lost > 0)
        Text.prepend(QStringLiteral("SOUND LOST: "));
    if (!Underruns.isEmpty())
        Text += QStringLiteral("\nthe player's stream ran dry %1 times: %2").arg(Underruns.size()).arg(Underruns.first());
    if (RecorderOverruns > 0)
        Text += QStringLiteral("\nthe recorder overran %1 times").arg(RecorderOverruns);
    if (!MissedCycles.isEmpty())
        Text += QStringLiteral("\nthe server missed its cycle %1 times: %2").arg(MissedCycles.size()).arg(MissedCycles.first());
    if (!Places.isEmpty())
        Text += QLatin1Char('\n') + Places;
    return Text;
}
