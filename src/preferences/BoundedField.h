#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace varnok {

// A number field that holds a number typed past its bounds, one digit
// longer at most, so that its dialog can refuse it with a reason and leave
// it on screen, instead of the spin box dropping the keystroke unseen. The
// arrows stay within the bounds. Lives on the window's thread.
template <typename Box, typename Number>
class BoundedField : public Box {
public:
    void setBounds(Number least, Number most)
    {
        least_ = least;
        most_ = most;
        Box::setRange(std::min<Number>(least, 0), typable(most));
    }

    bool inBounds() const { return this->value() >= least_ && this->value() <= most_; }
    // "須為 0 到 10 秒", in the field's unit.
    QString boundsText() const
    {
        return QStringLiteral("須為 %1 到 %2%3").arg(numberText(least_), numberText(most_), this->suffix());
    }

protected:
    void stepBy(int steps) override
    {
        this->setValue(std::clamp<Number>(this->value() + steps * this->singleStep(), least_, most_));
        this->selectAll();
    }

    typename Box::StepEnabled stepEnabled() const override
    {
        typename Box::StepEnabled enabled = Box::StepNone;
        if (this->value() > least_)
            enabled |= Box::StepDownEnabled;
        if (this->value() < most_)
            enabled |= Box::StepUpEnabled;
        return enabled;
    }

private:
    // The largest number with one digit more than `most`.
    static Number typable(Number most)
    {
        double widest = 10;
        for (double whole = most; whole >= 1; whole /= 10)
            widest *= 10;
        return static_cast<Number>(std::min<double>(widest - 1, std::numeric_limits<int>::max()));
    }

    static QString numberText(Number number)
    {
        if constexpr (std::is_integral_v<Number>)
            return QString::number(number);
        else
            return QString::number(number, 'g', 12);
    }

    Number least_ = 0;
    Number most_ = 0;
};

using BoundedSpinBox = BoundedField<QSpinBox, int>;
using BoundedDoubleSpinBox = BoundedField<QDoubleSpinBox, double>;

}  // namespace varnok
