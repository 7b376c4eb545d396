/*
 * Checks how help pages are rewritten, joined into one HTML document and painted. A plain item
 * model and a callback that returns each item's bytes take the place of a help engine, so the walk
 * over the tree can be checked as one string. Data tables cover the rewriting of headings, image
 * paths and image sizes, and the last test writes a PDF and counts its pages.
 */
#include "app/helpprinter.h"

#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Each item's page bytes are its UserRole data; an item without them has no page.
QByteArray itemPage(const QModelIndex &index)
{
    return index.data(Qt::UserRole).toByteArray();
}

// The item "a" gets the page "[a]", so the expected document reads as the order of the visits. The
// caller owns the item until it is appended to a model or to another item.
QStandardItem *item(const QString &name)
{
    auto *entry = new QStandardItem(name);
    entry->setData(QByteArray("[" + name.toUtf8() + "]"), Qt::UserRole);
    return entry;
}

const QString title = QStringLiteral("<h1 align='center'>Corvale Help Documentation</h1><hr>");

} // namespace

class TestHelpPrinter : public QObject
{
    Q_OBJECT

private slots:
    void printablePage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("printed");
        QTest::newRow("h1 becomes h2") << QByteArray("<h1>A</h1>") << "<h2>A</h2>";
        QTest::newRow("h2 lowered once") << QByteArray("<h2>B</h2>") << "<h3>B</h3>";
        // Each heading goes down exactly one level. Replacing h1 first and then h2 over the whole
        // text would lower the first heading twice, to h3.
        QTest::newRow("all levels") << QByteArray("<h1>a</h1><h2>b</h2><h3>c</h3>") << "<h2>a</h2><h3>b</h3><h4>c</h4>";
        // The leading steps up are dropped whatever their number, so that both this path and the
        // next one become "lib/x.png".
        QTest::newRow("two levels up") << QByteArray("<img src=\"../../lib/x.png\">") << "<img src=\"lib/x.png\">";
        QTest::newRow("one level up") << QByteArray("<img src=\"../lib/x.png\">") << "<img src=\"lib/x.png\">";
        // The length of 5 is given because the constructor would otherwise stop at the NUL itself
        // and the row would test nothing.
        QTest::newRow("up to the NUL") << QByteArray("ab\0cd", 5) << "ab";
        // The two bytes c3 bc are one character, so a page read as Latin-1 would show two wrong
        // ones.
        QTest::newRow("UTF-8") << QByteArray("f\xc3\xbcr") << QString::fromUtf8("f\xc3\xbcr");
    }

    void printablePage()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, printed);
        QCOMPARE(HelpPrinter::printablePage(page), printed);
    }

    // Depth-first pre-order over a four-level tree whose last top-level entry has no children.
    void documentVisitsEveryEntryOnce()
    {
        // The tree is a(b(c(d), e)), f(g), h, i. From d the walk has to climb one level to reach
        // e, and from e two levels to reach f.
        QStandardItemModel model;
        QStandardItem *a = item("a");
        QStandardItem *b = item("b");
        QStandardItem *c = item("c");
        c->appendRow(item("d"));
        b->appendRow(c);
        b->appendRow(item("e"));
        a->appendRow(b);
        model.appendRow(a);
        QStandardItem *f = item("f");
        f->appendRow(item("g"));
        model.appendRow(f);
        // An entry without a page still adds its rule, hence the two rules in a row after "[g]",
        // and the walk goes on to "i".
        auto *missing = new QStandardItem("h"); // the engine has no page for it
        model.appendRow(missing);
        model.appendRow(item("i"));

        QCOMPARE(HelpPrinter::document(model, itemPage),
                 title + "[a]<hr>[b]<hr>[c]<hr>[d]<hr>[e]<hr>[f]<hr>[g]<hr><hr>[i]<hr>");
    }

    void emptyModelGivesTheTitleAlone()
    {
        QStandardItemModel model;
        // A model without rows must not ask for a page.
        QCOMPARE(HelpPrinter::document(model, itemPage), title);
    }

    void scaleImages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("scaled");
        // The width is cut to the limit and the height follows in proportion: 300 * 1000 / 2000 =
        // 150.
        QTest::newRow("wider than the text") << "<img src=\"a.png\" height=\"300\" width=\"2000\">"
                                             << "<img src=\"a.png\" height=\"150\" width=\"1000\">";
        QTest::newRow("narrower") << "<img src=\"a.png\" height=\"300\" width=\"800\">"
                                  << "<img src=\"a.png\" height=\"300\" width=\"800\">";
        // Sizes are adjusted where the height stands directly before the width; this order is left
        // as it is, although 2000 exceeds the limit.
        QTest::newRow("width before height") << "<img src=\"a.png\" width=\"2000\" height=\"300\">"
                                             << "<img src=\"a.png\" width=\"2000\" height=\"300\">";
        // 7 * 1000 / 3000 is 2.33, which becomes 2.
        QTest::newRow("height truncated") << "<img src=\"a.png\" height=\"7\" width=\"3000\">"
                                          << "<img src=\"a.png\" height=\"2\" width=\"1000\">";
        // Each image is treated by itself: 40 * 1000 / 4000 = 10, the small one is untouched, and
        // 1000 * 1000 / 10000 = 100.
        QTest::newRow("several")
            << "x<img src=\"a.png\" height=\"40\" width=\"4000\">y<img src=\"b.png\" height=\"16\" width=\"16\">"
               "z<img src=\"c.png\" height=\"1000\" width=\"10000\">"
            << "x<img src=\"a.png\" height=\"10\" width=\"1000\">y<img src=\"b.png\" height=\"16\" width=\"16\">"
               "z<img src=\"c.png\" height=\"100\" width=\"1000\">";
    }

    void scaleImages()
    {
        QFETCH(QString, html);
        QFETCH(QString, scaled);
        QCOMPARE(HelpPrinter::scaleImages(html, 1000), scaled);
    }

    // A long document printed to PDF has one PDF page per page of the laid-out document.
    void paintsEveryPage()
    {
        QString html = title;
        // Enough topics for more than two pages, which is checked below; a short text could not
        // show that painting goes on past the first page.
        for (int i = 0; i < 120; ++i)
            html += QStringLiteral("<h2>Topic %1</h2><p>Some text of the topic.</p><hr>").arg(i);
        QTemporaryDir dir;
        const QString path = dir.filePath("help.pdf");
        QTextDocument document;
        {
            // The writer completes the file when it is destroyed, so the block has to end before
            // the file is read.
            QPdfWriter writer(path);
            writer.setResolution(96);
            HelpPrinter::paint(html, &document, &writer);
        }
        QVERIFY(document.pageCount() > 2);
        // The wide margin remains on the caller's document after painting; a document that is
        // shown again needs its own margin back.
        QCOMPARE(document.documentMargin(), 80.0);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        const QString text = QString::fromLatin1(bytes.constData(), bytes.size()); // binary streams hold NULs
        // Each page object of a PDF is marked "/Type /Page". The lookahead leaves out "/Type
        // /Pages", the node that groups them.
        QCOMPARE(text.count(QRegularExpression("/Type\\s*/Page(?!s)")), document.pageCount());
    }
};

QTEST_MAIN(TestHelpPrinter)
#include "tst_helpprinter.moc"
