// The walk through a huge folder: what it costs to list and sort a folder's sound files
// the first time (when a single file's neighbours are first asked for), and a step once
// the listing is kept (the folder unchanged for a while). Per file for the listing, per
// step for the steps. The folder is made once per size in the temporary folder.
#include "app/PlayList.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of Count sound files named as a game's files are ("sound1.aud" ...), made in
// no particular order, its last change set a minute back so that its listing is kept.
const QByteArray& Folder(int Count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> Folders;
    static std::map<int, QByteArray> Paths;
    if (!Folders.contains(Count)) {
        auto Made = std::make_unique<QTemporaryDir>();
        const QByteArray Path = QFile::encodeName(Made->path());
        for (int Index = 0; Index < Count; ++Index) {
            const QByteArray Name = Path + "/sound" + QByteArray::number((Index * 7919LL) % Count) + ".aud";
            ::close(::open(Name.constData(), O_CREAT | O_WRONLY, 0644));
        }
        timespec Times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &Times[0]);
        Times[0].tv_sec -= 60;
        Times[1] = Times[0];
        ::utimensat(AT_FDCWD, Path.constData(), Times, 0);
        Folders[Count] = std::move(Made);
        Paths[Count] = Path;
    }
    return Paths[Count];
}

void FirstListing(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    const QByteArray Middle = Folder(Count) + "/sound" + QByteArray::number(Count / 2) + ".aud";
    for (auto _ : State) {
        TPlayList List;
        List.SetSingle(Middle);
        benchmark::DoNotOptimize(List.Neighbour(+1));
    }
    State.counters["per file"] = benchmark::Counter(
        static_cast<double>(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void KeptStep(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    const QByteArray First = Folder(Count) + "/sound0.aud";
    TPlayList List;
    List.SetSingle(First);
    List.Neighbour(+1); // the listing, kept from here on
    for (auto _ : State)
        if (List.Step(+1).isEmpty())
            List.SetSingle(First);
}

} // namespace

BENCHMARK(FirstListing)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(KeptStep)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
