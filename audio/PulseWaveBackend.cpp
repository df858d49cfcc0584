#include "audio/PulseWaveBackend.h"

#include "audio/CompletionThread.h"
#include "audio/HeaderQueue.h"
#include "audio/Trace.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

// How long the device waits for the server to answer, from the open to a ready stream,
// before it gives up on it. The wait is on the main loop thread: the open returns at once.
constexpr pa_usec_t ConnectTimeout = 5 * PA_USEC_PER_SEC;
constexpr pa_usec_t OperationTimeout = 2 * PA_USEC_PER_SEC;
// How much the server keeps buffered ahead of playback. It must fit in what the writer
// keeps queued (the player's ring holds at least twice this, see Player.h): a server that
// asks for more than it can get sets its sink's latency to what it asked for, and a sink
// that renders such long blocks ahead runs out of this stream's data in mid-block. It
// also bounds the wait at the end: the server acknowledges the final drain once the
// sink has rendered past the sound, at most about a sink latency after it was heard.
// Pause corks and reset flushes at once whatever is buffered, and finished buffers are
// timed by the playback clock, not by what was handed over.
constexpr pa_usec_t TargetLatency = PA_USEC_PER_SEC;
// The server asks for more once this much has room: a quarter of the target, so the
// stream's thread wakes for data four times a second and the sink's latency is three
// quarters of the target (as the server sizes it for a stream that does not adjust its
// latency), which a busy machine has to answer a request. (Half the target made both
// servers work hard: about 6 % of a core.)
constexpr pa_usec_t RequestSize = TargetLatency / 4;
// How much must be buffered before playback starts. Small, so that a sound starts at once
// even when its first buffer is short. The final drain makes the server play whatever is
// buffered anyway: PulseAudio turns the start threshold off for a drain, and
// pipewire-pulse plays a draining stream from whatever it holds.
constexpr pa_usec_t StartLatency = 10 * PA_USEC_PER_MSEC;
// How far the playback clock may run ahead of the sound. PulseAudio's clock follows what
// the sink has played; pipewire-pulse's runs up to one graph cycle ahead of what has left
// the sink (1024 samples at 22050 Hz, 46 ms, as desktops commonly run). A buffer is
// reported that much after the clock has passed its end, so no report comes before its
// sound on either server; the owner has the other buffers queued meanwhile.
constexpr pa_usec_t ClockLead = 50 * PA_USEC_PER_MSEC;
// How old the server's last timing report may be for the interpolated clock to decide.
constexpr pa_usec_t TimingFresh = PA_USEC_PER_SEC;
// Shortest time between two timing requests for a reader of the played position.
constexpr std::chrono::milliseconds TimingAskInterval{20};
// Shortest wait between two checks of the playback clock: a check that comes a little
// early waits this long for the next, not a burst of short waits.
constexpr pa_usec_t MinCheckInterval = 20 * PA_USEC_PER_MSEC;

// Who plays, as the desktop's volume mixer shows it: the program's name and icon (the
// icon theme's "sonorel", installed with the menu entry).
constexpr const char* ProgramName = "Sonorel";
constexpr const char* ProgramIcon = "sonorel";
// A file the user chose to listen to: "music", not "event", which servers keep for short
// system sounds (their volume follows the desktop's alert-sound slider).
constexpr const char* MediaRole = "music";

void SetProgramProperties(pa_proplist* Properties)
{
    pa_proplist_sets(Properties, PA_PROP_APPLICATION_NAME, ProgramName);
    pa_proplist_sets(Properties, PA_PROP_APPLICATION_ICON_NAME, ProgramIcon);
}

pa_context* NewNamedContext(pa_mainloop_api* Api)
{
    pa_proplist* Properties = pa_proplist_new();
    SetProgramProperties(Properties);
    pa_context* Context = pa_context_new_with_proplist(Api, ProgramName, Properties);
    pa_proplist_free(Properties);
    return Context;
}

// The stream's media name is StreamName, or the program's name when there is none.
pa_stream* NewNamedStream(pa_context* Context, const std::string& StreamName, const pa_sample_spec& SampleSpec)
{
    const char* MediaName = StreamName.empty() ? ProgramName : StreamName.c_str();
    pa_proplist* Properties = pa_proplist_new();
    SetProgramProperties(Properties);
    pa_proplist_sets(Properties, PA_PROP_MEDIA_NAME, MediaName);
    pa_proplist_sets(Properties, PA_PROP_MEDIA_ROLE, MediaRole);
    pa_proplist_sets(Properties, PA_PROP_MEDIA_ICON_NAME, ProgramIcon);
    pa_stream* Stream = pa_stream_new_with_proplist(Context, MediaName, &SampleSpec, nullptr, Properties);
    pa_proplist_free(Properties);
    return Stream;
}

// Everything below runs either on the caller's thread with the main loop locked, or on the
// main loop thread (pulse callbacks), which holds the lock while it runs them. So the
// lock guards every member. The main loop thread never waits for the completion thread.
class TPulseDevice final : public TWaveDevice {
public:
    TPulseDevice(std::shared_ptr<TCompletionThread> Completion, TWaveOutProc Callback, DWORD_PTR Instance)
        : FCompletion(std::move(Completion))
    {
        Target.Callback = Callback;
        Target.Device = this;
        Target.Instance = Instance;
    }

    ~TPulseDevice() override { Release(); }

    TCompletionThread::TTarget Target;

    // Checks the format and begins to connect; the stream is created on the main loop
    // thread once the server answers. Fails at once only for a format the server cannot
    // take or a connection refused at once; then Error() says why and nothing is held.
    // Otherwise WOM_OPEN is posted, and a server that fails later, or does not answer
    // within ConnectTimeout, is reported with WOM_FAILED.
    MMRESULT Start(const WAVEFORMATEX& Format, const std::string& StreamName);
    const std::string& Error() const { return FError; }

    std::string ErrorText() override
    {
        pa_threaded_mainloop_lock(FLoop);
        std::string Text = FFailed ? FError : std::string();
        pa_threaded_mainloop_unlock(FLoop);
        return Text;
    }

    MMRESULT Write(WAVEHDR* Header) override
    {
        // The bytes go to the server from the main loop thread: handing them over allocates
        // inside libpulse, and the caller is usually the player's refill, which must not.
        // When bytes are still waiting, the server is full and its next request hands the
        // new ones over too: the main loop thread need not wake for them now.
        // The last buffer is handed over as far as the server takes it at once, so that the
        // drain for it begins without waiting for a request.
        pa_threaded_mainloop_lock(FLoop);
        const bool Waiting = !FUnsent.Empty();
        FUnsent.Push(Header);
        if ((!Waiting || IsLastBuffer(Header)) && !CanWaitForRequest())
            FApi->defer_enable(FPumpSoon, 1);
        pa_threaded_mainloop_unlock(FLoop);
        return MMSYSERR_NOERROR;
    }

    // Twice the server's target: the target itself, the buffers that have played but wait
    // for the clock's lead, and room for a refill that comes late on a busy machine. The
    // target asked for: the open does not wait for what the server grants.
    DWORD QueueHint() override { return static_cast<DWORD>(2 * FAskedTargetBytes); }

    MMRESULT Pause() override
    {
        pa_threaded_mainloop_lock(FLoop);
        if (!FCorked) {
            if (FLost)
                FLostBase = LostPlayed();
            FCorked = true;
            Cork(1);
        }
        pa_threaded_mainloop_unlock(FLoop);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Restart() override
    {
        pa_threaded_mainloop_lock(FLoop);
        if (FCorked) {
            FCorked = false;
            FLostSince = TClock::now();
            Cork(0);
            FApi->defer_enable(FPumpSoon, 1);
            ScheduleCheck();
        }
        pa_threaded_mainloop_unlock(FLoop);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Reset() override
    {
        pa_threaded_mainloop_lock(FLoop);
        CancelDrain();
        if (FReady && !FLost)
            Await(pa_stream_flush(FStream, OperationDone, this));
        // Everything handed over or still waiting goes back, in write order.
        while (!FSent.Empty())
            FCompletion->Post(&Target, WOM_DONE, FSent.Pop());
        while (!FUnsent.Empty())
            FCompletion->Post(&Target, WOM_DONE, FUnsent.Pop());
        FSentOfFront = 0;
        FCarryLength = 0;
        FDrainDue = false;
        FDrainFailed = false;
        // After a flush the server writes on from its read position. Before the stream is
        // ready nothing was handed over.
        if (FReady && !FLost) {
            Await(pa_stream_update_timing_info(FStream, OperationDone, this));
            const pa_timing_info* Timing = pa_stream_get_timing_info(FStream);
            if (Timing != nullptr && Timing->write_index >= 0)
                FOffset = static_cast<std::uint64_t>(Timing->write_index);
        } else if (FLost) {
            FOffset = FLostBase = LostPlayed();
            FLostSince = TClock::now();
        }
        FPlayedBase = FOffset;
        pa_threaded_mainloop_unlock(FLoop);
        FCompletion->Flush(&Target);
        return MMSYSERR_NOERROR;
    }

    // The playback clock, counted from where the writes after the open or the last reset
    // began, and never beyond what has been handed over. The clock is interpolated from
    // the server's last timing report; one taken before the sink played the stream, or
    // one grown old, stands still or drifts, so a fresh one is asked for (at most every
    // TimingAskInterval), and the reads after it follow the sound.
    std::uint64_t PlayedBytes() override
    {
        pa_threaded_mainloop_lock(FLoop);
        if (FReady && !FLost && !FCorked) {
            const pa_timing_info* Timing = pa_stream_get_timing_info(FStream);
            const bool Fresh
                = Timing != nullptr && Timing->playing != 0 && pa_timeval_age(&Timing->timestamp) < TimingFresh;
            const TClock::time_point Now = TClock::now();
            if (!Fresh && Now - FLastTimingAsk >= TimingAskInterval) {
                FLastTimingAsk = Now;
                pa_operation* Update = pa_stream_update_timing_info(FStream, nullptr, nullptr);
                if (Update != nullptr)
                    pa_operation_unref(Update);
            }
        }
        const std::uint64_t Since
            = std::clamp(Played(), FPlayedBase, std::max(FPlayedBase, FOffset)) - FPlayedBase;
        pa_threaded_mainloop_unlock(FLoop);
        return Since;
    }

    bool Busy() override
    {
        pa_threaded_mainloop_lock(FLoop);
        const bool Busy = !FSent.Empty() || !FUnsent.Empty();
        pa_threaded_mainloop_unlock(FLoop);
        return Busy;
    }

    void Close() override
    {
        Release();
        FCompletion->Post(&Target, WOM_CLOSE);
        FCompletion->Flush(&Target);
    }

private:
    MMRESULT Connect();
    void OpenStream();
    void StreamReady();

    // Stops the main loop thread and frees the stream and the connection.
    void Release()
    {
        if (FLoop == nullptr)
            return;
        pa_threaded_mainloop_lock(FLoop);
        CancelDrain();
        if (FGiveUp != nullptr) {
            FApi->time_free(FGiveUp);
            FGiveUp = nullptr;
        }
        if (FTimer != nullptr) {
            FApi->time_free(FTimer);
            FTimer = nullptr;
        }
        if (FPumpSoon != nullptr) {
            FApi->defer_free(FPumpSoon);
            FPumpSoon = nullptr;
        }
        if (FStream != nullptr) {
            pa_stream_set_state_callback(FStream, nullptr, nullptr);
            pa_stream_set_write_callback(FStream, nullptr, nullptr);
            pa_stream_set_underflow_callback(FStream, nullptr, nullptr);
            pa_stream_disconnect(FStream);
            pa_stream_unref(FStream);
            FStream = nullptr;
        }
        if (FContext != nullptr) {
            pa_context_set_state_callback(FContext, nullptr, nullptr);
            pa_context_disconnect(FContext);
            pa_context_unref(FContext);
            FContext = nullptr;
        }
        pa_threaded_mainloop_unlock(FLoop);
        pa_threaded_mainloop_stop(FLoop);
        pa_threaded_mainloop_free(FLoop);
        FLoop = nullptr;
    }

    // True when new bytes may wait for the server's next request: it still holds at least
    // half of its target, and it asks again each time a request's worth has played, long
    // before it runs short. A paused stream is handed its bytes when it restarts. Saves
    // the main loop thread a wake-up for every buffer the player writes.
    bool CanWaitForRequest() const
    {
        if (!FReady)
            return true; // the stream is not there yet: it takes everything when it is
        if (FLost)
            return false;
        if (FCorked)
            return true;
        const std::size_t Writable = pa_stream_writable_size(FStream);
        return Writable != static_cast<std::size_t>(-1) && Writable <= FTargetBytes / 2;
    }

    // Waits for a server operation, giving up after OperationTimeout (the server is then
    // taken as lost). With the lock held.
    void Await(pa_operation* Operation)
    {
        if (Operation == nullptr)
            return;
        const TClock::time_point Deadline = TClock::now() + std::chrono::microseconds(OperationTimeout);
        while (pa_operation_get_state(Operation) == PA_OPERATION_RUNNING && !FLost) {
            if (TClock::now() >= Deadline) {
                MarkLost("no answer");
                break;
            }
            WaitSignal(Deadline);
        }
        pa_operation_cancel(Operation);
        pa_operation_unref(Operation);
    }

    // Waits for a signal from the main loop thread, or until the deadline. With the lock held.
    void WaitSignal(TClock::time_point Deadline)
    {
        const auto Left = std::chrono::duration_cast<std::chrono::microseconds>(Deadline - TClock::now());
        if (Left.count() <= 0)
            return;
        pa_mainloop_api* Api = pa_threaded_mainloop_get_api(FLoop);
        timeval When{};
        pa_gettimeofday(&When);
        pa_timeval_add(&When, static_cast<pa_usec_t>(Left.count()));
        pa_time_event* Alarm = Api->time_new(Api, &When, WakeUp, FLoop);
        pa_threaded_mainloop_wait(FLoop);
        Api->time_free(Alarm);
    }

    static void WakeUp(pa_mainloop_api*, pa_time_event*, const timeval*, void* Loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(Loop), 0);
    }

    static void OperationDone(pa_stream*, int, void* UserData)
    {
        pa_threaded_mainloop_signal(static_cast<TPulseDevice*>(UserData)->FLoop, 0);
    }

    // The server's own words for its last error on this connection.
    const char* ServerError() const { return pa_strerror(pa_context_errno(FContext)); }

    // The connection's progress: once it is ready the stream is created; a connection
    // that fails before the stream is ready fails the open, one that fails later loses
    // the server.
    static void ContextState(pa_context* Context, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        const pa_context_state_t State = pa_context_get_state(Context);
        if (State == PA_CONTEXT_READY && Self->FStream == nullptr && !Self->FFailed) {
            AudioTrace("connected to %s (%s)", pa_context_get_server(Context),
                       pa_context_is_local(Context) == 1 ? "local" : "remote");
            Self->OpenStream();
        } else if (!PA_CONTEXT_IS_GOOD(State)) {
            if (Self->FReady)
                Self->MarkLost("connection");
            else
                Self->Fail(Self->ServerError());
        }
        pa_threaded_mainloop_signal(Self->FLoop, 0);
    }

    static void StreamState(pa_stream* Stream, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        const pa_stream_state_t State = pa_stream_get_state(Stream);
        if (State == PA_STREAM_READY && !Self->FReady && !Self->FFailed) {
            Self->StreamReady();
        } else if (!PA_STREAM_IS_GOOD(State)) {
            if (Self->FReady)
                Self->MarkLost("stream");
            else
                Self->Fail(Self->ServerError());
        }
        pa_threaded_mainloop_signal(Self->FLoop, 0);
    }

    // The server did not make the stream ready in time.
    static void GiveUp(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        if (!Self->FReady)
            Self->Fail("no sound server answered");
    }

    // The open has failed after all: the owner hears of it once, with WOM_FAILED, and the
    // buffers it wrote stay queued, finishing nothing, until it resets the device. During
    // Start the failure is Start's own result instead.
    void Fail(std::string Text)
    {
        if (FFailed || FReady)
            return;
        FFailed = true;
        FError = std::move(Text);
        if (FOpened) {
            AudioTrace("device not opened: %s", FError.c_str());
            FCompletion->Post(&Target, WOM_FAILED);
        }
    }

    // The sink wanted this stream's data and found none: a gap in the sound, unless the
    // stream has ended (after the final drain, or a writer that stopped writing). The
    // server has then played everything handed over, and its clock stops short of that
    // end by the sink's latency, so the clock would never finish the buffers there: they
    // are finished now (the writer's next buffers come with their reports), all but the
    // last buffer, which waits for its drain.
    static void Underflow(pa_stream*, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        AudioTrace("underflow at byte %llu of %llu handed over", static_cast<unsigned long long>(Self->Played()),
                   static_cast<unsigned long long>(Self->FOffset));
        if (!Self->FUnsent.Empty() || Self->FCorked)
            return;
        while (!Self->FSent.Empty() && !Self->AwaitsDrain(Self->FSent.Front()))
            Self->FCompletion->Post(&Self->Target, WOM_DONE, Self->FSent.Pop());
        Self->ScheduleCheck();
    }

    static void StreamWrite(pa_stream*, size_t, void* UserData) { static_cast<TPulseDevice*>(UserData)->Pump(); }

    static void PumpNow(pa_mainloop_api* Api, pa_defer_event* Event, void* UserData)
    {
        Api->defer_enable(Event, 0);
        auto* Self = static_cast<TPulseDevice*>(UserData);
        Self->Pump();
    }

    static void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        Self->FTimerArmed = false;
        // The clock is interpolated from the server's last timing report; a report less
        // than a second old, taken while the stream played, is trusted without asking
        // again. One taken before the sink began to play the stream (a sink that had
        // rendered a long stretch of silence ahead starts it late) would let the clock
        // run ahead of the sound.
        const pa_timing_info* Timing = Self->FLost ? nullptr : pa_stream_get_timing_info(Self->FStream);
        const bool Fresh = Timing != nullptr && Timing->playing != 0 && pa_timeval_age(&Timing->timestamp) < TimingFresh;
        if (!Self->FLost && !Fresh) {
            pa_operation* Update = pa_stream_update_timing_info(Self->FStream, TimingUpdated, Self);
            if (Update != nullptr) {
                pa_operation_unref(Update);
                return;
            }
        }
        Self->Check();
    }

    static void TimingUpdated(pa_stream*, int, void* UserData) { static_cast<TPulseDevice*>(UserData)->Check(); }

    static void Drained(pa_stream*, int Success, void* UserData)
    {
        auto* Self = static_cast<TPulseDevice*>(UserData);
        if (Self->FDrain != nullptr) {
            pa_operation_unref(Self->FDrain);
            Self->FDrain = nullptr;
        }
        // A drain fails when the stream is flushed or goes away meanwhile; the playback
        // clock then decides, as it does for every other buffer.
        if (Success != 0) {
            AudioTrace("drain ended at byte %llu", static_cast<unsigned long long>(Self->FDrainUpTo));
            Self->FinishUpTo(Self->FDrainUpTo);
        } else {
            AudioTrace("drain refused: %s", Self->ServerError());
            Self->FDrainFailed = true;
        }
        Self->Pump();
        Self->Check();
    }

    // Tells the server whether the stream is paused; before the stream is ready, the
    // stream takes the state it should have once it is.
    void Cork(int Corked)
    {
        if (FReady && !FLost) {
            FStreamCorked = Corked != 0;
            pa_operation* Cork = pa_stream_cork(FStream, Corked, nullptr, nullptr);
            if (Cork != nullptr)
                pa_operation_unref(Cork);
        }
    }

    void CancelDrain()
    {
        if (FDrain != nullptr) {
            pa_operation_cancel(FDrain);
            pa_operation_unref(FDrain);
            FDrain = nullptr;
        }
    }

    // The server is gone: from here on the device plays into nothing at the format's rate.
    void MarkLost(const char* What)
    {
        if (FLost || FLoop == nullptr || !FReady)
            return;
        if (FContext != nullptr)
            AudioTrace("server lost (%s): %s", What, ServerError());
        FLostBase = Played();
        FLostSince = TClock::now();
        FLost = true;
        CancelDrain();
        Pump();
        ScheduleCheck();
    }

    std::uint64_t LostPlayed() const
    {
        if (FCorked)
            return FLostBase;
        const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - FLostSince);
        return FLostBase + static_cast<std::uint64_t>(Elapsed.count()) * FBytesPerSecond / PA_USEC_PER_SEC;
    }

    // Bytes of the stream the server has played, as far as known.
    std::uint64_t Played()
    {
        if (FLost)
            return LostPlayed();
        if (FStream == nullptr)
            return FLastPlayed;
        const pa_timing_info* Timing = pa_stream_get_timing_info(FStream);
        if (Timing != nullptr && Timing->playing == 0) {
            // The sink was not playing the stream at the last report (not yet, or it has
            // run dry): libpulse's smoothed clock would run on from its earlier points.
            // What has played is the report's read position less what the sink holds.
            const std::uint64_t Read = Timing->read_index > 0 ? static_cast<std::uint64_t>(Timing->read_index) : 0;
            const std::uint64_t Held = Timing->sink_usec * FBytesPerSecond / PA_USEC_PER_SEC;
            FLastPlayed = std::max(FLastPlayed, Read > Held ? Read - Held : 0);
            return FLastPlayed;
        }
        pa_usec_t Usec = 0;
        if (pa_stream_get_time(FStream, &Usec) < 0)
            return FLastPlayed;
        FLastPlayed = std::max(FLastPlayed, Usec * FBytesPerSecond / PA_USEC_PER_SEC);
        return FLastPlayed;
    }

    // Hands waiting bytes to the server as far as it takes them, whole frames only; a
    // header all of whose bytes are handed over moves on to wait for its playback.
    void Pump()
    {
        if (!FReady)
            return; // the stream takes them once it is ready
        while (!FUnsent.Empty()) {
            WAVEHDR* Header = FUnsent.Front();
            const std::size_t Left = Header->dwBufferLength - FSentOfFront;
            std::size_t Take = Left;
            if (!FLost && Left > 0) {
                const std::size_t Writable = pa_stream_writable_size(FStream);
                if (Writable == static_cast<std::size_t>(-1) || Writable == 0)
                    break;
                Take = std::min(Left, Writable);
                Send(reinterpret_cast<const std::uint8_t*>(Header->lpData) + FSentOfFront, Take);
            }
            FSentOfFront += Take;
            FOffset += Take;
            if (FSentOfFront < Header->dwBufferLength)
                break;
            FUnsent.Pop();
            FSentOfFront = 0;
            SetEndOffset(Header, FOffset - FOffset % FFrameSize);
            if (IsLastBuffer(Header))
                FDrainDue = true;
            FSent.Push(Header);
        }
        if (FDrainDue && FDrain == nullptr && !FLost && !FCorked) {
            // The writer's last buffer is handed over: drain, so the last bytes play even
            // when they do not fill the server's start-up buffer, and the server says when
            // they have. Once per playback, never for a writer that merely fell behind.
            FDrainDue = false;
            FDrainUpTo = FOffset - FOffset % FFrameSize;
            FDrain = pa_stream_drain(FStream, Drained, this);
            if (FDrain != nullptr) {
                AudioTrace("drain begun at byte %llu", static_cast<unsigned long long>(FDrainUpTo));
            } else {
                AudioTrace("drain not begun: %s", ServerError());
                FDrainFailed = true;
            }
        }
        ScheduleCheck();
    }

    // Writes bytes to the stream, carrying a trailing part of a frame over to the next call.
    void Send(const std::uint8_t* Bytes, std::size_t Length)
    {
        if (FCarryLength > 0) {
            const std::size_t Fill = std::min(Length, FFrameSize - FCarryLength);
            std::memcpy(FCarry.data() + FCarryLength, Bytes, Fill);
            FCarryLength += Fill;
            Bytes += Fill;
            Length -= Fill;
            if (FCarryLength < FFrameSize)
                return;
            pa_stream_write(FStream, FCarry.data(), FFrameSize, nullptr, 0, PA_SEEK_RELATIVE);
            FCarryLength = 0;
        }
        const std::size_t Whole = Length - Length % FFrameSize;
        if (Whole > 0)
            pa_stream_write(FStream, Bytes, Whole, nullptr, 0, PA_SEEK_RELATIVE);
        std::memcpy(FCarry.data(), Bytes + Whole, Length - Whole);
        FCarryLength = Length - Whole;
    }

    // A header handed over to the server carries in reserved the stream offset of its end.
    static std::uint64_t EndOffset(const WAVEHDR* Header) { return Header->reserved; }
    static void SetEndOffset(WAVEHDR* Header, std::uint64_t End) { Header->reserved = static_cast<DWORD_PTR>(End); }
    static bool IsLastBuffer(const WAVEHDR* Header) { return (Header->dwFlags & WHDR_LASTBUFFER) != 0; }

    void FinishUpTo(std::uint64_t End)
    {
        while (!FSent.Empty() && EndOffset(FSent.Front()) <= End)
            FCompletion->Post(&Target, WOM_DONE, FSent.Pop());
    }

    // True when the header is the writer's last and a drain covers it (or is about to):
    // only the server knows when that one has played. On pipewire-pulse the playback
    // clock passes the end of the stream up to a graph cycle before the sound leaves the
    // sink, and the owner's stop after its last buffer would flush what is still there.
    // When the drain is refused, or the server is lost, the clock decides.
    bool AwaitsDrain(const WAVEHDR* Header) const { return IsLastBuffer(Header) && !FDrainFailed && !FLost; }

    // How far the playback clock may run ahead of the sound, in bytes; none for the clock
    // that stands in for a lost server.
    std::uint64_t LeadBytes() const { return FLost ? 0 : ClockLead * FBytesPerSecond / PA_USEC_PER_SEC; }

    // The buffers whose end the playback clock has passed, by more than the clock's lead
    // (the final one only by the drain), are finished.
    void Check()
    {
        if (FCorked || FSent.Empty())
            return;
        const std::uint64_t PlayedBytes = Played();
        const std::uint64_t Lead = LeadBytes();
        while (!FSent.Empty() && EndOffset(FSent.Front()) + Lead <= PlayedBytes && !AwaitsDrain(FSent.Front()))
            FCompletion->Post(&Target, WOM_DONE, FSent.Pop());
        ScheduleCheck();
    }

    // Plans the next look at the clock for when the first buffer should have played: one
    // timer and one timing request per buffer, not a steady poll.
    void ScheduleCheck()
    {
        if (FCorked || FSent.Empty() || FTimer == nullptr || AwaitsDrain(FSent.Front()))
            return;
        const std::uint64_t End = EndOffset(FSent.Front()) + LeadBytes();
        const std::uint64_t PlayedBytes = Played();
        const pa_usec_t Delay = End > PlayedBytes ? (End - PlayedBytes) * PA_USEC_PER_SEC / FBytesPerSecond : 0;
        const pa_usec_t When = pa_rtclock_now() + std::max(Delay, MinCheckInterval);
        if (FTimerArmed && When >= FTimerDue)
            return;
        FTimerDue = When;
        FTimerArmed = true;
        pa_context_rttime_restart(FContext, FTimer, When);
    }

    std::shared_ptr<TCompletionThread> FCompletion;
    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    pa_mainloop_api* FApi = nullptr;
    pa_defer_event* FPumpSoon = nullptr; // hands waiting bytes over on the main loop thread
    pa_time_event* FTimer = nullptr;
    pa_time_event* FGiveUp = nullptr; // the end of the wait for a ready stream
    bool FTimerArmed = false;
    pa_usec_t FTimerDue = 0;
    pa_operation* FDrain = nullptr;
    std::uint64_t FDrainUpTo = 0;
    bool FDrainDue = false;    // the last buffer is handed over, its drain not begun yet
    bool FDrainFailed = false; // the drain's end was refused: the clock decides

    std::string FError;   // why the open failed
    bool FOpened = false; // Start has succeeded: a later failure is reported (WOM_FAILED)
    bool FReady = false;  // the stream is ready: bytes go to the server from here on
    bool FFailed = false; // the server failed, or did not answer, before the stream was ready
    pa_sample_spec FSampleSpec{};
    std::string FStreamName;
    bool FStreamCorked = false; // what the server was last told

    std::uint64_t FBytesPerSecond = 1;
    std::size_t FTargetBytes = 0;      // what the server keeps buffered, as it granted it
    std::size_t FAskedTargetBytes = 0; // what it was asked to keep
    std::size_t FFrameSize = 1;
    std::array<std::uint8_t, 256> FCarry{};
    std::size_t FCarryLength = 0;

    THeaderQueue FUnsent;         // written, bytes not all handed to the server yet
    std::size_t FSentOfFront = 0; // bytes of FUnsent's first header handed over
    THeaderQueue FSent;           // handed over; EndOffset = stream offset of the end
    std::uint64_t FOffset = 0;    // bytes handed over since the stream began
    std::uint64_t FPlayedBase = 0; // FOffset at the last reset: where PlayedBytes counts from
    TClock::time_point FLastTimingAsk{}; // PlayedBytes last asked the server for its timing
    std::uint64_t FLastPlayed = 0;
    bool FCorked = false;

    bool FLost = false;
    std::uint64_t FLostBase = 0;
    TClock::time_point FLostSince{};
};

// The sample format the server is asked for, or false when the format is none it takes.
bool SampleSpecOf(const WAVEFORMATEX& Format, pa_sample_spec& SampleSpec)
{
    switch (Format.wBitsPerSample) {
    case 8:
        SampleSpec.format = PA_SAMPLE_U8;
        break;
    case 16:
        SampleSpec.format = PA_SAMPLE_S16LE;
        break;
    default:
        return false;
    }
    SampleSpec.rate = Format.nSamplesPerSec;
    SampleSpec.channels = static_cast<std::uint8_t>(std::min<WORD>(Format.nChannels, 255));
    return Format.wFormatTag == WAVE_FORMAT_PCM && Format.nChannels <= PA_CHANNELS_MAX
           && Format.nBlockAlign == Format.nChannels * Format.wBitsPerSample / 8 && pa_sample_spec_valid(&SampleSpec);
}

MMRESULT TPulseDevice::Start(const WAVEFORMATEX& Format, const std::string& StreamName)
{
    if (!SampleSpecOf(Format, FSampleSpec)) {
        FError = "the sound server does not take this sample format";
        return WAVERR_BADFORMAT;
    }
    FStreamName = StreamName;
    FFrameSize = pa_frame_size(&FSampleSpec);
    FBytesPerSecond = pa_bytes_per_second(&FSampleSpec);
    FAskedTargetBytes = FTargetBytes = pa_usec_to_bytes(TargetLatency, &FSampleSpec);

    FLoop = pa_threaded_mainloop_new();
    if (FLoop == nullptr || pa_threaded_mainloop_start(FLoop) < 0) {
        FError = "out of memory";
        return MMSYSERR_NOMEM;
    }
    FApi = pa_threaded_mainloop_get_api(FLoop);
    pa_threaded_mainloop_lock(FLoop);
    FPumpSoon = FApi->defer_new(FApi, PumpNow, this);
    FApi->defer_enable(FPumpSoon, 0);
    timeval Deadline{};
    pa_gettimeofday(&Deadline);
    pa_timeval_add(&Deadline, ConnectTimeout);
    FGiveUp = FApi->time_new(FApi, &Deadline, GiveUp, this);
    MMRESULT Result = Connect();
    if (Result == MMSYSERR_NOERROR) {
        // Under the lock, so that a failure on the main loop thread comes after it.
        FCompletion->Post(&Target, WOM_OPEN);
        FOpened = true;
    }
    pa_threaded_mainloop_unlock(FLoop);
    if (Result != MMSYSERR_NOERROR) {
        AudioTrace("device not opened: %s", FError.c_str());
        Release();
    }
    return Result;
}

// Begins to connect to the server; ContextState goes on from there. Fails when the
// connection is refused at once (nothing listens). With the lock held.
MMRESULT TPulseDevice::Connect()
{
    FContext = NewNamedContext(FApi);
    if (FContext == nullptr) {
        FError = "out of memory";
        return MMSYSERR_NOMEM;
    }
    pa_context_set_state_callback(FContext, ContextState, this);
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || FFailed) {
        FError = ServerError();
        return MMSYSERR_NODRIVER;
    }
    return MMSYSERR_NOERROR;
}

// Creates the playback stream on the default sink; StreamState goes on from there. On
// the main loop thread, once connected.
void TPulseDevice::OpenStream()
{
    FStream = NewNamedStream(FContext, FStreamName, FSampleSpec);
    if (FStream == nullptr) {
        Fail(ServerError());
        return;
    }
    pa_stream_set_state_callback(FStream, StreamState, this);
    pa_stream_set_write_callback(FStream, StreamWrite, this);
    pa_stream_set_underflow_callback(FStream, Underflow, this);
    pa_buffer_attr Attr{};
    Attr.maxlength = static_cast<std::uint32_t>(-1);
    Attr.tlength = static_cast<std::uint32_t>(FAskedTargetBytes);
    Attr.prebuf = static_cast<std::uint32_t>(pa_usec_to_bytes(StartLatency, &FSampleSpec));
    Attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(RequestSize, &FSampleSpec));
    Attr.fragsize = static_cast<std::uint32_t>(-1);
    // No automatic timing updates (libpulse would ask the server several times a
    // second) and no latency adjustment (the server would run the sink's cycle to
    // suit a low latency this stream does not need): the device asks for the
    // timing itself, once per buffer, and interpolates in between. A device paused
    // meanwhile is paused once the stream is ready.
    FStreamCorked = false;
    const auto Flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(FStream, nullptr, &Attr, Flags, nullptr, nullptr) < 0)
        Fail(ServerError());
}

// The stream is ready: what was written meanwhile goes to the server.
void TPulseDevice::StreamReady()
{
    FReady = true;
    if (FGiveUp != nullptr) {
        FApi->time_free(FGiveUp);
        FGiveUp = nullptr;
    }
    const pa_buffer_attr* Granted = pa_stream_get_buffer_attr(FStream);
    if (Granted != nullptr) {
        FTargetBytes = Granted->tlength;
        AudioTrace("stream ready on sink %s: %u Hz, %u channels, target %u bytes, request %u, start %u",
                   pa_stream_get_device_name(FStream), FSampleSpec.rate, FSampleSpec.channels, Granted->tlength,
                   Granted->minreq, Granted->prebuf);
    }
    FTimer = pa_context_rttime_new(FContext, PA_USEC_INVALID, TimerFired, this);
    if (FStreamCorked != FCorked)
        Cork(FCorked ? 1 : 0);
    if (!FCorked)
        Pump();
}

} // namespace

TPulseWaveBackend::TPulseWaveBackend()
    : FCompletion(std::make_shared<TCompletionThread>())
{
}

TPulseWaveBackend::~TPulseWaveBackend() = default;

MMRESULT TPulseWaveBackend::Open(const WAVEFORMATEX& Format, TWaveOutProc Callback, DWORD_PTR Instance,
                                 std::unique_ptr<TWaveDevice>& Device)
{
    return OpenNamed(Format, {}, Callback, Instance, Device);
}

MMRESULT TPulseWaveBackend::OpenNamed(const WAVEFORMATEX& Format, const std::string& StreamName, TWaveOutProc Callback,
                                      DWORD_PTR Instance, std::unique_ptr<TWaveDevice>& Device)
{
    auto Opened = std::make_unique<TPulseDevice>(FCompletion, Callback, Instance);
    const MMRESULT Result = Opened->Start(Format, StreamName);
    if (Result != MMSYSERR_NOERROR) {
        SetWaveOutOpenError(Opened->Error());
        return Result;
    }
    Device = std::move(Opened);
    return MMSYSERR_NOERROR;
}
