#ifndef CARDVALUES_H
#define CARDVALUES_H

#include <QString>

class DCard;
class FieldValue;

// A value as "I:7", "D:123", "R:1.5" or "C:YES"; empty for a field without a value.
QString describeValue(const FieldValue &value);

// Whether two parses of a card, the second of the first one written in format, hold the same
// values. Reals compare exactly where the written field can hold all the digits they need, else
// to the digits it can hold; difference (when given) names the first that differs.
bool sameCardValues(const DCard &a, const DCard &b, int format, QString *difference = nullptr);

#endif // CARDVALUES_H
