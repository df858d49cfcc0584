#pragma once

#include "stream/OutputFormat.h"

#include <QString>

#include <cstdint>

// Every length and position the window shows is a count of output bytes, which play at
// OutputBytesPerSecond.

// A count of output bytes as "minutes:seconds,hundredths", each part at least two
// digits ("00:01,50"). Seconds and hundredths count complete units only. A negative
// count (a header declaring 2 GiB or more) shows as "00:00,00".
QString TimeText(std::int32_t Bytes);

// Text with "0" put in front until it is at least Width characters long.
QString PadZeros(QString Text, std::uint8_t Width);
