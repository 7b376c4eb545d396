/*
 * Checks how a replacement template with group references and ~script~ parts is expanded and
 * applied to a text. The rows of replaceAll_data() drive replaceAll(), which runs one replacer
 * over a subject and compares the count, the changed text and whether an error was recorded. The
 * remaining slots look at the expansion of a single match, the compiled form of a template and the
 * refusal of a wrong or unusable expression. Scripts run in an engine whose globals outlive one
 * evaluation, so a side effect of a script can be read back afterwards.
 */
#include "core/regex/dregularexpressionreplacer.h"
#include "core/regex/dscriptengine.h"

#include <QtTest>

class TestDRegularExpressionReplacer : public QObject
{
    Q_OBJECT

private slots:
    // The count column holds the matches that were replaced, not those that were found. A match
    // held back by a condition or a failing script is not counted.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");

        const QString tenGroups = QStringLiteral("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)");
        QTest::newRow("\\10 with ten groups") << tenGroups << "<\\10>"
                                              << "abcdefghij"
                                              << "<j>" << 1;
        // With only two groups, \10 cannot mean group 10, so it is read as \1 followed by a
        // literal 0: "a" and "0".
        QTest::newRow("\\10 with fewer groups") << "(a)(b)"
                                                << "<\\10>"
                                                << "ab"
                                                << "<a0>" << 1;
        // Braces end the group number early. Ten groups exist here, yet the result is group 1 and
        // a literal 0, not group 10.
        QTest::newRow("\\{1}0") << tenGroups << "\\{1}0"
                                << "abcdefghij"
                                << "a0" << 1;
        // A reference to a group that the pattern lacks stays in the result as it was typed, while
        // \2 beside it still yields b.
        QTest::newRow("missing group literal") << "(a)(b)(c)"
                                               << "\\7\\2"
                                               << "abc"
                                               << "\\7b" << 1;
        QTest::newRow("whole match") << "\\d+"
                                     << "[\\0]"
                                     << "a12b3"
                                     << "a[12]b[3]" << 2;
        // The template holds four backslashes, and each pair collapses into one, so two remain.
        QTest::newRow("two backslash pairs") << "x"
                                             << "\\\\\\\\"
                                             << "x"
                                             << "\\\\" << 1;
        QTest::newRow("escaped tilde") << "x"
                                       << "\\~"
                                       << "x"
                                       << "~" << 1;
        QTest::newRow("line feed and tab") << "x"
                                           << "1\\n2\\t3"
                                           << "x"
                                           << "1\n2\t3" << 1;
        // The pair of backslashes is consumed first. The n after it is then a plain letter and
        // must not turn into a line feed.
        QTest::newRow("escaped backslash then n") << "x"
                                                  << "\\\\n"
                                                  << "x"
                                                  << "\\n"
                                                  << 1;
        // A tilde without a partner opens no script and stays literal.
        QTest::newRow("lone tilde") << "x"
                                    << "a~b"
                                    << "x"
                                    << "a~b" << 1;
        QTest::newRow("constant script") << "x"
                                         << "~1+2~"
                                         << "x x"
                                         << "3 3" << 2;
        // A capture enters the script as a number if it looks like one and as text otherwise: 4
        // gives 4+1 = 5, and ab gives the string ab1.
        QTest::newRow("variable script") << "(\\w+)"
                                         << "~\\1+1~"
                                         << "4 ab"
                                         << "5 ab1" << 2;
        // The first \2 is plain and yields 4, the script yields 3*4 = 12, and the pieces join to
        // 412.
        QTest::newRow("script with reference and plain reference") << "(\\d)(\\d)"
                                                                   << "\\2~\\1*\\2~"
                                                                   << "34"
                                                                   << "412" << 1;
        QTest::newRow("named reference") << "(?<w>\\w+)"
                                         << "[\\{w}]"
                                         << "ab"
                                         << "[ab]" << 1;
        // Inside a script a named group can be used as a variable, without backslash or braces.
        QTest::newRow("bare name in script") << "(?<w>\\w+)"
                                             << "~w.length~"
                                             << "abc"
                                             << "3" << 1;
        // The \n must reach the script engine as an escape. Turned into a real line feed
        // beforehand, it would break the string literal. The length is 3: a, b and the line feed.
        QTest::newRow("script escapes kept") << "(\\w+)"
                                             << "~'\\1\\n'.length~"
                                             << "ab"
                                             << "3" << 1;
        QTest::newRow("script with quote in capture") << "(\\S+)"
                                                      << "~'\\1'.length~"
                                                      << "a'b"
                                                      << "3" << 1;
        // The capture must stay text inside the quotes, where it counts 15 characters. Run as
        // code, its loop would never end and the test would hang.
        QTest::newRow("hostile capture in template") << "(.+)"
                                                     << "~'\\1'.length~"
                                                     << "');while(1){}('"
                                                     << "15" << 1;
        QTest::newRow("put_int template") << "(\\d+)"
                                          << "~put_int(\\1,true)~"
                                          << "12"
                                          << "      12" << 1;
        // The part between tildes in the pattern is a condition on the match. 3>5 is false, so the
        // 3 stays and only the 7 is counted.
        QTest::newRow("conditions apply") << "(\\d+)~\\1>5~"
                                          << "<\\1>"
                                          << "3 7"
                                          << "3 <7>" << 1;
        QTest::newRow("failing script leaves match") << "(\\w+)"
                                                     << "~\\1+*~"
                                                     << "4 5"
                                                     << "4 5" << 0;
        // The failure concerns one match only: 2 becomes 2*2 = 4, while 5 reads a property of
        // undefined, throws and stays. The error remains recorded although the other match
        // succeeded.
        QTest::newRow("failing for one match") << "(\\d+)"
                                               << "~\\1>3 ? undefined.x : \\1*2~"
                                               << "2 5"
                                               << "4 5" << 1;
        QTest::newRow("failing constant script") << "x"
                                                 << "~)~"
                                                 << "x x"
                                                 << "x x" << 0;
        // An empty template is a valid one: both digits are removed, and the removals count as
        // replacements.
        QTest::newRow("empty template removes") << "\\d"
                                                << ""
                                                << "a1b2"
                                                << "ab" << 2;
        QTest::newRow("no match") << "z"
                                  << "q"
                                  << "abc"
                                  << "abc" << 0;
    }

    void replaceAll()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, subject);
        QFETCH(QString, result);
        QFETCH(int, count);

        const DRegularExpressionReplacer replacer(replacement, DRegularExpression(pattern));
        QString text = subject;
        QCOMPARE(replacer.replaceAllInText(text), count);
        QCOMPARE(text, result);
        // The row name decides whether an error is expected, so renaming a row to or from the
        // prefix "failing" changes what is checked. The error is read after the whole run, so a
        // failure at a single match is enough.
        const bool failing = QByteArray(QTest::currentDataTag()).startsWith("failing");
        QCOMPARE(!replacer.errorString().isEmpty(), failing);
    }

    void failingScriptReported()
    {
        const DRegularExpression expression(QStringLiteral("(\\w+)"));
        const DRegularExpressionReplacer replacer(QStringLiteral("~\\1+*~"), expression);
        // Starts as true, so the check below holds only if the failure is written to the flag. The
        // returned text falls back to the match itself.
        bool ok = true;
        QCOMPARE(replacer.getReplaceText(expression.match(QStringLiteral("ab")), &ok), QStringLiteral("ab"));
        QVERIFY(!ok);
        QVERIFY(replacer.errorString().startsWith(QLatin1String("SyntaxError")));
    }

    // A script without references gives the same value for each match, so one run has to serve all
    // three. The script counts its own runs in a global variable.
    void constantScriptEvaluatedOnce()
    {
        const DRegularExpression expression(QStringLiteral("a"));
        // typeof lets the first run read the undeclared counter without an exception. The value of
        // the last statement, 1+2, is the one inserted.
        const DRegularExpressionReplacer replacer(
            QStringLiteral("~onceCount = (typeof onceCount == 'undefined' ? 0 : onceCount) + 1; 1+2~"), expression);
        QString text = QStringLiteral("a a a");
        QCOMPARE(replacer.replaceAllInText(text), 3);
        QCOMPARE(text, QStringLiteral("3 3 3"));
        QCOMPARE(DScriptEngine::evaluateText(QStringLiteral("onceCount")), QStringLiteral("1"));
    }

    // Positions refer to compiledText, where the escaped backslash has already shrunk to one
    // character. They are therefore one lower than in the template as typed.
    void compiledParts()
    {
        const DRegularExpressionReplacer replacer(QStringLiteral("\\\\x\\1~\\2+1~\\1"),
                                                  DRegularExpression(QStringLiteral("(a)(\\d)")));
        QCOMPARE(replacer.compiledText, QStringLiteral("\\x\\1~\\2+1~\\1"));
        QCOMPARE(replacer.references.size(), 3);
        // The literal \x in front forms no part. The parts are the reference at 2, the script from
        // 4 to 9 with both tildes included (length 6), and the reference at 10. The \2 inside the
        // script is still listed among the three references.
        QCOMPARE(replacer.parts.size(), 3);
        QVERIFY(!replacer.parts.at(0).isScript);
        QCOMPARE(replacer.parts.at(0).position, 2);
        QVERIFY(replacer.parts.at(1).isScript);
        QCOMPARE(replacer.parts.at(1).position, 4);
        QCOMPARE(replacer.parts.at(1).length, 6);
        QCOMPARE(replacer.parts.at(2).position, 10);
    }

    void getReplaceText()
    {
        const DRegularExpression expression(QStringLiteral("(\\d+)"));
        const DRegularExpressionReplacer replacer(QStringLiteral("<\\1>"), expression);
        QCOMPARE(replacer.getReplaceText(expression.match(QStringLiteral("x12"))), QStringLiteral("<12>"));
        // A match object without a hit is no error here. It gives an empty text and no warning.
        QCOMPARE(replacer.getReplaceText(expression.match(QStringLiteral("x"))), QString());

        const DRegularExpression other(QStringLiteral("(\\w+)"));
        // The expected warning has to be announced before the call that emits it, and the test
        // fails if it never comes. The same wording is also returned as the replacement text.
        QTest::ignoreMessage(QtWarningMsg, "DRegularExpressionReplacer::getReplaceText: regex mismatch!");
        QCOMPARE(replacer.getReplaceText(other.match(QStringLiteral("ab"))), QStringLiteral("regex mismatch!"));

        // The static variant takes the template along with the match, so a match of any expression
        // will do and no mismatch can arise.
        QCOMPARE(DRegularExpressionReplacer::replaceMatch(other.match(QStringLiteral("ab")), QStringLiteral("[\\1]")),
                 QStringLiteral("[ab]"));
    }

    void invalidExpression()
    {
        // The pattern consists of a condition alone, which leaves no expression to match with. The
        // replacer then warns, counts 0 and leaves the text as it is.
        const DRegularExpressionReplacer replacer(QStringLiteral("x"), DRegularExpression(QStringLiteral("~true~")));
        QString text = QStringLiteral("abc");
        QTest::ignoreMessage(QtWarningMsg, "DRegularExpressionReplacer::replaceAllInText: regex empty or invalid!");
        QCOMPARE(replacer.replaceAllInText(text), 0);
        QCOMPARE(text, QStringLiteral("abc"));
    }
};

// No GUI application is created, so the test runs without a display. The moc file has to be
// included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDRegularExpressionReplacer)
#include "tst_dregularexpressionreplacer.moc"
