#pragma once

// Fill procedures shared by the player suites, and the notification recorder they use.

#include "PlayerNotes.h"

#include "audio/Player.h"
#include "stream/FillProc.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// A fill procedure that follows a script, one step per call, from the start again when it
// runs out: "M" frMore with the whole buffer, "M<n>" frMore with n bytes, "E<n>" frEnd with n bytes, "E+" frEnd with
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

    // "2048 2048": the length every call so far was offered.
    static std::string Offered()
    {
        std::lock_guard Guard(Lock());
        return State().Offered;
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
            Current.Offered += (Current.Offered.empty() ? "" : " ") + std::to_string(Len);
            Mark = static_cast<std::uint8_t>(Current.Restarts.size());
            Step = Current.Steps.empty() ? std::string("M") : Current.Steps[Current.Next];
            Current.Next = Current.Steps.empty() ? 0 : (Current.Next + 1) % Current.Steps.size();
        }
        std::memset(Buffer, Mark, static_cast<std::size_t>(Len));
        const std::string Arg = Step.substr(1);
        switch (Step[0]) {
        case 'M':
            if (!Arg.empty())
                Len = std::stoi(Arg);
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
        std::string Offered;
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
