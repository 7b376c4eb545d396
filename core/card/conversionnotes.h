#ifndef CONVERSIONNOTES_H
#define CONVERSIONNOTES_H

#include <QString>
#include <QStringList>

// What a card conversion did besides rewriting cards, for its report: the cards it left as
// written, by reason, and the reals it wrote with fewer digits than the cards held.
class ConversionNotes
{
public:
    enum Reason {
        SmallFieldOnly, // the solver reads the card in small field only
        TextOverFields, // a text of the card runs over several fields
        DoesNotFit, // a value of the card does not fit the target format
        ReasonCount
    };

    // The name of a card left as written, once per card.
    void keep(Reason reason, const QString &name) { kept[reason].append(name); }
    const QStringList &keptCards(Reason reason) const { return kept[reason]; }
    void addShortened(int values) { shortened += values; }
    int shortenedValues() const { return shortened; }

    void add(const ConversionNotes &other)
    {
        for (int reason = 0; reason < ReasonCount; ++reason)
            kept[reason] += other.kept[reason];
        shortened += other.shortened;
    }
    void clear() { *this = ConversionNotes(); }
    bool isEmpty() const
    {
        for (const QStringList &names : kept) {
            if (!names.isEmpty())
                return false;
        }
        return shortened == 0;
    }
    bool operator==(const ConversionNotes &other) const
    {
        for (int reason = 0; reason < ReasonCount; ++reason) {
            if (kept[reason] != other.kept[reason])
                return false;
        }
        return shortened == other.shortened;
    }

private:
    QStringList kept[ReasonCount];
    int shortened = 0;
};

#endif // CONVERSIONNOTES_H
