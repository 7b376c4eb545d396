/*
 * Runs an INCLUDE scanner over a text document and compares what it finds with what two regular
 * expressions find in the same plain text. Both results are turned into one string form, so a
 * mismatch shows start, length, state and path together. A table of short texts covers the edges
 * of the syntax. A long generated text covers a scan done in steps, and an edit shows that a scan
 * is tied to the document as it was.
 */
#include "core/text/ddocument.h"
#include "core/file/includescan.h"

#include <QRegularExpression>
#include <QtTest>

// The lines of a document give the statements and the INCLUDE lines that the tree's expressions
// find in its plain text.
class TestIncludeScan : public QObject
{
    Q_OBJECT

    struct Found
    {
        QVector<IncludeScan::Statement> statements;
        // True as soon as a line starts with the keyword, with or without a dollar sign, even if
        // no statement follows it.
        bool includeLine = false;
    };

    static Found byExpressions(const QString &text)
    {
        // The class [^'] also matches line feeds, so a path may run over several lines, while its
        // + refuses empty quotes.
        static const QRegularExpression statement(QStringLiteral("^(\\$)?INCLUDE[ ]{1,8}'([^']+)'"),
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::MultilineOption);
        static const QRegularExpression line(QStringLiteral("^(\\$?)INCLUDE"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::MultilineOption);
        Found found;
        for (QRegularExpressionMatchIterator it = statement.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Group 1 has length 0 when no dollar sign precedes the keyword, which makes the flag
            // true for an active statement.
            found.statements.append(
                {match.capturedStart(), match.capturedLength(), match.capturedLength(1) == 0, match.captured(2)});
        }
        found.includeLine = line.match(text).hasMatch();
        return found;
    }

    // The statement in "GRID,1\nINCLUDE 'a.dat'\n" becomes "7+15[a.dat]"; a commented one has "
    // off" before the bracket.
    static QString describe(const QVector<IncludeScan::Statement> &statements)
    {
        QStringList parts;
        for (const IncludeScan::Statement &s : statements)
            parts << QString("%1+%2%3[%4]").arg(s.start).arg(s.length).arg(s.enabled ? "" : " off", s.path);
        return parts.join(QStringLiteral(", "));
    }

private slots:
    void sameAsTheExpressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("statements");

        QTest::newRow("statement") << "GRID,1\nINCLUDE 'a.dat'\nGRID,2\n" << 1;
        QTest::newRow("commented out") << "$INCLUDE 'a.dat'\n" << 1;
        QTest::newRow("lower case, two blanks") << "include  'b.dat'\n" << 1;
        QTest::newRow("tab after the keyword") << "INCLUDE\t'a.dat'\n" << 0;
        QTest::newRow("nine blanks") << "INCLUDE         'a.dat'\n" << 0;
        QTest::newRow("blank before the keyword") << " INCLUDE 'a.dat'\n" << 0;
        QTest::newRow("empty quotes, then a statement") << "INCLUDE ''x'\nINCLUDE 'y'\n" << 1;
        QTest::newRow("path over two lines") << "INCLUDE 'dir/\n    sub/a.dat'\n" << 1;
        QTest::newRow("commented path over two lines") << "$INCLUDE 'dir/\n$   sub/a.dat'\n" << 1;
        // The first path ends at the quote before x.dat and so takes in the keyword of the third
        // line. The search resumes after that quote and finds the statement for y, which makes
        // two.
        QTest::newRow("open path swallows lines") << "INCLUDE 'open\nGRID,1\nINCLUDE 'x.dat'\nINCLUDE 'y'\n" << 2;
        QTest::newRow("no closing quote") << "INCLUDE 'unclosed\nGRID,1\nINCLUDE x\n" << 0;
        QTest::newRow("text after the quote, last line unended") << "INCLUDE 'a.dat' $ 'comment'\nINCLUDE 'b.dat'" << 2;
        QTest::newRow("no-break space as the blank") << QString("INCLUDE") + QChar(QChar::Nbsp) + "'a.dat'\n" << 1;
        // The separator becomes a line feed in the plain text, so the keyword stands at a line
        // start.
        QTest::newRow("line separator inside a line") << QString("GRID,1") + QChar(QChar::LineSeparator)
                + "INCLUDE 'c.dat'\n" << 1;
        QTest::newRow("keyword alone") << "INCLUDE\nGRID,1\n" << 0;
        QTest::newRow("nothing") << "GRID,1\n" << 0;
    }

    void sameAsTheExpressions()
    {
        QFETCH(QString, text);
        QFETCH(int, statements);
        DDocument document;
        document.setText(text);
        // The expressions read the document's plain text and not the text put in, because
        // QTextDocument turns no-break spaces into blanks there.
        const Found expected = byExpressions(document.toPlainText());
        // Checks the expressions against the table first, so that a wrong expectation is not
        // blamed on the scanner.
        QCOMPARE(expected.statements.size(), statements);

        IncludeScan whole(&document);
        QVERIFY(whole.advance());
        QCOMPARE(describe(whole.statements()), describe(expected.statements));
        QCOMPARE(whole.hasIncludeLine(), expected.includeLine);
    }

    // Read a slice at a time, a long document gives what one read gives; an edit meanwhile voids it.
    void slices()
    {
        QString text;
        // Multiples of 997 give a statement, from 0 to 19940, so 21 statements lie far apart among
        // the GRID lines.
        for (int i = 0; i < 20000; ++i)
            text += i % 997 == 0 ? QString("INCLUDE 'part%1.dat'\n").arg(i) : QString("GRID,%1\n").arg(i);
        DDocument document;
        document.setText(text);
        IncludeScan sliced(&document);
        int slices = 0;
        // A scan made void by an edit answers false as well, so the document must stay unchanged
        // while this loop runs.
        while (!sliced.advance(1))
            ++slices;
        QCOMPARE(describe(sliced.statements()), describe(byExpressions(text).statements));

        IncludeScan edited(&document);
        // The edit comes after construction but before any advance, so the scan has to note the
        // document's state when it is built.
        QTextCursor(&document).insertText("x");
        QVERIFY(edited.isStale());
        QVERIFY(!edited.advance());
    }
};

QTEST_MAIN(TestIncludeScan)
#include "tst_includescan.moc"
