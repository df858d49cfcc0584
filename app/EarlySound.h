#pragma once

#include "app/CommandLine.h"
#include "aud/AudFormat.h"
#include "aud/AudHeader.h"
#include "audio/NotifyRelay.h"
#include "audio/Player.h"

#include <cstdint>
#include <memory>
#include <string>

class TAudFile;

// A file named on the command line starts playing before any of Qt is loaded: the program
// file (app/main.cpp) needs only this, the decoder, the player and the sound server's
// library, the few the sound server's own client loads. The playback model adopts the
// sound once the window module is loaded (TPlayback::Adopt), and from then on it is a
// playback as any other.
//
// Only the plain case starts this early: the words name one file, both options read, the
// file opens and its header is accepted, its name is valid UTF-8 (the sound server lists
// the stream under it) and the player starts. Anything else (several files, a file that
// is refused, an option that cannot be read, a device that fails at once) starts
// nothing here, and the model starts the sound once Qt is there, as it would have, with
// its messages.

// The sound started, for the model to adopt.
struct TEarlySound {
    TEarlySound() = default;
    // Not adopted: the player stops before the file closes.
    ~TEarlySound();
    TEarlySound(const TEarlySound&) = delete;
    TEarlySound& operator=(const TEarlySound&) = delete;

    std::string Path; // the file as the command line named it, in the system's bytes
    AudHeader Header;
    TAudFormat Format;
    bool Repeat = false; // the stored options, read before the start
    bool Rewind = false;
    std::unique_ptr<TAudFile> File;  // open, and the one the fill reads (AudFillSetFile)
    std::unique_ptr<TPlayer> Player; // playing it
    std::shared_ptr<TNotifyRelay> Relay = std::make_shared<TNotifyRelay>();
};

// Starts the file Words name (looked for as CommandLineFileNames does, from ProgramDir),
// or starts nothing and returns null.
std::unique_ptr<TEarlySound> StartEarlySound(const TWords& Words, const std::string& ProgramDir);

// What every start of a file's sound shares, the early one and the model's: the player
// set for 16-bit samples at the file's rate and channel count, the ring's buffers, the
// stream listed under the file's name; and the passes for it (endless while Repeat is on,
// so that a repeat has no seam).
void ConfigureFilePlayer(TPlayer& Player, const TAudFormat& Format, TPlayerNotify OnNotify, std::string Title);
std::int32_t PassesFor(bool Repeat);
