/*
 * Collects, on the first request, the IDs that element cards define as scalar points, and answers
 * later requests from a hash. The rows are walked once: a test made per card definition passes
 * over cards that cannot define such a point, then definesScalarPoint() judges each value of the
 * others. The hash points into the vector of records, so both are filled and cleared together, and
 * a returned pointer holds only until clear().
 */
#include "modeltree/implicitscalarpoints.h"

#include "core/card/dcard.h"
#include "modeltree/dmodelitem.h"

#include <QMutexLocker>

namespace {

const QByteArray scalarPointName("SPOINT");
const quint8 elementFamily = 1 << 3;

bool namesScalarPoints(const QMap<int, FieldDefinition> &layout)
{
    for (const FieldDefinition &field : layout) {
        if (field.foreignCards.contains(scalarPointName))
            return true;
    }
    return false;
}

// Elements with a field that takes scalar points: only their cards can define one.
bool mayDefineScalarPoints(const CardDefinition &definition)
{
    // Both layouts count, since the answer is kept per definition while the AlternateLayout flag
    // belongs to the single card.
    return definition.family == elementFamily
        && (namesScalarPoints(definition.fields) || namesScalarPoints(definition.altFields));
}

} // namespace

bool ImplicitScalarPoints::mayReferTo(const FieldDefinition *field)
{
    if (!field)
        return true;
    // Where a field lists cards, the list alone decides; the family is asked only when the list is
    // empty, and 0 there rules nothing out.
    if (!field->foreignCards.isEmpty())
        return field->foreignCards.contains(scalarPointName);
    const quint8 nodeFamily = 1 << 2;
    return field->foreignFamily == 0 || field->foreignFamily == nodeFamily;
}

bool ImplicitScalarPoints::definesScalarPoint(const DCard &card, int field)
{
    if (!(card.flags & DCard::Resolved) || !card.definition || card.definition->family != elementFamily)
        return false;
    const FieldValue value = card.values.value(field);
    const FieldDefinition *definition = card.fieldDefinition(value);
    if (!isReference(value) || !definition || !definition->foreignCards.contains(scalarPointName))
        return false;
    if (definition->foreignCards.size() == 1)
        return true;
    // A grid or scalar point followed by its component: 0 or blank names a scalar point.
    if (field % 10 == 9)
        return false;
    const QMap<int, FieldDefinition> &layout
        = (card.flags & DCard::AlternateLayout) ? card.definition->altFields : card.definition->fields;
    const auto componentField = layout.constFind(field + 1);
    if (componentField == layout.constEnd() || componentField->keyKind == FieldDefinition::ForeignKey
        || componentField->valueType != FieldDefinition::Int)
        return false;
    const FieldValue component = card.values.value(field + 1);
    // A value without the IntValue flag counts as blank. With 12 in the field, a component of 0 or
    // none defines point 12, a component of 1 does not.
    return !(component.flags & FieldValue::IntValue) || component.intValue == 0;
}

const DFileCard *ImplicitScalarPoints::point(int id, const QVector<DModelItem *> &rows, CardLibrary::Handle library)
{
    // The acquire load pairs with the release store below, so a thread that sees the flag set
    // reads a finished hash without the lock; the second test keeps a thread that waited from
    // collecting again.
    if (!collected.load(std::memory_order_acquire)) {
        QMutexLocker locker(&mutex);
        if (!collected.load(std::memory_order_relaxed)) {
            collect(rows, library);
            collected.store(true, std::memory_order_release);
        }
    }
    return byId.value(id);
}

void ImplicitScalarPoints::clear()
{
    // The lookup at the end of point() takes no lock, so no thread may be in point() meanwhile.
    QMutexLocker locker(&mutex);
    byId.clear();
    records.clear();
    records.shrink_to_fit();
    collected.store(false, std::memory_order_release);
}

void ImplicitScalarPoints::collect(const QVector<DModelItem *> &rows, CardLibrary::Handle library)
{
    const CardLibrary::Scope scope(library);
    const CardDefinition *scalarPoint = CardLibrary::cardDefinition(QString::fromLatin1(scalarPointName));
    if (!scalarPoint)
        return;
    QHash<int, const DFileCard *> firstElement;
    QHash<const CardDefinition *, bool> mayDefine;
    const CardDefinition *last = nullptr;
    bool lastMayDefine = false;
    for (const DModelItem *row : rows) {
        const DFileCard *record = row->card;
        if (!record || !(record->card.flags & DCard::Resolved))
            continue;
        const CardDefinition *definition = record->card.definition;
        if (definition != last) {
            last = definition;
            auto known = mayDefine.constFind(definition);
            if (known == mayDefine.constEnd())
                known = mayDefine.insert(definition, mayDefineScalarPoints(*definition));
            lastMayDefine = *known;
        }
        if (!lastMayDefine)
            continue;
        const DCard &card = record->card;
        for (auto value = card.values.cbegin(); value != card.values.cend(); ++value) {
            // The first record in row order keeps the ID: if rows 3 and 8 both name point 12, it
            // stands at row 3.
            if (definesScalarPoint(card, value.key()) && !firstElement.contains(value->intValue))
                firstElement.insert(value->intValue, record);
        }
    }
    records.reserve(size_t(firstElement.size()));
    for (auto it = firstElement.cbegin(); it != firstElement.cend(); ++it) {
        DFileCard point;
        point.card.definition = scalarPoint;
        point.card.flags = DCard::Resolved | DCard::Validated | DCard::PrimaryKeyId;
        point.card.id = it.key();
        point.file = it.value()->file;
        point.position = it.value()->position;
        point.length = it.value()->length;
        records.push_back(point);
    }
    byId.reserve(int(records.size()));
    // Addresses are taken only once the vector is complete, as a push_back that reallocates would
    // leave them dangling.
    for (const DFileCard &point : records)
        byId.insert(point.card.id, &point);
}
