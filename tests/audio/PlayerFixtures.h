#pragma once

// Fill procedures and a notification recorder shared by the player suites.

#include "audio/Player.h"
#include "stream/FillProc.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Records notifications as text: "0 2048 2148!" ("!" marks Finished).
class TNotes {
public:
    TPlayerNotify Sink()
    {
        return [this](std::int32_t Position, bool Finished) { Add(Position, Finished); };
    }

    void Add(std::int32_t Position, bool Finished)
    {
        std::lock_guard Lock(FLock);
        FNotes.push_back({Position, Finished});
        if (Finished)
            ++FFinished;
        FChanged.notify_all();
    }

    std::string Text() const
    {
        std::lock_guard Lock(FLock);
        std::string Text;
        for (const auto& [position, finished] : FNotes) {
            if (!Text.empty())
                Text += ' ';
            Text += std::to_string(position);
            if (finished)
                Text += '!';
        }
        return Text;
    }

    int Count() const
    {
        std::lock_guard Lock(FLock);
        return static_cast<int>(FNotes.size());
    }

    int Finished() const
    {
        std::lock_guard Lock(FLock);
        return FFinished;
    }

    bool WaitFinished(int Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10))
    {
        std::unique_lock Lock(FLock);
        return FChanged.wait_for(Lock, Timeout, [&] { return FFinished >= Count; });
    }

    void Clear()
    {
        std::lock_guard Lock(FLock);
        FNotes.clear();
        FFinished = 0;
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::pair<std::int32_t, bool>> FNotes;
    int FFinished = 0;
};

// A fill procedure that follows a script, one step per call, from the start again when it
// runs out: "M" frMore with the whole buffer, "E<n>" frEnd with n bytes, "E+" frEnd with
// more bytes than the buffer holds, "E-" frEnd with a negative length, "N" frNone,
// "X<n>" the unknown result 7 with n bytes, "T" throws. Every call fills the whole buffer
// with the byte (call number + 1), so each write shows which fill it came from.
class TScript {
public:
    static void Set(const std::string& Steps)
    {
        std::lock_guard Guard(Lock());
        State() = TState{};
        std::size_t At = 0;
        while (At < Steps.size()) {
            const std::size_t End = std::min(Steps.find(' ', At), Steps.size());
            if (End > At)
                State().Steps.push_back(Steps.substr(At, End - At));
            At = End + 1;
        }
    }

    // "TFTF": the Restart flag of every call so far.
    static std::string Restarts()
    {
        std::lock_guard Guard(Lock());
        return State().Restarts;
    }

    static int Calls()
    {
        std::lock_guard Guard(Lock());
        return static_cast<int>(State().Restarts.size());
    }

    static std::uint8_t Fill(void* Buffer, std::int32_t& Len, bool Restart)
    {
        std::string Step;
        std::uint8_t Mark = 0;
        {
            std::lock_guard Guard(Lock());
            TState& Current = State();
            Current.Restarts += Restart ? 'T' : 'F';
            Mark = static_cast<std::uint8_t>(Current.Restarts.size());
            Step = Current.Steps.empty() ? std::string("M") : Current.Steps[Current.Next];
            Current.Next = Current.Steps.empty() ? 0 : (Current.Next + 1) % Current.Steps.size();
        }
        std::memset(Buffer, Mark, static_cast<std::size_t>(Len));
        const std::string Arg = Step.substr(1);
        switch (Step[0]) {
        case 'M':
            return frMore;
        case 'N':
            return frNone;
        case 'E':
            Len = Arg == "+" ? Len + 5000 : Arg == "-" ? -1 : std::stoi(Arg);
            return frEnd;
        case 'X':
            Len = std::stoi(Arg);
            return 7;
        default:
            throw std::runtime_error("Read error in the test data");
        }
    }

private:
    struct TState {
        std::vector<std::string> Steps;
        std::size_t Next = 0;
        std::string Restarts;
    };
    static std::mutex& Lock()
    {
        static std::mutex Lock;
        return Lock;
    }
    static TState& State()
    {
        static TState State;
        return State;
    }
};
