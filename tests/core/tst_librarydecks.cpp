#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/file/dfile.h"
#include "core/card/dfilecard.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "shippedlibrary.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {

struct DeckCard
{
    int line = 0;
    QString text;
    // From a "$ expect <kind> field <number>" comment on the line before the card; 0 when none.
    int kind = 0;
    int field = 0;
};

QString deckPath(const QString &fileName)
{
    return QString(CORVALE_SOURCE_DIR) + "/tests/core/data/" + fileName;
}

QString deckText(const QString &fileName)
{
    QFile file(deckPath(fileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The cards of a test deck as the file's card index finds them, one entry per card text.
QList<DeckCard> deckCards(const QString &fileName)
{
    const QString text = deckText(fileName);
    const QSharedPointer<DFile> file = DFileFactory::getFile(deckPath(fileName));
    const QRegularExpression expect("^\\$\\s*expect\\s+(\\d+)\\s+field\\s+(\\d+)");
    QList<DeckCard> cards;
    int lastPosition = -1;
    const QSharedPointer<QVector<DFileCard>> index = file->cards();
    if (!index)
        return cards;
    for (const DFileCard &record : *index) {
        if (record.position == lastPosition)
            continue; // a further ID of the same card
        lastPosition = record.position;
        DeckCard card;
        card.text = text.mid(record.position, record.length);
        card.line = text.leftRef(record.position).count('\n') + 1;
        const int previousLine = text.lastIndexOf('\n', record.position - 2) + 1;
        const QRegularExpressionMatch match
            = expect.match(text.mid(previousLine, qMax(0, record.position - previousLine)));
        if (record.position > 0 && match.hasMatch()) {
            card.kind = match.captured(1).toInt();
            card.field = match.captured(2).toInt();
        }
        cards << card;
    }
    return cards;
}

// The card written again from its own field texts, in large or in free field.
QString convertedCard(const QString &text, bool large)
{
    DCard card;
    const QVector<FieldSlice> slices = card.splitFields(QStringRef(&text));
    QString result;
    for (int first = 1; first < slices.size(); first += 10) {
        QStringList fields;
        for (int n = first; n < first + 9; ++n)
            fields << (n < slices.size() ? text.mid(slices.at(n).position, slices.at(n).length).trimmed() : QString());
        if (!large) {
            result += fields.join(',') + '\n';
            continue;
        }
        result += QString(first == 1 ? fields.at(0) + '*' : QString('*')).leftJustified(8);
        for (int n = 1; n <= 4; ++n)
            result += fields.at(n).leftJustified(16);
        result += "\n*       ";
        for (int n = 5; n <= 8; ++n)
            result += fields.at(n).leftJustified(16);
        result += '\n';
    }
    return result;
}

QString cardName(const QString &text)
{
    return text.section(QRegularExpression("[ ,*\\n]"), 0, 0);
}

} // namespace

// Validates every card of the valid and invalid test decks against the shipped library.
// Adding a card to the library means adding its lines to the decks, not a test function.
class TestLibraryDecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        selectShippedLibrary();
        QVERIFY(CardLibrary::load());
    }

    // Every card of the library has at least one valid instance in the valid deck.
    void validDeckCoversLibrary()
    {
        QSet<QString> names;
        for (const DeckCard &card : deckCards("cards-valid.bdf"))
            names << cardName(card.text);
        // A resolved INCLUDE statement is no card of the index.
        QVERIFY(!names.contains("INCLUDE"));
        if (deckText("cards-valid.bdf").contains(QRegularExpression("^INCLUDE '", QRegularExpression::MultilineOption)))
            names << "INCLUDE";
        QStringList missing;
        for (const QString &name : CardLibrary::cardNames())
            if (!names.contains(name))
                missing << name;
        QVERIFY2(missing.isEmpty(), qPrintable("no valid instance of " + missing.join(", ")));
    }

    void validCard_data()
    {
        QTest::addColumn<QString>("text");
        for (const DeckCard &card : deckCards("cards-valid.bdf")) {
            QVERIFY2(card.kind == 0, "the valid deck states no problems");
            QTest::addRow("line %d %s", card.line, qPrintable(cardName(card.text))) << card.text;
        }
    }

    // A valid card stays valid, with the same fields and ID, in large and in free field.
    void validCard()
    {
        QFETCH(QString, text);
        DCard card;
        CardProblem problem;
        QVERIFY2(card.parse(&text, &problem), qPrintable(problem.errorText() + problem.warningText()));
        for (bool large : {true, false}) {
            const QString converted = convertedCard(text, large);
            DCard again;
            QVERIFY2(again.parse(&converted, &problem),
                     qPrintable(converted + "\n" + problem.errorText() + problem.warningText()));
            QCOMPARE(again.fieldFormat(), large ? int(DCard::LargeField) : int(DCard::FreeField));
            QCOMPARE(again.id, card.id);
            QCOMPARE(again.flags & DCard::AlternateLayout, card.flags & DCard::AlternateLayout);
            QCOMPARE(again.values.keys(), card.values.keys());
        }
    }

    void invalidCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QSet<QString> names;
        for (const DeckCard &card : deckCards("cards-invalid.bdf")) {
            QVERIFY2(card.kind != 0, qPrintable(QString("line %1 states no expected problem").arg(card.line)));
            names << cardName(card.text);
            QTest::addRow("line %d %s", card.line, qPrintable(cardName(card.text)))
                << card.text << card.kind << card.field;
        }
        QVERIFY2(names.size() >= 60, "the invalid deck covers at least 60 cards");
    }

    // Every card with a typed field has an instance in the invalid deck that is refused.
    void invalidDeckCoversLibrary()
    {
        QSet<QString> names;
        for (const DeckCard &card : deckCards("cards-invalid.bdf"))
            names << cardName(card.text);
        QStringList missing;
        for (const CardDefinition &definition : CardLibrary::cardDefinitions()) {
            const bool typed
                = std::any_of(definition.fields.cbegin(), definition.fields.cend(), [](const FieldDefinition &field) {
                      return field.valueType >= FieldDefinition::Int && field.valueType <= FieldDefinition::IntDof;
                  });
            if (typed && !names.contains(QString::fromLatin1(definition.name)))
                missing << QString::fromLatin1(definition.name);
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable("no invalid instance of " + missing.join(", ")));
    }

    void invalidCard()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, field);
        DCard card;
        CardProblem problem;
        QVERIFY(!card.parse(&text, &problem));
        QCOMPARE(int(problem.kind), kind);
        QCOMPARE(problem.field, field);
        QVERIFY(!problem.errorText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLibraryDecks)
#include "tst_librarydecks.moc"
