/*
 * Loads the shipped card library and checks its definitions for consistency: field positions,
 * limits, value types, references between cards, ID spaces and the list in the README. The load
 * runs first, under a message handler that gathers its warnings, and the other methods read the
 * loaded library. The larger checks collect their findings in a list and verify it once at the
 * end, so one run reports all of them instead of stopping at the first.
 */
#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "shippedlibrary.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Kept outside the class because Qt's message handler is a plain function that gets no object
// passed to it.
QStringList loadWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Messages of other types are dropped while this handler is installed.
    if (type == QtWarningMsg)
        loadWarnings << message;
}

} // namespace

// Checks the shipped library data for mistakes that the loader accepts silently.
class TestLibraryLint : public QObject
{
    Q_OBJECT

private:
    // Returns the problems of one layout of a card, empty when it is sound.
    static QStringList layoutProblems(const QMap<int, FieldDefinition> &layout)
    {
        QStringList problems;
        for (const FieldDefinition &field : layout) {
            const QString at = QString("field %1: ").arg(field.index);
            // Fields count ten to a line, with the data in positions 2 to 9. Field 12 gives
            // position 2 and is accepted; 10 gives 0 and 11 gives 1, and both are refused. The
            // test for an index below 2 also catches negative numbers, whose remainder is not
            // positive.
            const int position = field.index % 10;
            if (field.index < 2 || position == 0 || position == 1)
                problems << at + "continuation or name position";
            // NaN stands for a value that was not given. A limit type of 5 needs the first value,
            // a type of 8 needs both, and 0 needs none.
            if (field.limitType >= 1 && field.limitType <= 10 && std::isnan(field.limitValue))
                problems << at + "limit type without limit value";
            if (field.limitType >= 7 && field.limitType <= 10 && std::isnan(field.limitValue2))
                problems << at + "range limit without second value";
            if (field.limitType > 10)
                problems << at + "unknown limit type";
            if (field.hasAlternate && field.altValueType == FieldDefinition::NoValueType)
                problems << at + "alternate without value type";
            // IntDof is the highest type accepted, so a value type added after it is reported
            // until this bound moves.
            if (field.valueType > FieldDefinition::IntDof || field.altValueType > FieldDefinition::IntDof)
                problems << at + "unknown value type";
            // Either a family or a list of cards is enough. Where both are given, the loop over
            // the cards below also demands that they agree.
            if (field.keyKind == FieldDefinition::ForeignKey && field.foreignFamily == 0
                && field.foreignCards.isEmpty())
                problems << at + "foreign key names neither family nor cards";
            if ((field.keyKind == FieldDefinition::PrimaryKey || field.keyKind == FieldDefinition::SecondaryKey)
                && field.valueType != FieldDefinition::Int)
                problems << at + "key field is not an Int";
            for (const QByteArray &card : field.foreignCards) {
                // An unknown name gives null, which has to be ruled out before the family is read.
                // A family of 0 in the field turns the family comparison off.
                const CardDefinition *named = CardLibrary::cardDefinition(QString::fromLatin1(card));
                if (!named)
                    problems << at + "foreign card " + card + " is not in the library";
                else if (field.foreignFamily && named->family != field.foreignFamily)
                    problems << at + "foreign card " + card + " is not of the field's family";
            }
            // Field texts are upper-cased before the list test, so an entry must be upper case.
            for (const QList<QByteArray> &list : {field.charList, field.altCharList})
                for (const QByteArray &entry : list)
                    if (entry.isEmpty() || entry != entry.toUpper() || entry.size() > 8)
                        problems << at + "char list entry '" + entry + "' can never match";
            // Each list belongs to its own value type: a field that is Int with an alternate Char
            // must keep its words in the alternate list.
            if (field.charList.size() && field.valueType != FieldDefinition::Char)
                problems << at + "char list on a field that is no Char";
            if (field.altCharList.size() && field.altValueType != FieldDefinition::Char)
                problems << at + "alternate char list without alternate Char";
            if (field.description.isEmpty())
                problems << at + "no description";
        }
        return problems;
    }

private slots:
    void initTestCase()
    {
        selectShippedLibrary();
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        const bool loaded = CardLibrary::load();
        // The old handler returns before the first check, because a failing QVERIFY leaves the
        // method at once and would keep the collecting handler installed.
        qInstallMessageHandler(previous);
        QVERIFY(loaded);
        // A refIndex that names no earlier field and a family outside 1 to 8 are load warnings.
        QVERIFY2(loadWarnings.isEmpty(), qPrintable(loadWarnings.join("; ")));
        // A floor on the count, so that a library loaded in part does not pass the other checks
        // merely by having few cards to test.
        QVERIFY2(CardLibrary::cardNames().size() >= 150, "the library holds the common cards");
    }

    void card_data()
    {
        QTest::addColumn<QString>("name");
        // Qt Test calls this after initTestCase, so the names are those of the loaded library and
        // a new card gets its row without a change here.
        for (const QString &name : CardLibrary::cardNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    void card()
    {
        QFETCH(QString, name);
        const CardDefinition *definition = CardLibrary::cardDefinition(name);
        QVERIFY(definition);
        // The lookup must return the definition of this very name and not that of a similar one.
        QCOMPARE(QString::fromLatin1(definition->name), name);
        QVERIFY2(name.size() <= 8 && name == name.toUpper(), "card names are upper case, 8 characters at most");
        QVERIFY2(definition->family != 0, "every card has a family");
        QVERIFY2(!definition->fields.isEmpty(), "every card has fields");
        QVERIFY2(!definition->description.isEmpty(), "every card has a description");
        QStringList problems = layoutProblems(definition->fields);
        // A card without an alternate layout has an empty map here and adds no problems.
        for (const QString &problem : layoutProblems(definition->altFields))
            problems << "alternate " + problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // A card's "cards" list is its ID space: cards of its family that list the same space. A card
    // may leave itself out only when it lists IDs (a repeated key field, SPOINT): an ID listed
    // again names the same point.
    void idSpaces()
    {
        // Gives the list in a form that two cards can be compared by: the card's own name is added
        // if absent and the names are sorted. A card A listing B and a card B listing B and A both
        // give A, B. A repeated entry is kept, so it makes a list differ from one without it.
        const auto spaceOf = [](const CardDefinition &definition) {
            QByteArrayList space = definition.cards;
            if (!space.contains(definition.name))
                space << definition.name;
            std::sort(space.begin(), space.end());
            return space;
        };
        QStringList problems;
        for (const CardDefinition &definition : CardLibrary::cardDefinitions()) {
            // An empty list states no ID space, so there is nothing to compare.
            if (definition.cards.isEmpty())
                continue;
            const QString name = QString::fromLatin1(definition.name);
            // The primary key index may name no field; the iterator is then the end and must not
            // be dereferenced, which is why the next line tests it first.
            const auto key = definition.fields.constFind(definition.primaryKeyIndex);
            const bool listsIds = key != definition.fields.cend() && key->isRepeated;
            if (!definition.cards.contains(definition.name) && !listsIds)
                problems << name + " is not in its own ID space";
            for (const QByteArray &card : spaceOf(definition)) {
                const CardDefinition *other = CardLibrary::cardDefinition(QString::fromLatin1(card));
                // The agreement must hold in both directions. If A lists A and B but B lists just
                // itself, the spaces A, B and B differ, and the problem is reported under A.
                if (!other || other->family != definition.family || spaceOf(*other) != spaceOf(definition))
                    problems << name + " and " + card + " do not share one ID space";
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // The library's README lists every card of the shipped library.
    void readmeListsCards()
    {
        QFile readme(QString(CORVALE_SOURCE_DIR) + "/libraries/README.md");
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        QStringList missing;
        // The word boundaries keep a longer name from standing in for a shorter one: CBARAO in the
        // text does not count as CBAR.
        for (const QString &name : CardLibrary::cardNames())
            if (!text.contains(QRegularExpression("\\b" + name + "\\b")))
                missing << name;
        QVERIFY2(missing.isEmpty(), qPrintable("not in libraries/README.md: " + missing.join(", ")));
    }

    // Cards that legitimately come in many copies must not be marked as expected once.
    void singletons()
    {
        const quint8 singleton = 1;
        QStringList singletons;
        for (const CardDefinition &definition : CardLibrary::cardDefinitions())
            if (definition.family == singleton)
                singletons << QString::fromLatin1(definition.name);
        singletons.sort();
        // The list is exact, so a card newly put in this family fails here until it is added on
        // purpose. Sorting makes the order of the definitions irrelevant.
        QCOMPARE(singletons, (QStringList {"DOPTPRM", "ENDDATA", "GRDSET"}));
    }
};

QTEST_GUILESS_MAIN(TestLibraryLint)
#include "tst_librarylint.moc"
