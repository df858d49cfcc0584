#pragma once

#include <QString>

#include <cstdint>

// Output is always 16-bit mono at 22050 Hz, so every length and position the window
// shows is a count of bytes at this rate.
inline constexpr std::int32_t OutputBytesPerSecond = 44100;

// A count of output bytes as "minutes:seconds,hundredths", each part at least two
// digits ("00:01,50"). Seconds and hundredths count complete units only. A negative
// count (a header declaring 2 GiB or more) shows as "00:00,00".
QString TimeText(std::int32_t Bytes);

// Text with "0" put in front until it is at least Width characters long.
QString PadZeros(QString Text, std::uint8_t Width);
