/*
 * Byte counts become microseconds first, so both overloads share one split into zero-padded
 * fields.
 */
#include "app/TimeText.h"

#include <algorithm>

// The product is formed in 64 bits, since 2148 bytes times 1000000 already exceeds a signed 32-bit
// integer.
QString TimeText(std::int32_t Bytes, std::int32_t BytesPerSecond)
{
    if (Bytes < 0)
        Bytes = 0;
    // Whole microseconds lose nothing a hundredth could show.
    return TimeText(std::chrono::microseconds(std::int64_t{Bytes} * 1000000 / BytesPerSecond));
}

QString TimeText(std::chrono::microseconds Time)
{
    const std::int64_t Count = std::max<std::int64_t>(0, Time.count());
    const std::int64_t WholeSeconds = Count / 1000000;
    // 1509999 microseconds leave 509999 here, giving 50.
    const std::int64_t Hundredths = Count % 1000000 / 10000;
    // No hours are split off, so 6000 seconds give "100:00,00".
    const std::int64_t Minutes = WholeSeconds / 60;
    const std::int64_t Seconds = WholeSeconds % 60;
    return PadZeros(QString::number(Minutes), 2) + u':' + PadZeros(QString::number(Seconds), 2) + u','
        + PadZeros(QString::number(Hundredths), 2);
}

QString PadZeros(QString Text, std::uint8_t Width)
{
    while (Text.size() < Width)
        Text.prepend(u'0');
    return Text;
}
