#include "cardlibraryfixture.h"
#include "core/ddocument.h"
#include "core/dsettings.h"
#include "editor/dhighlighter.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// Colours by kind: d delimiter, c card name, q quote, m comment.
QHash<QChar, QColor> kindColors(bool dark)
{
    if (dark)
        return {{'d', QColor(Qt::red).lighter(150)},
                {'c', QColor(Qt::blue).lighter(150)},
                {'q', QColor(Qt::cyan).lighter(150)},
                {'m', QColor(Qt::green).lighter(150)}};
    return {{'d', QColor(Qt::darkRed)},
            {'c', QColor(Qt::darkBlue)},
            {'q', QColor(Qt::darkCyan)},
            {'m', QColor(Qt::darkGreen)}};
}

// The format ranges of a line as "start,length,kind" joined by blanks.
QString describeFormats(const QTextBlock &block, bool dark = false)
{
    const QHash<QChar, QColor> colors = kindColors(dark);
    QStringList ranges;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const QColor color = range.format.foreground().color();
        const QChar kind = colors.key(color, QLatin1Char('?'));
        QString text = QStringLiteral("%1,%2,%3").arg(range.start).arg(range.length).arg(kind);
        if (range.format.fontWeight() == QFont::Bold)
            text += QLatin1Char('b');
        ranges << text;
    }
    return ranges.join(QLatin1Char(' '));
}

int flags(const QTextBlock &block)
{
    return qAbs(block.userState());
}

} // namespace

class TestDHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CardLibraryFixture::writeSettings({});
        fixture.loadCardLibrary();
    }

    void colouring_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("formats");
        QTest::addColumn<bool>("quoteOpen");

        QTest::newRow("begin bulk") << "BEGIN BULK" << 0 << "0,10,db" << false;
        QTest::newRow("begin bulk lower case") << "begin bulk $ x" << 0 << "0,10,db 11,3,m" << false;
        QTest::newRow("enddata") << "ENDDATA" << 0 << "0,7,db" << false;
        QTest::newRow("cend after blanks") << "  CEND" << 0 << "0,6,db" << false;
        QTest::newRow("begin super") << "BEGIN SUPER = 2" << 0 << "0,15,db" << false;
        QTest::newRow("begin bulk auxmodel") << "BEGIN BULK AUXMODEL = 1" << 0 << "0,23,db" << false;
        QTest::newRow("known name in lower case") << "grid    1" << 0 << "0,4,c" << false;
        QTest::newRow("unknown name") << "GRIDX   1" << 0 << "" << false;
        QTest::newRow("large-field marker") << "GRID*   1" << 0 << "0,4,c" << false;
        QTest::newRow("dollar inside quotes") << "TITLE = 'a$b' $ note" << 0 << "8,5,q 14,6,m" << false;
        QTest::newRow("quote inside comment") << "$ it's" << 0 << "0,6,m" << false;
        QTest::newRow("open quote") << "TITLE = 'open" << 0 << "8,5,q" << true;
        QTest::newRow("quote runs on over a line without quote")
            << "TITLE = 'open\nno quote $ here\nend' GRID $ c" << 1 << "0,15,q" << true;
        QTest::newRow("closing line is not a card")
            << "TITLE = 'open\nno quote\nend' GRID $ c" << 2 << "0,4,q 10,3,m" << false;
        QTest::newRow("closed quote before the line") << "A = 'x'\nGRID $ 'c" << 1 << "0,4,c 5,4,m" << false;

        QStringList lines {QStringLiteral("TITLE = 'opened far above")};
        for (int i = 0; i < 99; ++i)
            lines << QStringLiteral("GRID, no quote here");
        lines << QStringLiteral("still' GRID $ c");
        QTest::newRow("quote opened 100 lines above") << lines.join('\n') << 100 << "0,6,q 12,3,m" << false;
    }

    // Lines are marked on attach and only the checked line is coloured, as a paint of it does.
    void colouring()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, formats);
        QFETCH(bool, quoteOpen);

        DDocument document;
        document.setText(text);
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();

        const QTextBlock block = document.findBlockByNumber(line);
        highlighter.rehighlightBlock(block);
        QCOMPARE(describeFormats(block), formats);
        QCOMPARE(bool(flags(block) & DHighlighter::QuoteOpen), quoteOpen);
        QCOMPARE(flags(block) & DHighlighter::NotHighlighted, 0);
    }

    void markingKeepsOtherBits()
    {
        DDocument document;
        document.setText(QStringLiteral("BEGIN BULK\nGRID    1\n$ x"));
        document.findBlockByNumber(1).setUserState(8);
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QVERIFY(flags(block) & DHighlighter::NotHighlighted);
            QVERIFY(block.layout()->formats().isEmpty());
        }
        QVERIFY(flags(document.findBlockByNumber(1)) & 8);

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            highlighter.rehighlightBlock(block);
        QCOMPARE(describeFormats(document.findBlockByNumber(1)), QStringLiteral("0,4,c"));
        QCOMPARE(flags(document.findBlockByNumber(1)), 8);

        // An edit marks the line again and removes its colours; the tag stays.
        QTextCursor cursor(document.findBlockByNumber(1));
        cursor.insertText(QStringLiteral("x"));
        QCOMPARE(flags(document.findBlockByNumber(1)), 8 | 4);
        QVERIFY(document.findBlockByNumber(1).layout()->formats().isEmpty());

        highlighter.setDocument(nullptr);
        QVERIFY(flags(document.findBlockByNumber(1)) & 8);
    }

    void themeColours_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 3;
    }

    void themeColours()
    {
        QFETCH(int, theme);
        {
            DSettings settings;
            settings.setValue("rezave/theme", theme);
        }
        DDocument document;
        document.setText(QStringLiteral("ENDDATA\nGRID 'q' $ c"));
        DHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        QCoreApplication::processEvents();
        highlighter.rehighlightBlock(document.firstBlock());
        highlighter.rehighlightBlock(document.lastBlock());
        DSettings().remove("rezave/theme");

        const bool dark = theme > 2;
        QCOMPARE(describeFormats(document.firstBlock(), dark), QStringLiteral("0,7,db"));
        QCOMPARE(describeFormats(document.lastBlock(), dark), QStringLiteral("0,4,c 5,3,q 9,3,m"));
    }

private:
    CardLibraryFixture fixture;
};

QTEST_MAIN(TestDHighlighter)
#include "tst_dhighlighter.moc"
