#pragma once

// Walks a recording of a sink frame by frame against the 16-bit frames that were to be
// played, and says what happened to them (no Qt):
//   - the start: where the first expected frame lies in the recording;
//   - inserted silence: runs of zero frames in the recording where the expected frames
//     go on (an underrun of the stream), with where and how long;
//   - lost frames: expected frames that never arrived, the recording going on with later
//     ones (sound skipped, or dropped by a recorder that fell behind);
//   - differing frames: as many recorded frames as expected ones, in their place, but
//     other (changed samples, swapped channels);
//   - other sound: recorded frames that are neither silence nor the expected ones, where
//     the expected frames go on after them (repeated sound, sound from elsewhere);
//   - missing frames: the recording ended, or never again held the expected frames,
//     before the last expected frame;
//   - sound outside: frames that are not silence before the start or after the end.
// An underrun on PipeWire shows as silence and then a loss at the same place.
//
// After a difference the walk finds its way back by the next recorded frame, not silence,
// from which a window of expected frames (32, fewer at the end) follows exactly, at or
// after the expected frame it had reached; so sound repeated in the expected frames (a
// sound played several times over) is taken in order. The expected frames should not
// begin with a long stretch that occurs again later, and should not be all silence.
//
//     const TSampleWalk Walk = WalkSamples(Expected, PcmSamples(Recorded), 2);
//     QVERIFY2(Walk.Whole(), Walk.Report(44100).c_str());

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct TSampleWalk {
    enum class TKind { Silence, Lost, Differs, Other };
    struct TEvent {
        TKind Kind;
        std::size_t Expected; // expected frame where it happened
        std::size_t Recorded; // recorded frame where it happened
        std::size_t Frames;   // how many frames: inserted, lost, differing or other
    };

    std::size_t ExpectedFrames = 0;
    std::size_t RecordedFrames = 0;
    bool Found = false;     // some of the expected frames are in the recording
    std::size_t Start = 0;  // recorded frame of the first expected frame (of the first that
                            // arrived, when the start was lost)
    std::size_t End = 0;    // recorded frame after the last one the walk took
    std::vector<TEvent> Events;
    std::size_t Missing = 0;     // expected frames at the end that never arrived
    std::size_t SoundBefore = 0; // frames that are not silence before Start
    std::size_t SoundAfter = 0;  // frames that are not silence from End on

    std::size_t Total(TKind Kind) const
    {
        std::size_t Sum = 0;
        for (const TEvent& Event : Events)
            Sum += Event.Kind == Kind ? Event.Frames : 0;
        return Sum;
    }
    std::size_t Count(TKind Kind) const
    {
        return static_cast<std::size_t>(
            std::count_if(Events.begin(), Events.end(), [Kind](const TEvent& Event) { return Event.Kind == Kind; }));
    }

    // Every expected frame, in order, with nothing between them.
    bool Whole() const { return Found && Events.empty() && Missing == 0; }
    // Whole, and silence before and after.
    bool Clean() const { return Whole() && SoundBefore == 0 && SoundAfter == 0; }

    // What was found, for a failure message; with Rate, lengths and places also in
    // milliseconds. Lists the first MaxEvents differences.
    std::string Report(int Rate = 0, std::size_t MaxEvents = 12) const
    {
        const auto Frames = [Rate](std::size_t Count) {
            std::string Text = std::to_string(Count) + (Count == 1 ? " frame" : " frames");
            if (Rate > 0) {
                char Ms[32];
                std::snprintf(Ms, sizeof Ms, " (%.1f ms)", 1000.0 * static_cast<double>(Count) / Rate);
                Text += Ms;
            }
            return Text;
        };
        std::string Text;
        if (!Found)
            return "none of the " + std::to_string(ExpectedFrames) + " expected frames is in the recording of "
                + std::to_string(RecordedFrames) + " frames";
        if (Whole())
            Text = "all " + std::to_string(ExpectedFrames) + " frames in order";
        else
            Text = std::to_string(ExpectedFrames) + " frames expected";
        Text += ", starting at recorded frame " + std::to_string(Start);
        const struct {
            TKind Kind;
            const char* Name;
        } Kinds[] = {{TKind::Silence, "inserted silence"},
                   {TKind::Lost, "lost"},
                   {TKind::Differs, "differing"},
                   {TKind::Other, "other sound"}};
        for (const auto& [Kind, Name] : Kinds)
            if (Count(Kind) > 0)
                Text += std::string("; ") + Name + ": " + Frames(Total(Kind))
                    + (Count(Kind) == 1 ? std::string(" at one place") : " at " + std::to_string(Count(Kind)) + " places");
        if (Missing > 0)
            Text += "; the last " + Frames(Missing) + " never arrived";
        if (SoundBefore > 0)
            Text += "; " + Frames(SoundBefore) + " of sound before the start";
        if (SoundAfter > 0)
            Text += "; " + Frames(SoundAfter) + " of sound after the end";
        std::size_t Listed = 0;
        for (const TEvent& Event : Events) {
            if (Listed++ == MaxEvents) {
                Text += "\n  ...";
                break;
            }
            Text += "\n  " + Frames(Event.Frames)
                + (Event.Kind == TKind::Silence ? " of silence inserted"
                       : Event.Kind == TKind::Lost ? " lost"
                       : Event.Kind == TKind::Differs ? " differing"
                                                      : " of other sound")
                + " at expected frame " + std::to_string(Event.Expected);
            if (Rate > 0) {
                char At[32];
                std::snprintf(At, sizeof At, " (%.3f s)", static_cast<double>(Event.Expected) / Rate);
                Text += At;
            }
            Text += ", recorded frame " + std::to_string(Event.Recorded);
        }
        return Text;
    }
};

namespace SampleWalkDetail {

// A frame's samples as one key (up to 4 channels of 16 bits).
inline std::uint64_t FrameKey(const std::int16_t* Frame, int Channels)
{
    std::uint64_t Key = 0;
    for (int C = 0; C < Channels; ++C)
        Key = (Key << 16) | static_cast<std::uint16_t>(Frame[C]);
    return Key;
}

} // namespace SampleWalkDetail

// Expected and Recorded hold interleaved 16-bit samples of Channels channels (1 to 4); a
// partial last frame is left out.
inline TSampleWalk WalkSamples(const std::vector<std::int16_t>& Expected, const std::vector<std::int16_t>& Recorded,
                               int Channels = 1)
{
    using namespace SampleWalkDetail;
    constexpr std::size_t Window = 32;
    constexpr std::size_t MaxCandidates = 64; // places tried per recorded frame when finding the way back
    const auto C = static_cast<std::size_t>(Channels);
    TSampleWalk Walk;
    Walk.ExpectedFrames = Expected.size() / C;
    Walk.RecordedFrames = Recorded.size() / C;
    const std::size_t E = Walk.ExpectedFrames;
    const std::size_t R = Walk.RecordedFrames;
    const auto Exp = [&](std::size_t Frame) { return Expected.data() + Frame * C; };
    const auto Rec = [&](std::size_t Frame) { return Recorded.data() + Frame * C; };
    const auto Same = [&](std::size_t Ef, std::size_t Rf) { return std::equal(Exp(Ef), Exp(Ef) + C, Rec(Rf)); };
    const auto Silent = [&](const std::int16_t* Frame) { return std::all_of(Frame, Frame + C, [](std::int16_t S) { return S == 0; }); };

    // Every place of each frame value in the expected frames, in order.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> Places;
    for (std::size_t F = 0; F < E; ++F)
        if (!Silent(Exp(F)))
            Places[FrameKey(Exp(F), Channels)].push_back(F);

    // The first recorded frame from Rf on from which a window of expected frames at or
    // after Ef follows exactly: {recorded, expected}, or {R, E} when there is none.
    const auto FindBack = [&](std::size_t Ef, std::size_t Rf) -> std::pair<std::size_t, std::size_t> {
        for (std::size_t Rn = Rf; Rn < R; ++Rn) {
            if (Silent(Rec(Rn)))
                continue;
            const auto It = Places.find(FrameKey(Rec(Rn), Channels));
            if (It == Places.end())
                continue;
            const std::vector<std::size_t>& List = It->second;
            std::size_t Tried = 0;
            for (auto P = std::lower_bound(List.begin(), List.end(), Ef); P != List.end() && Tried < MaxCandidates;
                 ++P, ++Tried) {
                const std::size_t Length = std::min(Window, E - *P);
                if (R - Rn < Length)
                    continue;
                bool Match = true;
                for (std::size_t K = 1; K < Length && Match; ++K)
                    Match = Same(*P + K, Rn + K);
                if (Match)
                    return {Rn, *P};
            }
        }
        return {R, E};
    };

    const auto [FirstRec, FirstExp] = FindBack(0, 0);
    if (FirstRec == R)
        return Walk;
    Walk.Found = true;
    std::size_t Ef = 0;
    std::size_t Rf = 0;
    const bool SoundBeforeFirst = std::any_of(Expected.begin(), Expected.begin() + static_cast<std::ptrdiff_t>(FirstExp * C),
                                              [](std::int16_t S) { return S != 0; });
    if (SoundBeforeFirst) {
        // The expected frames begin with sound that never arrived: lost, and the sound
        // starts where the first of them that did arrive lies.
        Walk.Events.push_back({TSampleWalk::TKind::Lost, 0, FirstRec, FirstExp});
        Ef = FirstExp;
        Rf = FirstRec;
    } else if (FirstRec >= FirstExp) {
        // Silence at the start of the expected frames is told from no other silence.
        Rf = FirstRec - FirstExp;
    } else {
        Ef = FirstExp - FirstRec;
    }
    Walk.Start = Rf;
    for (std::size_t F = 0; F < Walk.Start; ++F)
        Walk.SoundBefore += Silent(Rec(F)) ? 0 : 1;

    while (Ef < E) {
        if (Rf >= R) {
            Walk.Missing = E - Ef;
            break;
        }
        if (Same(Ef, Rf)) {
            ++Ef;
            ++Rf;
            continue;
        }
        const auto [BackRec, BackExp] = FindBack(Ef, Rf);
        if (BackRec == R) {
            // Neither the rest nor any later part arrived. What was recorded from here is
            // told as sound after the end.
            Walk.Missing = E - Ef;
            break;
        }
        const std::size_t Inserted = BackRec - Rf;
        const std::size_t Lost = BackExp - Ef;
        bool AllSilent = true;
        for (std::size_t F = Rf; F < BackRec && AllSilent; ++F)
            AllSilent = Silent(Rec(F));
        if (!AllSilent && Inserted == Lost) {
            Walk.Events.push_back({TSampleWalk::TKind::Differs, Ef, Rf, Lost});
        } else {
            if (Inserted > 0)
                Walk.Events.push_back(
                    {AllSilent ? TSampleWalk::TKind::Silence : TSampleWalk::TKind::Other, Ef, Rf, Inserted});
            if (Lost > 0)
                Walk.Events.push_back({TSampleWalk::TKind::Lost, Ef, BackRec, Lost});
        }
        Ef = BackExp;
        Rf = BackRec;
    }
    Walk.End = Rf;
    for (std::size_t F = Rf; F < R; ++F)
        Walk.SoundAfter += Silent(Rec(F)) ? 0 : 1;
    return Walk;
}
