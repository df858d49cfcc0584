#pragma once

// A sound server that takes every connection and never says a word: a socket in a
// folder of its own that accepts and then only watches its clients, for the device's
// wait for an answer. PULSE_SERVER names it while the object lives (and is restored
// afterwards), so libpulse in this process connects to it. No Qt.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TSilentSoundServer {
public:
    TSilentSoundServer()
    {
        char Folder[] = "/tmp/sonorel-silent-XXXXXX";
        if (::mkdtemp(Folder) == nullptr)
            return;
        FFolder = Folder;
        FPath = FFolder + "/native";
        FListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        std::strncpy(Address.sun_path, FPath.c_str(), sizeof Address.sun_path - 1);
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0
            || ::listen(FListener, 16) != 0 || ::pipe2(FQuit, O_CLOEXEC) != 0)
            return;
        if (const char* Saved = std::getenv("PULSE_SERVER"))
            FSaved = Saved;
        ::setenv("PULSE_SERVER", ("unix:" + FPath).c_str(), 1);
        FThread = std::thread([this] { Run(); });
    }

    ~TSilentSoundServer()
    {
        if (FThread.joinable()) {
            const char Byte = 0;
            [[maybe_unused]] const auto Written = ::write(FQuit[1], &Byte, 1);
            FThread.join();
            if (FSaved)
                ::setenv("PULSE_SERVER", FSaved->c_str(), 1);
            else
                ::unsetenv("PULSE_SERVER");
        }
        for (const int Descriptor : {FListener, FQuit[0], FQuit[1]})
            if (Descriptor >= 0)
                ::close(Descriptor);
        if (!FPath.empty())
            ::unlink(FPath.c_str());
        if (!FFolder.empty())
            ::rmdir(FFolder.c_str());
    }

    TSilentSoundServer(const TSilentSoundServer&) = delete;
    TSilentSoundServer& operator=(const TSilentSoundServer&) = delete;

    bool Listening() const { return FThread.joinable(); }
    // Connections taken so far, and those of them the client has closed since.
    int Accepted() const { return FAccepted.load(); }
    int ClosedByClient() const { return FClosed.load(); }

private:
    void Run()
    {
        std::vector<pollfd> Watched{{FQuit[0], POLLIN, 0}, {FListener, POLLIN, 0}};
        for (;;) {
            if (::poll(Watched.data(), Watched.size(), -1) < 0)
                continue;
            if (Watched[0].revents != 0)
                break;
            if ((Watched[1].revents & POLLIN) != 0) {
                const int Client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (Client >= 0) {
                    Watched.push_back({Client, POLLIN, 0});
                    ++FAccepted;
                }
            }
            // What a client says is read and left unanswered; an end of file is its close.
            for (std::size_t Index = 2; Index < Watched.size();) {
                char Bytes[4096];
                if (Watched[Index].revents != 0 && ::read(Watched[Index].fd, Bytes, sizeof Bytes) <= 0) {
                    ::close(Watched[Index].fd);
                    Watched.erase(Watched.begin() + static_cast<std::ptrdiff_t>(Index));
                    ++FClosed;
                    continue;
                }
                ++Index;
            }
        }
        for (std::size_t Index = 2; Index < Watched.size(); ++Index)
            ::close(Watched[Index].fd);
    }

    std::string FFolder;
    std::string FPath;
    std::optional<std::string> FSaved;
    int FListener = -1;
    int FQuit[2] = {-1, -1};
    std::thread FThread;
    std::atomic<int> FAccepted{0};
    std::atomic<int> FClosed{0};
};
