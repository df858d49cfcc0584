#pragma once

#include <QSlider>

#include <cstdint>
#include <functional>

// The progress display: a slider over bytes of the open file, in the file's own terms
// (the unit of the header's OutputSize). It draws as any slider; what it differs in is
// what it tells a screen reader: its position and length as time at the file's byte
// rate, "00:04,00 of 00:27,12", not as the count of bytes.
//
// BytesPerSecond gives the open file's byte rate (TAudFormat::FileByteRate) whenever the
// time is asked for, so the slider follows every file the window loads.
class TTimeSlider : public QSlider {
    Q_OBJECT
public:
    TTimeSlider(std::function<std::int32_t()> BytesPerSecond, QWidget* Parent = nullptr);

    std::int32_t BytesPerSecond() const;
    // The position and the length as the time panels write them.
    QString PositionText() const;

protected:
    void sliderChange(SliderChange Change) override;

private:
    std::function<std::int32_t()> FBytesPerSecond;
};
