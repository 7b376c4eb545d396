/*
 * Checks regular expressions that carry script conditions between unescaped tildes: which
 * candidates the conditions let through, and how captured text gets into the script. Where a slot
 * ends in _data, it fills a table, and the slot of the same name runs once for each row. Other
 * tests look at how a pattern is split into a plain expression and its conditions, at error
 * offsets, at the library's matching limit and at threads that evaluate conditions at the same
 * time. The last pair checks the UTF-16 scan that decides whether a subject is matched without the
 * library's own check.
 */
#include "core/regex/dregularexpression.h"
#include "core/regex/dscriptengine.h"
#include "core/regex/utf16validity.h"

#include <QtTest>

#include <atomic>

namespace {
// Drains the global match and keeps the whole text of each match, so a candidate that a condition
// rejects shows up only by its absence.
QStringList allMatches(const DRegularExpression &expression, const QString &subject)
{
    QStringList found;
    DRegularExpressionMatchIterator it = expression.globalMatch(subject);
    while (it.hasNext())
        found.append(it.next().captured(0));
    return found;
}
} // namespace

class TestDRegularExpression : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a pattern, a subject and the matches that must remain, in order. The C++
    // literals double each backslash: "\\1" is the reference \1 in the script.
    void conditionalMatching_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("matches");

        QTest::newRow("escaped tilde") << "a\\~b"
                                       << "a~b" << QStringList {"a~b"};
        QTest::newRow("condition before text") << "~true~abc"
                                               << "xabc abc" << QStringList {"abc", "abc"};
        QTest::newRow("numeric condition") << "(\\d+)~\\1>5~"
                                           << "3 7 12" << QStringList {"7", "12"};
        // Only the boolean true accepts a candidate: the number 1 here and the string 'true' in
        // the next row are truthy in a script, yet both reject.
        QTest::newRow("number 1 rejects") << "(\\d+)~1~"
                                          << "3 7" << QStringList {};
        QTest::newRow("string true rejects") << "(\\d+)~'true'~"
                                             << "3 7" << QStringList {};
        // The condition becomes a syntax error such as 3+*2. That rejects the candidate, while the
        // expression itself still counts as valid.
        QTest::newRow("error object rejects") << "(\\d+)~\\1+*2~"
                                              << "3 7" << QStringList {};
        QTest::newRow("two conditions") << "(\\d+)~\\1>5~~\\1<10~"
                                        << "3 7 12" << QStringList {"7"};
        QTest::newRow("non-participating group") << "(a)?(b)~'\\1'==''~"
                                                 << "b" << QStringList {"b"};
        // The candidate "ab" has "a" in group 1 and is rejected. The search then goes on behind
        // it; a retry from the second character would find "b" with group 1 empty and wrongly
        // pass.
        QTest::newRow("failed candidate not searched again") << "(a)?(b)~'\\1'==''~"
                                                             << "ab" << QStringList {};
        QTest::newRow("non-participating outside quotes") << "(a)?(b)~\\1===''~"
                                                          << "b" << QStringList {"b"};
        // Only one digit after the backslash is read as the group, so '\10' is group 1, "a",
        // followed by a 0. The braces in the next row are what reaches group 10, "j".
        QTest::newRow("\\10 is group 1 and 0") << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)~'\\10'=='a0'~"
                                               << "abcdefghij" << QStringList {"abcdefghij"};
        QTest::newRow("\\{10} is group 10") << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)~'\\{10}'=='j'~"
                                            << "abcdefghij" << QStringList {"abcdefghij"};
        QTest::newRow("missing group stays as written") << "(a)~'\\5'=='\\5'~"
                                                        << "a" << QStringList {"a"};
        QTest::newRow("named reference") << "(?<x>\\d+)~\\{x}>5~"
                                         << "3 9" << QStringList {"9"};
        QTest::newRow("bare name") << "(?<x>\\d+)~x>5~"
                                   << "3 9" << QStringList {"9"};
        // The condition stands inside the group it reads and before the text it tests, so it can
        // only be evaluated on the finished match. The first eight characters, "   12   ", give
        // 12; the four left over give 5 and are rejected.
        QTest::newRow("bare name in field search") << "(?<x>~get_int('x')==12~.{1,8})"
                                                   << "   12      5" << QStringList {"   12   "};
        QTest::newRow("whole match") << "\\w+~'\\0'.length==3~"
                                     << "ab abc abcd" << QStringList {"abc"};
        QTest::newRow("quoted capture") << "(\\S+)~'\\1'=='GRID'~"
                                        << "CBAR GRID" << QStringList {"GRID"};
        QTest::newRow("double-quoted capture") << "(\\S+)~\"\\1\".length==4~"
                                               << "ab GRID" << QStringList {"GRID"};
        QTest::newRow("text outside quotes is a string") << "(\\w+)~\\1=='abc'~"
                                                         << "ab abc" << QStringList {"abc"};
        // A capture that reads as a number is a number outside quotes: 4+1 is 5. As a string it
        // would give "41", and no candidate would pass.
        QTest::newRow("number outside quotes") << "(\\S+)~\\1+1==5~"
                                               << "x 4 44" << QStringList {"4"};
        // The capture works as the subtraction 1.5-3, which is -1.5 and below 0. Taken as a real
        // with an exponent it would be 0.0015, and as a string it would compare as NaN; neither is
        // below 0.
        QTest::newRow("nastran real outside quotes") << "(\\S+)~\\1<0~"
                                                     << "1.5-3 2.5" << QStringList {"1.5-3"};
        // The capture lands directly behind the minus, and 10--5 is a syntax error, so nothing
        // matches. With the blank of the next row, 10 - -5 is 15 and the candidate passes.
        QTest::newRow("signed number after minus") << "(\\S+)~10-\\1==15~"
                                                   << "-5" << QStringList {};
        QTest::newRow("signed number after blank") << "(\\S+)~10 - \\1==15~"
                                                   << "-5 5" << QStringList {"-5"};
        QTest::newRow("number as string operand") << "(\\S+)~('' + \\1).length==3~"
                                                  << "1.5 12 ab1" << QStringList {"1.5", "ab1"};
        // The two digits join into one number, 34, instead of standing as two values side by side.
        QTest::newRow("adjacent references") << "(\\d)(\\d)~\\1\\2==34~"
                                             << "12 34" << QStringList {"34"};
        QTest::newRow("several references in one string") << "(\\w)(\\w)~'<\\2\\1>'=='<ba>'~"
                                                          << "ab ba" << QStringList {"ab"};
        // The condition may hold several statements; the value of the last one, lastSeen > 5,
        // decides.
        QTest::newRow("var declaration is global") << "(\\d+)~var lastSeen = \\1; lastSeen > 5~"
                                                   << "3 7" << QStringList {"7"};
        QTest::newRow("quote in capture") << "(\\S+)~'\\1'==\"it's\"~"
                                          << "it's" << QStringList {"it's"};
        QTest::newRow("backslash in capture") << "(\\S+)~'\\1'.length==3~"
                                              << "a\\b" << QStringList {"a\\b"};
        QTest::newRow("capture in comment") << "(\\S+)~/*\\1*/true~"
                                            << "*/false" << QStringList {"*/false"};
        // The name x is replaced even right behind a backslash. The expected length 2 is that
        // backslash and the captured quote, which must not end the string.
        QTest::newRow("escaping backslash before name") << "(?<x>\\S+)~'\\x'.length==2~"
                                                        << "'" << QStringList {"'"};
        // The slash in the capture must not end the regular expression literal early.
        QTest::newRow("capture in regular expression literal") << "(\\S+)~/^\\1$/.test('a/b')~"
                                                               << "a/b" << QStringList {"a/b"};
    }

    void conditionalMatching()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QStringList, matches);

        const DRegularExpression expression(pattern);
        // Holds for the row with the broken script too: errors inside a condition do not make the
        // pattern invalid.
        QVERIFY2(expression.isValid(), qPrintable(expression.errorString()));
        QCOMPARE(allMatches(expression, subject), matches);
        // A single match must agree with the first one of the global match, so it has to pass over
        // rejected candidates as well.
        const DRegularExpressionMatch first = expression.match(subject);
        QCOMPARE(first.hasMatch(), !matches.isEmpty());
        if (first.hasMatch())
            QCOMPARE(first.captured(0), matches.first());
    }

    // Pins down the positions the splitting records. They all count in the pattern as written, not
    // in the one left after the conditions are taken out.
    void splitting()
    {
        const DRegularExpression expression(QStringLiteral("(?<x>~get_int('x')==5~.{1,8})"));
        QVERIFY(expression.enhanced);
        QCOMPARE(expression.pattern(), QStringLiteral("(?<x>.{1,8})"));
        QCOMPARE(expression.conditions.size(), 1);
        const ScriptCondition condition = expression.conditions.first();
        QCOMPARE(condition.start, 5);
        // Both tildes are included: 15 characters of script and 2 tildes make 17, from offset 5 up
        // to 22.
        QCOMPARE(condition.length, 17);
        QCOMPARE(condition.references.size(), 1);
        // The x between the quotes, 10 characters after the opening tilde at 5; the quotes are not
        // part of the reference.
        QCOMPARE(condition.references.first().position, 15);
        QCOMPARE(condition.references.first().length, 1);
        QCOMPARE(condition.references.first().group, 1);

        const DRegularExpression plain(QStringLiteral("a\\~b"));
        QVERIFY(!plain.enhanced);
        QVERIFY(plain.conditions.isEmpty());
    }

    // Offsets must point into the pattern as the user wrote it, although the library sees it
    // without the conditions.
    void validity_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("offset");

        QTest::newRow("conditions alone")
            << "~true~" << false << "Search pattern is empty (cannot search for enhanced expressions alone)" << 0;
        // Without a condition the library's offset stands as it is: 3, the end of the pattern.
        QTest::newRow("plain invalid") << "ab[" << false << "missing terminating ] for character class" << 3;
        // The library compiles "ab[" and reports 3; the three characters of ~x~ before the error
        // are added, which gives 6.
        QTest::newRow("offset after script part")
            << "ab~x~[" << false << "missing terminating ] for character class" << 6;
        // The error at 1 lies before the condition, so nothing is added.
        QTest::newRow("offset before script part") << "a)~x~b" << false << "unmatched closing parenthesis" << 1;
        QTest::newRow("valid") << "a~x~b" << true << "no error" << -1;
    }

    void validity()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        QFETCH(int, offset);

        const DRegularExpression expression(pattern);
        QCOMPARE(expression.isValid(), valid);
        QCOMPARE(expression.errorString(), error);
        QCOMPARE(expression.patternErrorOffset(), offset);
        if (!valid)
            QVERIFY(!expression.match(QStringLiteral("abc")).hasMatch());
    }

    // Calling next() without hasNext() must skip rejected candidates by itself: 3 and 1 are passed
    // over. At the end it gives a match that has none, and hasNext() then agrees.
    void nextWithoutHasNext()
    {
        const DRegularExpression expression(QStringLiteral("(\\d+)~\\1>5~"));
        DRegularExpressionMatchIterator it = expression.globalMatch(QStringLiteral("3 7 1 12"));
        QCOMPARE(it.next().captured(0), QStringLiteral("7"));
        QCOMPARE(it.next().captured(0), QStringLiteral("12"));
        QVERIFY(!it.next().hasMatch());
        QVERIFY(!it.hasNext());
    }

    // The matching ends at the subject's end after an empty match there, and at a limit of the
    // library when a pattern backtracks too much; a subject given as a part of a text counts from
    // the part's start.
    void limitReached_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("limit");
        // The nested (a+)+ can split forty a's in 2^39 ways, and the b after them makes each one
        // fail at $, so the matching hits the library's limit before it has tried them all.
        const QString backtracking = QString(40, QLatin1Char('a')) + QStringLiteral("b\n");
        QTest::newRow("empty match at the end") << "x*"
                                                << "ab" << false;
        QTest::newRow("line ends") << "(?m)$"
                                   << "a\nb\n"
                                   << false;
        QTest::newRow("empty subject") << "^"
                                       << "" << false;
        QTest::newRow("no match") << "c"
                                  << "ab" << false;
        QTest::newRow("backtracking") << "^x$|(a+)+$"
                                      << "x\n" + backtracking << true;
        QTest::newRow("backtracking, then the end") << "(?m)^x$|(a+)+$|$"
                                                    << "x\n" + backtracking << true;
    }

    // Tells an end at the subject's end from one at the limit, both through reachedLimit() on the
    // library's own iterator and through the iterator that applies conditions.
    void limitReached()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(bool, limit);
        const DRegularExpression expression(pattern);
        const QString text = "<" + subject + ">";
        // The same subject twice: whole, and as a part between two other characters. Offsets taken
        // from the surrounding text would be one too high for the second. Both strings must
        // outlive the references into them.
        for (const QStringRef &part : {QStringRef(&subject), text.midRef(1, subject.size())}) {
            // The qualified call goes to the base class, past the handling of conditions and
            // limits, to get an iterator that just stops.
            QRegularExpressionMatchIterator plain = expression.QRegularExpression::globalMatch(part);
            // Stays 0 if nothing matches; otherwise it ends up as the end of the last match, from
            // which the library would have gone on.
            int resume = 0;
            while (plain.hasNext())
                resume = plain.next().capturedEnd();
            QCOMPARE(DRegularExpression::reachedLimit(plain, resume, part.size()), limit);
            DRegularExpressionMatchIterator it = expression.globalMatch(part);
            while (it.hasNext())
                it.next();
            QCOMPARE(it.limitReached(), limit);
        }
    }

    // A line that exhausts the limit is named and passed over: the matching goes on after it, in a
    // whole string and in a part of one, for all matches and for the first one.
    void limitLineIsPassedOver_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("line"); // of the first limit, 1-based; 0 for none
        QTest::addColumn<QStringList>("matches");
        // With no b behind the a's, (a+)+b fails only after trying every split of them, which
        // exhausts the limit.
        const QString exhausting = QString(40, QLatin1Char('a')) + QStringLiteral("\n");
        QTest::newRow("below where the search began") << "l1\nl2\nab\n" + exhausting + "x ab\n"
                                                      << 4 << QStringList {"ab", "ab"};
        QTest::newRow("the first line") << exhausting + "ab\n" << 1 << QStringList {"ab"};
        QTest::newRow("nothing to find after it") << "ab\n" + exhausting + "b\n" << 2 << QStringList {"ab"};
        // With two such lines the first is the one reported, while the matches behind both are
        // still found.
        QTest::newRow("two lines") << exhausting + "ab\n" + exhausting + "ab\n" << 1 << QStringList {"ab", "ab"};
        QTest::newRow("none") << "ab\nab\n" << 0 << QStringList {"ab", "ab"};
    }

    // The limit has to be reported without ending the search: limitReached() may be true, but
    // limitStopped() must stay false.
    void limitLineIsPassedOver()
    {
        QFETCH(QString, subject);
        QFETCH(int, line);
        QFETCH(QStringList, matches);
        const DRegularExpression expression(QStringLiteral("(a+)+b"));
        const QString text = "<\n" + subject;
        for (const QStringRef &part : {QStringRef(&subject), text.midRef(2)}) {
            DRegularExpressionMatchIterator it = expression.globalMatch(part);
            QStringList found;
            while (it.hasNext())
                found << it.next().captured(0);
            QCOMPARE(found, matches);
            QCOMPARE(it.limitReached(), line > 0);
            QVERIFY(!it.limitStopped());
            // The offset counts from the start of the part, so it gives the same line in the
            // subject for both forms.
            if (line > 0)
                QCOMPARE(DRegularExpression::limitLine(subject, it.limitOffset), line);
            const DRegularExpressionMatch first = expression.match(part);
            QCOMPARE(first.captured(0), matches.value(0));
            const int firstMatchLine = DRegularExpression::limitLine(subject, subject.indexOf("ab"));
            QCOMPARE(first.limitReached(), line > 0 && line < firstMatchLine);
        }
    }

    // An offset moves the start of the search but not the origin of the positions: from 1 on, 3 is
    // rejected and 9 is found at 4. A part hides what lies outside it, so " 3 " finds neither the
    // 7 nor the 9.
    void matchFromOffset()
    {
        const DRegularExpression expression(QStringLiteral("(\\d+)~\\1>5~"));
        const QString subject = QStringLiteral("7 3 9");
        QCOMPARE(expression.match(subject, 1).capturedStart(), 4);
        QCOMPARE(expression.match(subject.midRef(0, 3)).captured(0), QStringLiteral("7"));
        QVERIFY(!expression.match(subject.midRef(1, 3)).hasMatch());
    }

    // Captures that read as script code must stay plain text. If one of the loops ran, the test
    // would hang instead of failing.
    void hostileCaptures_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("matches");

        const QString loop = QStringLiteral("');while(1){}('");
        QTest::newRow("break out of single quotes") << "(.+)~'\\1'==''~" << loop << QStringList {};
        QTest::newRow("break out of double quotes") << "(.+)~\"\\1\"==''~"
                                                    << "\");while(1){}(\"" << QStringList {};
        // The capture is no number, so it stands as a string. Compared with 0 it becomes NaN,
        // which is unequal to 0, and the candidate passes without the assignment being carried
        // out.
        QTest::newRow("code outside quotes") << "(\\S+)~\\1!=0~"
                                             << "1;get_int=0" << QStringList {"1;get_int=0"};
        QTest::newRow("redefine in quotes") << "(\\S+)~'\\1'!=''~"
                                            << "';get_int=0;'" << QStringList {"';get_int=0;'"};
        QTest::newRow("line break in capture") << "([\\s\\S]+)~'\\1'.length==3~"
                                               << "a\nb" << QStringList {"a\nb"};
        // U+2028 is a line terminator in scripts, so it must reach the string literal in a form
        // that does not break it.
        QTest::newRow("separator in capture")
            << "(.+)~'\\1'.length==1~" << QString(QChar(0x2028)) << QStringList {QString(QChar(0x2028))};
        QTest::newRow("close comment") << "(.+)~/*\\1*/true~"
                                       << "*/while(1){}/*" << QStringList {"*/while(1){}/*"};
    }

    void hostileCaptures()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QStringList, matches);

        QCOMPARE(allMatches(DRegularExpression(pattern), subject), matches);
        // Later evaluations see the natives unchanged.
        QCOMPARE(DScriptEngine::evaluateText(QStringLiteral("get_int('5')")), QStringLiteral("5"));
    }

    // Eight threads evaluate conditions at once, each with its own expression and threshold, so a
    // capture or result that strayed between threads would change a count.
    void concurrentConditions()
    {
        QString subject;
        for (int i = 0; i < 400; ++i)
            subject += QString::number(i) + QLatin1Char(' ');
        std::atomic<int> wrong {0};
        QVector<QThread *> threads;
        for (int t = 0; t < 8; ++t) {
            threads.append(QThread::create([t, &subject, &wrong] {
                const int threshold = 50 * t;
                // arg() fills in %1 and leaves \1 alone: thread 2 gets the condition \1>=100.
                const DRegularExpression expression(QStringLiteral("(\\d+)~\\1>=%1~").arg(threshold));
                for (int round = 0; round < 3; ++round) {
                    // The subject holds 0 to 399, so the numbers from the threshold up are 400
                    // minus the threshold: 300 for thread 2.
                    if (allMatches(expression, subject).size() != 400 - threshold)
                        ++wrong;
                }
            }));
        }
        // Started only when all have been created, so that their work overlaps.
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            // The threads use subject and wrong by reference, so all must have ended before the
            // count is read and the locals go away. The caller owns what QThread::create()
            // returns.
            thread->wait();
            delete thread;
        }
        QCOMPARE(wrong.load(), 0);
    }
    // Where a subject is wrongly found valid, PCRE2 matches it unchecked: undefined behaviour.
    void utf16Validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QChar high(0xD83D), low(0xDE00);
        const QString pair = QString(high) + low;
        const QString block(40, QLatin1Char('x')); // longer than the scan's 32-unit step
        const QString longText(3 << 20, QLatin1Char('x')); // scanned in parts
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("plain") << block << true;
        QTest::newRow("pair") << block + pair + block << true;
        // The high half is unit 31 and the low half unit 32, one on each side of a step's edge.
        QTest::newRow("pair across a step") << block.left(31) + pair + block << true;
        QTest::newRow("lone high at the end") << block + high << false;
        // The high half is the last unit of the first step, so only a look at the next unit shows
        // that its partner is missing.
        QTest::newRow("high before a letter") << block.left(31) + high + block << false;
        QTest::newRow("lone low") << block + low + block << false;
        QTest::newRow("low before high") << QString(low) + high << false;
        // Replaces two units, which puts the halves on either side of 2^20. The last row replaces
        // only the one before it, so an x follows the high half.
        QTest::newRow("long, pair across a part") << QString(longText).replace((1 << 20) - 1, 2, pair) << true;
        QTest::newRow("long, lone low in a late part")
            << QString(longText).replace(longText.size() - 5, 1, low) << false;
        QTest::newRow("long, lone high ending a part") << QString(longText).replace((1 << 20) - 1, 1, high) << false;
    }

    // The library's check may be switched off for valid text only; for the other rows it has to
    // stay on.
    void utf16Validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);

        QCOMPARE(Utf16Validity::isValid(text), valid);
        const bool unchecked
            = Utf16Validity::matchOptions(text).testFlag(QRegularExpression::DontCheckSubjectStringMatchOption);
        QCOMPARE(unchecked, valid);
    }
};

QTEST_GUILESS_MAIN(TestDRegularExpression)
#include "tst_dregularexpression.moc"
