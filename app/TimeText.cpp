#include "app/TimeText.h"

QString TimeText(std::int32_t Bytes)
{
    if (Bytes < 0)
        Bytes = 0;
    const std::int32_t WholeSeconds = Bytes / OutputBytesPerSecond;
    // The remainder times 100 stays below 4410000, well inside 32 bits.
    const std::int32_t Hundredths = Bytes % OutputBytesPerSecond * 100 / OutputBytesPerSecond;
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
