/*
 * Starts the sound of a single named file without Qt and hands back everything that keeps it
 * playing. StartEarlySound finds the file, checks its name, options and header, points the fill
 * functions at it and only then starts the player. The fill's file is shared state outside
 * TEarlySound, which is why the destructor has to detach it. Any obstacle on the way gives null,
 * and whatever was set up by then is undone by that destructor.
 */
#include "app/EarlySound.h"

#include "app/OptionFiles.h"
#include "aud/AudFile.h"
#include "aud/AudFill.h"
#include "aud/SoundHeader.h"
#include "stream/OutputFormat.h"

#include <exception>
#include <string_view>

namespace {

// The sound server takes stream names in UTF-8 only.
bool IsUtf8(std::string_view Text)
{
    std::size_t Index = 0;
    while (Index < Text.size()) {
        const auto Lead = static_cast<unsigned char>(Text[Index]);
        if (Lead < 0x80) {
            ++Index;
            continue;
        }
        std::size_t Follow = 0;
        char32_t Code = 0;
        if (Lead >= 0xC2 && Lead <= 0xDF) {
            Follow = 1;
            Code = Lead & 0x1F;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Follow = 2;
            Code = Lead & 0x0F;
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Follow = 3;
            Code = Lead & 0x07;
        } else {
            return false;
        }
        // The lead and its Follow bytes must all be present, or the loop below would read past the
        // end of Text.
        if (Text.size() - Index <= Follow)
            return false;
        for (std::size_t Next = 1; Next <= Follow; ++Next) {
            const auto Byte = static_cast<unsigned char>(Text[Index + Next]);
            if ((Byte & 0xC0) != 0x80)
                return false;
            Code = (Code << 6) | (Byte & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
        // E0 80 80 gives 0, below the 0x800 that three bytes must reach; ED A0 80 gives 0xD800, a
        // surrogate. Both are refused.
        if (Code < Least[Follow] || (Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF)
            return false;
        Index += Follow + 1;
    }
    return true;
}

// The header of the file, as the model accepts it; false for anything it refuses (it says
// why, at its own start).
bool ReadPlayableHeader(TAudFile& File, AudHeader& Header, TAudFormat& Format)
{
    TSoundHeader Sound;
    if (ReadSoundHeader(File, Sound) != TSoundCheck::Accepted)
        return false;
    Header = Sound.Header;
    Format = Sound.Format;
    return true;
}

bool ReadOptions(TEarlySound& Sound)
{
    const TOptionSwitch Repeat = ReadOptionSwitch("Repeat", false);
    const TOptionSwitch Rewind = ReadOptionSwitch("Rewind", false);
    if (Repeat == TOptionSwitch::Unreadable || Rewind == TOptionSwitch::Unreadable)
        return false;
    Sound.Repeat = Repeat == TOptionSwitch::On;
    Sound.Rewind = Rewind == TOptionSwitch::On;
    return true;
}

} // namespace

TEarlySound::~TEarlySound()
{
    // Without a player the fill's file is left as it is, since another owner may be using it.
    if (Player == nullptr)
        return;
    Player->Stop();
    AudFillSetFile(nullptr);
}

void ConfigureFilePlayer(TPlayer& Player, const TAudFormat& Format, TPlayerNotify OnNotify, std::string Title)
{
    Player.SetFormat(OutputBits, static_cast<std::uint8_t>(Format.Channels), Format.SampleRate, AudFill,
                     std::move(OnNotify));
    Player.SetBufferCount(OutputBufferCount);
    Player.SetBufferSize(OutputBufferSize);
    Player.SetStreamName(std::move(Title));
}

std::int32_t PassesFor(bool Repeat)
{
    constexpr std::int32_t OnePass = 1;
    constexpr std::int32_t EndlessPasses = 0;
    return Repeat ? EndlessPasses : OnePass;
}

std::unique_ptr<TEarlySound> StartEarlySound(const TWords& Words, const std::string& ProgramDir)
{
    // Without this test an empty list would be joined to "" and looked up as ".aud".
    if (Words.empty())
        return nullptr;
    const TWords Names = CommandLineFileNames(Words, ProgramDir);
    if (Names.size() != 1)
        return nullptr;
    auto Sound = std::make_unique<TEarlySound>();
    Sound->Path = Names.front();
    // For "music/tune.aud" the "/" is at 5 and the title starts at 6. Without a "/", npos + 1
    // wraps to 0 and the whole name is taken.
    const std::string Title = Sound->Path.substr(Sound->Path.rfind('/') + 1);
    if (!IsUtf8(Title) || !ReadOptions(*Sound))
        return nullptr;
    try {
        Sound->File = std::make_unique<TAudFile>();
        if (!Sound->File->Open(Sound->Path) || !ReadPlayableHeader(*Sound->File, Sound->Header, Sound->Format))
            return nullptr;
        Sound->Player = std::make_unique<TPlayer>();
        // The fill must have its file and format before Play, because the player is given AudFill
        // as the source of its samples.
        AudFillSetFile(Sound->File.get());
        AudFillSetFormat(Sound->Format);
        AudFillMarkAhead();
        AudFillSetStart(-1);
        // The callback holds its own share of the relay, so the relay outlives this TEarlySound if
        // the player is moved out of it.
        const std::shared_ptr<TNotifyRelay> Relay = Sound->Relay;
        ConfigureFilePlayer(
            *Sound->Player, Sound->Format,
            [Relay](std::int32_t Position, bool Finished) { Relay->Notify(Position, Finished); }, Title);
        // Returning here destroys Sound, whose destructor stops the player and detaches the file
        // before closing it.
        if (!Sound->Player->Play(PassesFor(Sound->Repeat)))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr; // a read error or no memory: the model's start reports it
    }
    return Sound;
}
