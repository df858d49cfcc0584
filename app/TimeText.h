#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// The texts of the lengths and positions the window shows. The playback model turns the
// counts of bytes in the file's own terms (the unit of the header's OutputSize) into time
// at the file's byte rate (TAudFormat::FileByteRate, TPlayback::TimeOf): 44100 bytes a
// second for 16-bit mono at 22050 Hz, 176400 for 16-bit stereo at 44100 Hz, 11025 for
// Westwood ADPCM's 8-bit samples at 11025 Hz.

// A count of bytes as "minutes:seconds,hundredths" at BytesPerSecond (more than 0), each
// part at least two digits ("00:01,50"). Seconds and hundredths count complete units
// only. A negative count (a header declaring 2 GiB or more) shows as "00:00,00".
QString TimeText(std::int32_t Bytes, std::int32_t BytesPerSecond);
// A time as "minutes:seconds,hundredths" in the same way (the length and position the
// playback model reports, TPlayback::TimeOf).
QString TimeText(std::chrono::microseconds Time);

// Text with "0" put in front until it is at least Width characters long.
QString PadZeros(QString Text, std::uint8_t Width);
