/*
 * Compares script conditions decided by native code with the script engine's answers to the same
 * conditions. One table crosses scripts with field texts, a second lists which forms are read
 * natively, and the last two methods replace a native function in the engine and check that this
 * is noticed. The cases share the engine's global variables: initTestCase keeps the original
 * function in one, and cleanup puts it back after each case so that none affects the next.
 */
#include "core/regex/dregularexpression.h"
#include "core/regex/dscriptengine.h"
#include "core/regex/nativecondition.h"

#include <QtTest>

namespace {

// The condition of a script whose reference is the x between quotes.
NativeCondition conditionOf(const QString &script)
{
    // indexOf gives the opening quote and the added 1 the x itself, one character long. In
    // "get_int('x')==12" the quote is at 8 and the reference at 9.
    const int reference = script.indexOf(QLatin1String("'x'")) + 1;
    return NativeCondition(script, reference, 1);
}

// What the engine answers for the script with the captured text put in for x.
bool engineAnswer(const QString &script, const QString &captured)
{
    const int reference = script.indexOf(QLatin1String("'x'")) + 1;
    QString program = script.left(reference);
    // The quotes around x stay in the program, so the captured text has to be escaped to remain
    // inside that string literal.
    CaptureScript::appendEscaped(program, captured);
    program += script.midRef(reference + 1);
    return DScriptEngine::evaluateCondition(program);
}

QStringList allMatches(const DRegularExpression &expression, const QString &subject)
{
    QStringList found;
    for (DRegularExpressionMatchIterator it = expression.globalMatch(subject); it.hasNext();)
        found.append(it.next().captured(0));
    return found;
}

} // namespace

class TestNativeCondition : public QObject
{
    Q_OBJECT

    static bool evaluates(const QString &script)
    {
        bool ok = false;
        DScriptEngine::evaluateText(script, &ok);
        return ok;
    }

private slots:
    // The variables are globals of the engine and outlive this call; cleanup and the accessor case
    // depend on them.
    void initTestCase() { QVERIFY(evaluates(QStringLiteral("var ownGetInt = get_int; var calls = 0;"))); }

    // The native back in its place after each case.
    void cleanup() { QVERIFY(evaluates(QStringLiteral("delete get_int; get_int = ownGetInt; calls = 0;"))); }

    // Every condition of the card search's forms, on field texts of every kind: decided here, the
    // answer is the engine's.
    void agreesWithEngine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("captured");

        const QStringList scripts {"get_int('x')==12",
                                   "get_int('x')==0",
                                   "get_int('x')===-7",
                                   "get_real('x')==0.0015",
                                   "get_real('x')==1200",
                                   "get_real('x',2)==1.5",
                                   "get_real('x', 3) == 1.25",
                                   "get_real('x',0)==.5",
                                   "get_char('x')=='\\u0041\\u0042'",
                                   "get_char('x')==''",
                                   "get_char('x')=='1\\/2\\[3\\]'",
                                   "get_char('x')=='\\tAB'",
                                   "check_id('x', '1:20 30')",
                                   "check_id('x', '')",
                                   "check_id('x', '-5:5')"};
        const QStringList fields {"   12   ", "12",  "+7",     "-7",       "-0",     "0",        "",
                                  "        ", "1.5", "1.5-3",  ".0015",    "1.25",   "1.254",    "1.2e3",
                                  "1200.",    "AB",  "  AB  ", "ab",       "1/2[3]", "\t30",     "00012",
                                  "0x1A",     "1e1", "  5  x", "99999999", "NaN",    "Infinity", "\u00a05"};
        // Each of the 15 scripts meets each of the 28 field texts, which gives 420 cases, many of
        // them outside what a function expects, such as letters for get_int.
        for (const QString &script : scripts) {
            for (const QString &field : fields)
                QTest::newRow(qPrintable(script + " on [" + field + "]")) << script << field;
        }
    }

    void agreesWithEngine()
    {
        QFETCH(QString, script);
        QFETCH(QString, captured);
        const NativeCondition condition = conditionOf(script);
        QVERIFY(condition.isValid());
        bool decided = false;
        const bool answer = condition.holds(captured, &decided);
        // check_id leaves texts other than blanks around an integer to the engine.
        if (!script.startsWith(QLatin1String("check_id")))
            QVERIFY(decided);
        // The answer has a meaning just when the condition was decided; otherwise the engine would
        // be asked, and there is nothing to compare.
        if (decided)
            QCOMPARE(answer, engineAnswer(script, captured));
    }

    // Forms this class does not read are left to the engine.
    void otherForms_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("valid");

        QTest::newRow("card search integer") << "get_int('x')==5" << true;
        QTest::newRow("blanks") << " get_int ( 'x' ) == 5 " << true;
        QTest::newRow("arithmetic") << "get_int('x')%100==0" << false;
        QTest::newRow("further code") << "get_int('x')==5 && true" << false;
        // JavaScript may read 010 as octal, which is 8, where a decimal reading gives 10.
        QTest::newRow("octal literal") << "get_int('x')==010" << false;
        QTest::newRow("hexadecimal literal") << "get_int('x')==0x10" << false;
        QTest::newRow("reference inside the text") << "get_int(' x')==5" << false;
        QTest::newRow("further argument") << "get_int('x', 2)==5" << false;
        QTest::newRow("other function") << "put_int('x')==5" << false;
        // JavaScript's == turns the text into a number before comparing, so a plain comparison of
        // texts could answer differently.
        QTest::newRow("text compared with a number") << "get_char('x')==5" << false;
        QTest::newRow("octal escape") << "get_char('x')=='\\101'" << false;
        QTest::newRow("hexadecimal escape") << "get_char('x')=='\\x41'" << false;
        QTest::newRow("check_id without list") << "check_id('x')" << false;
        QTest::newRow("get_int alone") << "get_int('x')" << false;
    }

    void otherForms()
    {
        QFETCH(QString, script);
        QFETCH(bool, valid);
        QCOMPARE(conditionOf(script).isValid(), valid);
    }

    // A script that replaced a native, or put an accessor in its place, is obeyed by later
    // searches.
    void replacedNative_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<int>("calls"); // of the accessor

        QTest::newRow("own native") << "" << QStringList {"5"} << 0;
        // The replacement ignores its argument and returns 5, so the condition holds for each of
        // the three digits.
        QTest::newRow("replaced") << "get_int = function() { return 5; }" << QStringList {"5", "6", "7"} << 0;
        // Calling a missing function is a script error, and the condition then counts as not met.
        QTest::newRow("deleted") << "delete get_int" << QStringList() << 0;
        // The getter hands out the original function, so just 5 matches. It must run once for each
        // of the three digits; looking at the property to see whether it is still the native one
        // must not trigger it.
        QTest::newRow("accessor") << "__defineGetter__('get_int', function() { ++calls; return ownGetInt; })"
                                  << QStringList {"5"} << 3;
    }

    void replacedNative()
    {
        QFETCH(QString, replacement);
        QFETCH(QStringList, matches);
        QFETCH(int, calls);
        // One expression serves both searches, built and used before the replacement, so a
        // decision kept from the first search would show up in the second.
        const DRegularExpression expression(QStringLiteral("(?<x>~get_int('x')==5~\\d)"));
        QCOMPARE(allMatches(expression, QStringLiteral("5 6 7")), QStringList {"5"});
        if (!replacement.isEmpty())
            QVERIFY(evaluates(replacement));
        QCOMPARE(allMatches(expression, QStringLiteral("5 6 7")), matches);
        // Read through the engine, since the counter is a script variable.
        QCOMPARE(DScriptEngine::evaluateText(QStringLiteral("calls")).toInt(), calls);
    }

    // Once the native is back, the condition is decided without the engine again.
    void nativeBack()
    {
        QVERIFY(evaluates(QStringLiteral("get_int = function() { return 5; }")));
        QVERIFY(!DScriptEngine::nativeIsOwn(DScriptEngine::Native::GetInt));
        // Replacing one function must leave the others marked as native, so the state is kept for
        // each function separately.
        QVERIFY(DScriptEngine::nativeIsOwn(DScriptEngine::Native::GetReal));
        // Assigning the saved function is enough here, because get_int is a plain property and not
        // an accessor.
        QVERIFY(evaluates(QStringLiteral("get_int = ownGetInt")));
        QVERIFY(DScriptEngine::nativeIsOwn(DScriptEngine::Native::GetInt));
    }
};

QTEST_GUILESS_MAIN(TestNativeCondition)
#include "tst_nativecondition.moc"
