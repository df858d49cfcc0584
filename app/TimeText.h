#pragma once

#include "stream/OutputFormat.h"

#include <QString>

#include <chrono>
#include <cstdint>

// Every length and position the window shows is a count of bytes in the file's own
// terms (the unit of the header's OutputSize), which play at the file's byte rate
// (TAudFormat::FileByteRate); for 16-bit mono at 22050 Hz that is OutputBytesPerSecond.

// A count of bytes as "minutes:seconds,hundredths" at BytesPerSecond (more than 0), each
// part at least two digits ("00:01,50"). Seconds and hundredths count complete units
// only. A negative count (a header declaring 2 GiB or more) shows as "00:00,00".
QString TimeText(std::int32_t Bytes, std::int32_t BytesPerSecond = OutputBytesPerSecond);
// A time as "minutes:seconds,hundredths" in the same way (the length and position the
// playback model reports, TPlayback::TimeOf).
QString TimeText(std::chrono::microseconds Time);

// Text with "0" put in front until it is at least Width characters long.
QString PadZeros(QString Text, std::uint8_t Width);
