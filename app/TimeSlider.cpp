#include "app/TimeSlider.h"

#include "app/TimeText.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <algorithm>
#include <mutex>

namespace {

// What a screen reader is told of the slider. AT-SPI carries a value as a number only,
// so the value is in seconds and the time as text goes with it as the description,
// which screen readers speak after the value. The name stays the slider's own.
class TTimeSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TTimeSliderAccessible(TTimeSlider* Slider)
        : QAccessibleWidget(Slider, QAccessible::Slider)
    {
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Value || Kind == QAccessible::Description)
            return Slider()->PositionText();
        return QAccessibleWidget::text(Kind);
    }

    QVariant currentValue() const override { return Seconds(Slider()->value()); }
    // The slider only shows progress: a screen reader cannot move it either.
    void setCurrentValue(const QVariant& /*Value*/) override { }
    QVariant maximumValue() const override { return Seconds(Slider()->maximum()); }
    QVariant minimumValue() const override { return Seconds(Slider()->minimum()); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    TTimeSlider* Slider() const { return static_cast<TTimeSlider*>(widget()); }
    double Seconds(int Bytes) const { return static_cast<double>(Bytes) / Slider()->BytesPerSecond(); }
};

QAccessibleInterface* MakeTimeSliderAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String(TTimeSlider::staticMetaObject.className()))
        return new TTimeSliderAccessible(static_cast<TTimeSlider*>(Object));
    return nullptr;
}

} // namespace

TTimeSlider::TTimeSlider(std::function<std::int32_t()> BytesPerSecond, QWidget* Parent)
    : QSlider(Qt::Horizontal, Parent)
    , FBytesPerSecond(std::move(BytesPerSecond))
{
    static std::once_flag Installed;
    std::call_once(Installed, [] { QAccessible::installFactory(MakeTimeSliderAccessible); });
}

// A rate below one byte a second cannot come from an accepted header; it is taken as one
// rather than dividing by it.
std::int32_t TTimeSlider::BytesPerSecond() const { return std::max<std::int32_t>(1, FBytesPerSecond()); }

QString TTimeSlider::PositionText() const
{
    const std::int32_t Rate = BytesPerSecond();
    return TimeText(value(), Rate) + QStringLiteral(" of ") + TimeText(maximum(), Rate);
}

// The slider reports a new value itself; the time said with it changes too, so a screen
// reader that keeps the description must read it again.
void TTimeSlider::sliderChange(SliderChange Change)
{
    QSlider::sliderChange(Change);
    if ((Change == SliderValueChange || Change == SliderRangeChange) && QAccessible::isActive()) {
        QAccessibleEvent Event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&Event);
    }
}
