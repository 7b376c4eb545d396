#ifndef IMPLICITSCALARPOINTS_H
#define IMPLICITSCALARPOINTS_H

#include "core/card/cardlibrary.h"
#include "core/card/dfilecard.h"

#include <QHash>
#include <QMutex>
#include <QVector>

#include <atomic>
#include <vector>

class DCard;
class DModelItem;

// The scalar points that elements define by naming them: a point of a field that takes scalar
// points only (CELAS3, CDAMP4, CMASS3, ...), or a grid-or-scalar point of a scalar element whose
// component is 0 or blank (CELAS1, CDAMP2, ...), is a scalar point whether an SPOINT lists it or
// not. Each is held as an SPOINT record standing at the text of the first element that names it,
// so that any reference to a scalar point can hold it.
class ImplicitScalarPoints
{
public:
    ImplicitScalarPoints() = default;
    ImplicitScalarPoints(const ImplicitScalarPoints &) = delete;
    ImplicitScalarPoints &operator=(const ImplicitScalarPoints &) = delete;

    // The point of that ID among the cards of the rows, collected on the first call after a
    // clear; null when no element defines it. Safe on several threads at once while the rows
    // stay as they are.
    const DFileCard *point(int id, const QVector<DModelItem *> &rows, CardLibrary::Handle library);
    // Forgets the points; the rows they were collected from are about to go.
    void clear();

    // Whether a reference field (null: one without definition) may name a scalar point.
    static bool mayReferTo(const FieldDefinition *field);
    // Whether the reference at that field number of a card defines a scalar point.
    static bool definesScalarPoint(const DCard &card, int field);

private:
    void collect(const QVector<DModelItem *> &rows, CardLibrary::Handle library);

    QMutex mutex;
    std::atomic<bool> collected {false};
    std::vector<DFileCard> records;
    QHash<int, const DFileCard *> byId;
};

#endif // IMPLICITSCALARPOINTS_H
