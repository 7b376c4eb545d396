#include "cardvalues.h"

#include "core/card/dcard.h"

#include <algorithm>
#include <cmath>

QString describeValue(const FieldValue &value)
{
    if (value.flags & FieldValue::IntValue)
        return "I:" + QString::number(value.intValue);
    if (value.flags & FieldValue::IntDofValue)
        return "D:" + QString::number(value.intValue);
    if (value.flags & FieldValue::RealValue)
        return "R:" + QString::number(value.toDouble(), 'g', (value.flags & FieldValue::DoublePrecision) ? 15 : 7);
    if (value.flags & FieldValue::CharValue)
        return "C:" + value.toChar();
    return QString();
}

namespace {

// The significant digits a field of the format holds of a real of this magnitude at best: its
// width less the sign (kept free for a positive value except at maximum precision) and the
// point, and in the exponent form also the exponent ("1.5-3").
int fieldDigits(double value, int format)
{
    const int width = (format & CardFormat::LargeField) ? 16 : 8;
    const bool sign = value < 0 || !(format & CardFormat::MaxPrecision);
    const int room = width - (sign ? 1 : 0) - 1;
    if (value == 0)
        return room;
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    const int fixed = exponent >= 0 ? (exponent < room ? room : 0) : room + exponent + 1;
    const int exponentForm = room - 1 - int(QString::number(std::abs(exponent)).size());
    return std::max(fixed, exponentForm);
}

// The digits of the shortest text that reads back as the value.
int shortestDigits(double value, bool single)
{
    for (int digits = 1; digits < 17; ++digits) {
        const double back = QString::number(value, 'e', digits - 1).toDouble();
        if (single ? float(back) == float(value) : back == value)
            return digits;
    }
    return 17;
}

} // namespace

bool sameCardValues(const DCard &a, const DCard &b, int format, QString *difference)
{
    QString unused;
    if (!difference)
        difference = &unused;
    if (a.values.keys() != b.values.keys() || a.rawTexts != b.rawTexts
        || (a.flags & DCard::AlternateLayout) != (b.flags & DCard::AlternateLayout)) {
        *difference = "fields differ";
        return false;
    }
    for (auto value = a.values.constBegin(); value != a.values.constEnd(); ++value) {
        const FieldValue &x = value.value();
        const FieldValue &y = b.values.value(value.key());
        const int mask = ~int(FieldValue::DoublePrecision);
        bool same = (x.flags & mask) == (y.flags & mask) && x.failure == y.failure && x.index == y.index;
        if (same && (x.flags & FieldValue::RealValue)) {
            // Exact where the field holds the digits the value needs, else to the digits it holds.
            const double u = x.toDouble(), v = y.toDouble();
            const int digits = fieldDigits(u, format);
            if (shortestDigits(u, !(x.flags & FieldValue::DoublePrecision)) <= digits)
                same = (x.flags & y.flags & FieldValue::DoublePrecision) ? u == v : float(u) == float(v);
            else
                same = std::fabs(u - v) <= (0.5 * std::pow(10.0, 1 - digits) + 2e-7) * std::fabs(u);
        } else if (same) {
            same = describeValue(x) == describeValue(y);
        }
        if (!same) {
            *difference = QString("field %1: %2 / %3 (%4 / %5)")
                              .arg(value.key())
                              .arg(describeValue(x), describeValue(y))
                              .arg(x.toDouble(), 0, 'g', 17)
                              .arg(y.toDouble(), 0, 'g', 17);
            return false;
        }
    }
    return true;
}
