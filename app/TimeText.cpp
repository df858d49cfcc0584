#include "app/TimeText.h"

QString TimeText(std::int32_t Bytes, std::int32_t BytesPerSecond)
{
    if (Bytes < 0)
        Bytes = 0;
    const std::int32_t WholeSeconds = Bytes / BytesPerSecond;
    // The remainder times 100 stays below 100 times the largest byte rate (65535 Hz,
    // two channels of 16 bits), well inside 32 bits.
    const std::int32_t Hundredths = Bytes % BytesPerSecond * 100 / BytesPerSecond;
    const std::int32_t Minutes = WholeSeconds / 60;
    const std::int32_t Seconds = WholeSeconds % 60;
    return PadZeros(QString::number(Minutes), 2) + u':' + PadZeros(QString::number(Seconds), 2) + u','
        + PadZeros(QString::number(Hundredths), 2);
}

QString PadZeros(QString Text, std::uint8_t Width)
{
    while (Text.size() < Width)
        Text.prepend(u'0');
    return Text;
}
