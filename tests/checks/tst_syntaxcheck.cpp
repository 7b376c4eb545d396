/*
 * Tests the card syntax check at two levels: by calling the static walks over a text or an open
 * document directly, and by driving the dialog through its scopes and comparing the report it
 * writes. Direct calls gather findings through a callback with the place of the card, while dialog
 * runs go through run(), which clicks Ok inside the modal loop as a Recorder collects the report's
 * signals. The card library, the scratch folder and the saved settings are shared by the tests, so
 * the library is loaded once at the start and loaded again by a test that swaps it. Several tests
 * hold the text walk, the document walk, the card index and the model's card table against each
 * other, so a change to how one of them splits cards shows up as a disagreement.
 */
#include "checks/syntaxcheck.h"
#include "checks/syntaxdialog.h"
#include "checksfixture.h"
#include "core/card/cardlibrary.h"
#include "core/card/cardrule.h"
#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testcardlibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

// What a run of the dialog wrote: each line with its link ("file", "pos a+n", "cursor a-b").
class Recorder : public QObject
{
public:
    // Connect it before the run to be checked: it keeps what is written from then on, in order,
    // and lines stay until a test clears them. A run on the same dialog is appended to the earlier
    // one.
    explicit Recorder(SyntaxDialog *dialog)
    {
        // The recorder is the context object of the connections, so they end when it is destroyed.
        // A test can therefore put a new recorder on the same dialog for the next run without the
        // old one being called.
        connect(dialog->toolReport(), &ToolReport::textWritten, this, [this](const QString &text) { lines << text; });
        connect(dialog->toolReport(), &ToolReport::fileWritten, this,
                [this](const QString &, const QString &text) { lines << text + " [file]"; });
        connect(dialog->toolReport(), &ToolReport::filePositionWritten, this,
                [this](const QString &, const QString &text, int position, int length) {
                    // A link into a text is given as start and length, whereas the cursor link
                    // below is given as start and end. The same card reads "[pos 11+7]" in one
                    // form and "[cursor 11-18]" in the other.
                    lines << QStringLiteral("%1 [pos %2+%3]").arg(text).arg(position).arg(length);
                });
        connect(dialog->toolReport(), &ToolReport::cursorWritten, this,
                [this](const QString &, const QTextCursor &cursor, const QString &text) {
                    lines << QStringLiteral("%1 [cursor %2-%3]")
                                 .arg(text)
                                 .arg(cursor.selectionStart())
                                 .arg(cursor.selectionEnd());
                });
    }
    QStringList lines;
};

using Setup = std::function<void(SyntaxDialog &)>;

// Tests stop at the first failed compare, because the QtTest macros return from the function.
// Whatever a test changes for the others, such as the card library, has to be put back before a
// compare can end it.
class TestSyntaxCheck : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;

    // Runs the dialog on the scope: the setup sees it shown, then Ok is clicked.
    static void run(SyntaxDialog &dialog, ScopeBox::Scope scope, const Setup &setup = Setup())
    {
        // The answer must be registered before exec(), which blocks until the dialog is closed.
        // The callback runs while the dialog is shown and closes it through the same Ok button a
        // user would click.
        ModalAnswerer answerer;
        answerer.answer("SyntaxDialog", [&dialog, scope, setup](QWidget *) {
            // The scope is set before the setup runs, so the setup can fill in fields that belong
            // to that scope, such as the folder and the file filter.
            dialog.findChild<ScopeBox *>("scopeBox")->setCurrentScope(scope);
            if (setup)
                setup(dialog);
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        dialog.exec();
        // An answerer that did not get its dialog is reported as a warning in the test log and
        // does not end the test by itself.
        if (!answerer.finish())
            qWarning("%s", qPrintable(answerer.failure()));
    }

    static Setup ignoringWarnings(bool on)
    {
        // The flag is captured by value because the setup runs later, inside the modal loop, when
        // this function has long returned.
        return [on](SyntaxDialog &dialog) { dialog.findChild<QCheckBox *>("cbIgnoreWarnings")->setChecked(on); };
    }

    // Cancels the run from inside the signal that writes a file's header line, so the request is
    // in place before any card of that file is reported. The progress dialog is looked up at that
    // moment, as a child of the dialog, since it belongs to the run. The start text picks the
    // file: a full path stops at one file, while the bare " Checking file: " stops at the first
    // header.
    static void cancelOn(SyntaxDialog &dialog, const QString &start)
    {
        connect(dialog.toolReport(), &ToolReport::fileWritten, &dialog,
                [&dialog, start](const QString &, const QString &text) {
                    if (text.startsWith(start))
                        dialog.findChild<ToolProgressDialog *>()->cancel();
                });
    }

    // Card i stands on block i of a document, because "BEGIN BULK" takes block 0. With 2000 cards,
    // "GRID,1000" is therefore block 1000, which the layout test relies on.
    static QString bigDeck(int cards)
    {
        QString text = QStringLiteral("BEGIN BULK\n");
        for (int i = 1; i <= cards; ++i)
            text += QStringLiteral("GRID,%1\n").arg(i);
        return text;
    }

private slots:
    void initTestCase()
    {
        // The report's cursorWritten signal carries a QTextCursor, and Qt needs the type
        // registered by name to store or queue such an argument.
        qRegisterMetaType<QTextCursor>();
        dir = new ScratchFolder;
        ChecksFixture::loadLibrary(*dir);
    }

    void cleanupTestCase() { delete dir; }

    // Runs before each test and each data row. A dialog run saves its options under "syntax", so
    // without the removal a row that ignored warnings would hand that choice to the next one.
    void init()
    {
        DSettings settings;
        settings.remove("syntax");
    }

    void fileWalk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        // The expected findings in order, each as the line followed by "@position+length". The
        // length takes in the card's continuation lines and its last line feed.
        QTest::addColumn<QStringList>("findings");

        // Lines before the bulk section are not checked, so XYZ gives no warning and is not
        // counted. The position still counts from the start of the text: 6 characters for "XYZ 1",
        // 11 for "begin bulk" and 7 for "GRID,1", line feeds included, put the bad card at 24.
        QTest::newRow("begin bulk in lower case")
            << "XYZ 1\nbegin bulk\nGRID,1\nGRID,x\n"
            << 2 << 1 << 0 << QStringList {"   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' @24+7"};
        // Without a "BEGIN BULK" line the whole text is read as bulk data, as for an include file.
        // The control lines then count as cards that the library does not know, which makes 3
        // cards with 2 warnings.
        QTest::newRow("no begin bulk") << "SOL 101\nCEND\nGRID,1\n"
                                       << 3 << 0 << 2
                                       << QStringList {"   Warning: 'SOL' card reference not found in library @0+8",
                                                       "   Warning: 'CEND' card reference not found in library @8+5"};
        // The comment does not end the card, and its characters are part of the card's range: 10
        // for the first line, 7 for the comment and 10 for the continuation give 27. The first
        // value on a continuation line is field #12, because the first line holds fields 1 to 10
        // and field 11 is the continuation's own first field.
        QTest::newRow("$ between card and continuation")
            << "BEGIN BULK\nGRID    1\n$ note\n        x\n"
            << 1 << 1 << 0 << QStringList {"   ERROR: 'GRID' field #12 'x' should be blank. @11+27"};
        // The blank line belongs to the card in the same way: 10 + 1 + 10 characters make 21. The
        // second GRID must still be found after it, hence 2 cards.
        QTest::newRow("blank line inside a card")
            << "BEGIN BULK\nGRID    x\n\n        1\nGRID    2\n"
            << 2 << 1 << 0 << QStringList {"   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' @11+21"};
        // A line that begins with a comma continues the card above it. Its x lands in field #12,
        // as in the fixed-width form, and the range is 9 + 3 = 12 characters.
        QTest::newRow("comma continuation")
            << "BEGIN BULK\nGRID,1,0\n,x\n"
            << 1 << 1 << 0 << QStringList {"   ERROR: 'GRID' field #12 'x' should be blank. @11+12"};
        QTest::newRow("bad field next to an unknown card")
            << "BEGIN BULK\nGRID,x\nXYZ,1\n"
            << 2 << 1 << 1
            << QStringList {"   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' @11+7",
                            "   Warning: 'XYZ' card reference not found in library @18+6"};
        // An empty field has a message of its own, different from the one for a value of the wrong
        // type, and it is an error when the library requires the field.
        QTest::newRow("required field empty")
            << "BEGIN BULK\nGRID,,0\n"
            << 1 << 1 << 0 << QStringList {"   ERROR: 'GRID' field #2 is empty but a 'Int' is required @11+8"};
        // Replication lines stand for cards that the check does not read: a warning at each.
        QTest::newRow("replication lines")
            << "BEGIN BULK\nGRID,1\n=,*1,,*1.,==\n=2\nGRID,2\n"
            << 2 << 0 << 2
            << QStringList {"   Warning: Replication line '=,*1,,*1.,==' not expanded: the cards it stands for are "
                            "not checked @18+13",
                            "   Warning: Replication line '=2' not expanded: the cards it stands for are not "
                            "checked @31+3"};
        // Outside the bulk section a replication line is neither checked nor warned about. The row
        // expects one card and no finding at all.
        QTest::newRow("replication line before begin bulk and after enddata") << "=2\nBEGIN BULK\nGRID,1\nENDDATA\n=2\n"
                                                                              << 1 << 0 << 0 << QStringList();
        // With no line feed to include, the last card's length is 6 instead of 7. Reading one
        // character further would put the link past the end of the text.
        QTest::newRow("last card without line feed")
            << "BEGIN BULK\nGRID,1\nGRID,x" << 2 << 1 << 0
            << QStringList {"   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' @18+6"};
    }

    void fileWalk()
    {
        QFETCH(QString, text);
        QFETCH(int, cards);
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(QStringList, findings);

        QStringList found;
        const SyntaxCheck::Counts counts
            = SyntaxCheck::checkText(text, false, [&found](const QString &line, int position, int length) {
                  found << QStringLiteral("%1 @%2+%3").arg(line).arg(position).arg(length);
              });
        // The findings are compared before the counts, so a failing row shows which line or
        // position differs and not just a number.
        QCOMPARE(found, findings);
        QCOMPARE(counts.cards, cards);
        QCOMPARE(counts.errors, errors);
        QCOMPARE(counts.warnings, warnings);
    }

    // A replication line says what the check did not read: ignoring the warnings keeps it.
    void replicationLinesSurviveIgnoredWarnings()
    {
        QStringList found;
        // XYZ is there as the contrast: its warning about an unknown card is dropped by the ignore
        // flag, while the card itself still counts. That leaves one warning, at 18+3, and 2 cards.
        const SyntaxCheck::Counts counts = SyntaxCheck::checkText(
            "BEGIN BULK\nGRID,1\n=2\nXYZ,1\n", true, [&found](const QString &line, int position, int length) {
                found << QStringLiteral("%1 @%2+%3").arg(line).arg(position).arg(length);
            });
        QCOMPARE(found,
                 QStringList {"   Warning: Replication line '=2' not expanded: the cards it stands for are not "
                              "checked @18+3"});
        QCOMPARE(counts.warnings, 1);
        // The surviving warning also decides the summary: the file reads as having problems even
        // though warnings are ignored.
        QCOMPARE(SyntaxCheck::summaryLine(counts),
                 QString("  Finished: Problems found as described above (2 card(s) checked)"));
    }

    // The check finds the cards of the card index, with the errors and warnings of its records.
    void agreesWithCardIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("inDocument"); // also walked as an open document
        QTest::newRow("comment line inside a card") << "BEGIN BULK\nGRID    1\n$ ply\n        3       .1\n"
                                                    << 1 << 1 << 0 << true;
        // The second line of the path begins with a letter and would pass for a card if the quote
        // were not followed across lines. Expected is the one GRID, with no warning for
        // "geometry.inc".
        QTest::newRow("INCLUDE path continued on a letter line") << "BEGIN BULK\nINCLUDE 'sub/\ngeometry.inc'\nGRID,1\n"
                                                                 << 1 << 0 << 0 << true;
        // ENDDATA (not in the test library) is no card of the card table, nor of the check.
        QTest::newRow("cards after ENDDATA") << "BEGIN BULK\nGRID,1\nENDDATA\nGRID,x\nXYZ,1\n" << 1 << 0 << 0 << true;
        QTest::newRow("ENDDATA in lower case") << "BEGIN BULK\nGRID,1\nenddata\n" << 1 << 0 << 0 << true;
        QTest::newRow("INCLUDE statements are no cards") << "BEGIN BULK\nINCLUDE 'a.inc'\nGRID,1\n"
                                                         << 1 << 0 << 0 << true;
        // Neither "BEGIN SUPER=2" nor a second "begin bulk" counts as a card or ends the checking.
        // The three GRID lines around them are all read, and the last one is the error.
        QTest::newRow("section lines are no cards") << "BEGIN BULK\nGRID,1\nBEGIN SUPER=2\nGRID,2\nbegin bulk\nGRID,x\n"
                                                    << 3 << 1 << 0 << true;
        // Ten million continuation lines of two characters make one card of about 20 MB. It must
        // be reported as an error itself, and the walk must go on to find the invalid card behind
        // it, which gives 2 cards with 2 errors. The row is not repeated as an open document.
        QTest::newRow("card too long for the index, then an invalid card")
            << "BEGIN BULK\nGRID    1\n" + QString("+\n").repeated(10000000) + "GRID,x\n"
            << 2 << 2 << 0 << false;
    }

    void agreesWithCardIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, cards);
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(bool, inDocument);
        QStringList found;
        const SyntaxCheck::Counts counts
            = SyntaxCheck::checkText(text, false, [&found](const QString &, int position, int length) {
                  // The ranges alone are kept here, since the index is compared by the place of
                  // its flagged records and not by message text.
                  found << QStringLiteral("%1+%2").arg(position).arg(length);
              });
        QCOMPARE(counts.cards, cards);
        QCOMPARE(counts.errors, errors);
        QCOMPARE(counts.warnings, warnings);
        // The same text goes through the card index, whose records carry their own error and
        // warning flags. Both sides are brought to "position+length" so the two lists can be
        // compared directly, order included.
        const QSharedPointer<QVector<DFileCard>> index = DFileCard::index(text, nullptr);
        QStringList flagged;
        QSet<int> positions;
        for (const DFileCard &record : *index) {
            // An ENDDATA record in the index is passed over, because the check does not count that
            // line as a card.
            if (CardRule::isEndData(text.midRef(record.position, record.length)))
                continue;
            // A set of positions counts records that share a place as one card, and the contains
            // test below does the same for the flagged ranges.
            positions << record.position;
            if ((record.hasError || record.hasWarning)
                && !flagged.contains(QStringLiteral("%1+%2").arg(record.position).arg(record.length)))
                flagged << QStringLiteral("%1+%2").arg(record.position).arg(record.length);
        }
        QCOMPARE(positions.size(), cards);
        QCOMPARE(found, flagged);

        // The open document's walk agrees.
        if (!inDocument)
            return;
        DDocument document;
        document.setPlainText(text);
        QStringList linked;
        // The two -1 arguments stand for no selection: the whole document is walked, as the equal
        // card count below requires. The callback gets a cursor, so the length is worked out from
        // both ends of its selection.
        const SyntaxCheck::Counts walked
            = SyntaxCheck::checkDocument(&document, -1, -1, false, [&linked](const QString &, const QTextCursor &card) {
                  linked << QStringLiteral("%1+%2")
                                .arg(card.selectionStart())
                                .arg(card.selectionEnd() - card.selectionStart());
              });
        QCOMPARE(walked.cards, cards);
        QCOMPARE(linked, found);
    }

    // Files that the model includes before "BEGIN BULK" (DMAP alters), and the files that those
    // include, are left out of the model scope, as the card table leaves them out.
    void modelScopeLeavesOutFilesBeforeBulkData_data()
    {
        QTest::addColumn<QString>("statement"); // the model's INCLUDE before "BEGIN BULK"
        QTest::newRow("DMAP included by the model") << "INCLUDE 'alter.dmap'";
        // This row reaches the DMAP file through a second include, so leaving out just the files
        // named by the model itself would not be enough.
        QTest::newRow("DMAP included by an executive control file") << "INCLUDE 'exec.inc'";
    }

    void modelScopeLeavesOutFilesBeforeBulkData()
    {
        QFETCH(QString, statement);
        dir->write("alter.dmap", "COMPILE SEMG\nALTER 'KGG'\n");
        dir->write("exec.inc", "DIAG 8\nINCLUDE 'alter.dmap'\n");
        dir->write("bulk.inc", "GRID,x\n");
        // Two includes stand in one model, one before "BEGIN BULK" and one after it. bulk.inc must
        // still be checked, and its bad GRID together with the model's own good one gives the
        // expected total of 2 cards with 1 error.
        const QString model = dir->write(
            "dmapmodel.dat", "SOL 101\n" + statement.toLatin1() + "\nCEND\nBEGIN BULK\nINCLUDE 'bulk.inc'\nGRID,1\n");
        SyntaxDialog dialog(nullptr);
        dialog.setModelFile(DFileFactory::getFile(model));
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::ModelFiles);
        // The files must not appear in any line, their header included. On failure the whole
        // report is printed, since the filter result alone would not show what was read.
        QVERIFY2(recorder.lines.filter("alter.dmap").isEmpty() && recorder.lines.filter("exec.inc").isEmpty(),
                 qPrintable(recorder.lines.join('\n')));
        QVERIFY(recorder.lines.contains("TOTAL cards checked = 2 (1 errors, 0 warnings)"));
        // The card table is built from the same files and must come to the same numbers as the
        // dialog's total line: one card with an error and none with a warning.
        QVERIFY(ChecksFixture::loadModel(DFileFactory::getFile(model)));
        const DModel *table = DFileFactory::getFile(model)->fileTree()->cardModel;
        QCOMPARE(table->errorCards().size(), 1);
        QCOMPARE(table->warningCards().size(), 0);
    }

    // The document walk gives the cards of the file walk, the ',' continuation included.
    void bothWalksAgree_data()
    {
        QTest::addColumn<bool>("ignoreWarnings");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("total");
        QTest::newRow("warnings") << false << "  Finished: Problems found as described above (5 card(s) checked)"
                                  << "TOTAL cards checked = 5 (3 errors, 1 warnings)";
        // Ignoring warnings changes the number of warnings but not the number of cards: XYZ stays
        // among the 5.
        QTest::newRow("warnings ignored") << true << "  Finished: Problems found as described above (5 card(s) checked)"
                                          << "TOTAL cards checked = 5 (3 errors, 0 warnings)";
    }

    void bothWalksAgree()
    {
        QFETCH(bool, ignoreWarnings);
        QFETCH(QString, summary);
        QFETCH(QString, total);
        // The deck mixes both continuation styles with a blank line inside a card. The first two
        // GRID cards have a value in field #12, "GRID,y" has a bad field #2, XYZ is unknown and
        // GRID 3 has no finding, which makes 5 cards with 3 errors and 1 warning.
        const QString path = dir->write(
            "agree.dat", "SOL 101\nBEGIN BULK\nGRID,1,0\n,x\nGRID    2\n\n        0\nXYZ,1\n$\nGRID,y\nGRID    3\n");
        MdiArea area;
        QVERIFY(area.addFile(path));
        SyntaxDialog dialog(&area);
        dialog.setModelFile(DFileFactory::getFile(path));
        QStringList lines[2];
        int i = 0;
        // One dialog runs both scopes over the same file. The active file is walked as an open
        // document and the model's files as text.
        for (ScopeBox::Scope scope : {ScopeBox::ActiveFile, ScopeBox::ModelFiles}) {
            Recorder recorder(&dialog);
            run(dialog, scope, ignoringWarnings(ignoreWarnings));
            lines[i] = recorder.lines;
            QVERIFY(lines[i].contains(summary));
            // The total is the last line but one, because the report closes with a separator line.
            QCOMPARE(lines[i].at(lines[i].size() - 2), total);
            ++i;
        }
        // The same findings in both walks, one linked to the document and one to the text.
        const auto findings = [](const QStringList &lines) {
            QStringList kept;
            for (const QString &line : lines) {
                // Findings are indented by three spaces, the summary by two and the file header by
                // one, so the prefix picks out the findings. The link is cut off at " [" because
                // the two walks write it in different forms.
                if (line.startsWith("   "))
                    kept << line.left(line.indexOf(" ["));
            }
            return kept;
        };
        QCOMPARE(findings(lines[0]), findings(lines[1]));
        QCOMPARE(findings(lines[0]).size(), ignoreWarnings ? 3 : 4);
        // The option must also have been saved by the run, in the settings group that init()
        // clears.
        QCOMPARE(DSettings().value("syntax/optIgnoreWarnings").toBool(), ignoreWarnings);
    }

    // The check of a file open in a window gives the report of the same file read from disk:
    // the same lines, linked to the same characters; also once the document was edited and its
    // text is taken again.
    void openDocumentAndFileGiveOneReport_data()
    {
        QTest::addColumn<QByteArray>("deck");
        QTest::addColumn<bool>("edited");
        // Each deck appears once untouched and once edited, to cover a document whose text was
        // read from the file and one whose text has changed since.
        const QByteArray errors = "SOL 101\nCEND\nBEGIN BULK\nGRID,1,0\n,x\nGRID    2\n\n        0\nXYZ,1\n$\nGRID,y\n";
        // The path's later lines begin with letters: they are no cards.
        const QByteArray include
            = "BEGIN BULK\nINCLUDE 'sub/\nGRID/\ngeometry.inc'\nGRID,x\nINCLUDE 'a\n  b.inc'\nXYZ,1\n";
        const QByteArray endData = "BEGIN BULK\nGRID,x\nENDDATA\nGRID,y\nXYZ,1\nCQUAD4,z\n";
        const QByteArray sections = "GRID,q\nBEGIN BULK\nGRID,1\nBEGIN SUPER=2\nGRID,x\nXYZ,2";
        for (const bool edited : {false, true}) {
            const char *state = edited ? ", edited" : "";
            QTest::addRow("errors and warnings%s", state) << errors << edited;
            QTest::addRow("INCLUDE with a continued quoted path%s", state) << include << edited;
            QTest::addRow("lines after ENDDATA%s", state) << endData << edited;
            QTest::addRow("section lines, no final line feed%s", state) << sections << edited;
            // A document holds one character for each line end, whatever the file has on disk. The
            // CR LF pair must therefore count as one in the file's text too, or the links would
            // drift apart by one with every line.
            QTest::addRow("CR LF line ends%s", state) << QByteArray(errors).replace("\n", "\r\n") << edited;
        }
    }

    void openDocumentAndFileGiveOneReport()
    {
        QFETCH(QByteArray, deck);
        QFETCH(bool, edited);
        // Every row writes a file of its own, onereport1.dat, onereport2.dat and so on, so no row
        // meets a file that an earlier one wrote. The variable hides the run() helper, which this
        // test does not call.
        static int run = 0;
        const QString path = dir->write(QStringLiteral("onereport%1.dat").arg(++run), deck);
        const auto report = [](QStringList *lines, const QString &line, int start, int end) {
            *lines << QStringLiteral("%1 @%2-%3").arg(line).arg(start).arg(end);
        };
        QStringList fileLines;
        const SyntaxCheck::Counts fileCounts = SyntaxCheck::checkText(
            DFileFactory::getFile(path)->text(true), false, [&](const QString &line, int position, int length) {
                // Start and length are turned into start and end, the form a cursor selection
                // gives, so both reports can be compared as plain strings.
                report(&fileLines, line, position, position + length);
            });

        MdiArea area;
        QVERIFY(area.addFile(path));
        DDocument *document = area.currentSubWindow()->file()->document();
        // The edit inserts a comment line at the top and removes it again. The characters end up
        // as they were, but the document has been modified, so a text kept from before the edit
        // can no longer be relied on.
        if (edited) {
            QTextCursor cursor(document);
            cursor.insertText("$\n");
            cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        QStringList documentLines;
        const SyntaxCheck::Counts documentCounts
            = SyntaxCheck::checkDocument(document, -1, -1, false, [&](const QString &line, const QTextCursor &card) {
                  report(&documentLines, line, card.selectionStart(), card.selectionEnd());
              });
        QCOMPARE(documentLines, fileLines);
        // Two empty reports would be equal as well, so this makes sure that each deck really has
        // findings to compare.
        QVERIFY(!fileLines.isEmpty());
        QCOMPARE(SyntaxCheck::summaryLine(documentCounts), SyntaxCheck::summaryLine(fileCounts));
        QCOMPARE(SyntaxCheck::totalLine(documentCounts), SyntaxCheck::totalLine(fileCounts));
    }

    // The walk lays out no line of the document but those of the cards it reports.
    void documentWalkLaysOutOnlyReportedCards()
    {
        QString text = bigDeck(2000);
        // The line feed in the pattern keeps the replacement to card 1000 alone. The deck then has
        // one error in the middle of 2000 cards.
        text.replace("GRID,1000\n", "GRID,x\n");
        DDocument document;
        document.setText(text);
        int reported = -1;
        const SyntaxCheck::Counts counts = SyntaxCheck::checkDocument(
            &document, -1, -1, false, [&reported](const QString &, const QTextCursor &card) {
                reported = card.document()->findBlock(card.selectionStart()).blockNumber();
            });
        QCOMPARE(counts.cards, 2000);
        QCOMPARE(reported, 1000);
        QList<int> laidOut;
        // A block's layout has lines once it has been laid out, so a line count above zero shows
        // which blocks the walk touched. Laying out every line of a large deck would be slow, and
        // asking for a card's range must not cause it.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.layout()->lineCount() > 0)
                laidOut << block.blockNumber();
        }
        // At most the card's line and the line its selection ends on.
        for (const int line : qAsConst(laidOut))
            QVERIFY2(line == 1000 || line == 1001, qPrintable(QString::number(line)));
    }

    void onlyIgnoredWarningsAreSkipped()
    {
        MdiArea area;
        QVERIFY(area.addFile(dir->write("warn.dat", "BEGIN BULK\nXYZ,1\nGRID,1\n")));
        SyntaxDialog dialog(&area);
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::ActiveFile, ignoringWarnings(true));
        // The first two lines are the action and the file header. With its one warning ignored the
        // file is reported like a clean one, and XYZ still counts among the 2 cards.
        QCOMPARE(recorder.lines.mid(2, 2),
                 (QStringList {"  Skipped: No problems found (2 card(s) checked)",
                               "TOTAL cards checked = 2 (0 errors, 0 warnings)"}));
    }

    // A card library that cannot be read says why under the check's header: every card of the
    // file then reads as unknown.
    void unreadableLibraryInHeader()
    {
        const QString cut = dir->write("cut/Cut_Lib.cvl", TestCardLibrary::shippedLibrary(true));
        {
            // The inner block ends the settings object before the folder is scanned again, so the
            // library reads the new path and name.
            DSettings settings;
            settings.setValue("rezave/libraryPath", QFileInfo(cut).absolutePath());
            settings.setValue("rezave/nastranVersion", "Cut Lib");
        }
        CardLibrary::rescanFolder();
        QVERIFY(!CardLibrary::load());
        MdiArea area;
        const QString path = dir->write("unknown.dat", "BEGIN BULK\nGRID,1\n");
        QVERIFY(area.addFile(path));
        SyntaxDialog dialog(&area);
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::ActiveFile);
        // The test library is loaded again before the compares, because a failed compare leaves
        // the function and would otherwise leave the unreadable library to the tests that follow.
        ChecksFixture::loadLibrary(*dir);
        QCOMPARE(
            recorder.lines.mid(0, 3),
            (QStringList {"Actions: Check card syntax in active file",
                          "   ERROR: The card library 'Cut Lib' could not be loaded because the compressed data ends "
                          "early (the file is cut short); its file is '"
                              + QDir::toNativeSeparators(cut) + "'.",
                          " Checking file: " + path + " [file]"}));
        // With the library loaded again the header is the action alone.
        Recorder again(&dialog);
        run(dialog, ScopeBox::ActiveFile);
        QCOMPARE(again.lines.mid(0, 2),
                 (QStringList {"Actions: Check card syntax in active file", recorder.lines.at(2)}));
    }

    // The folder lists its files in no fixed order: each file's block is compared on its own.
    void folderReport()
    {
        ScratchFolder folder;
        const QString bad = folder.write("b.dat", "BEGIN BULK\nGRID,x\n");
        // The size is given because the data begins with a zero byte, which would end a plain C
        // string at once and leave the file empty.
        const QString binary = folder.write("c.dat", QByteArray("\x00\x01\x02\xff\xfe", 5));
        SyntaxDialog dialog(nullptr);
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::FolderFiles, [&folder](SyntaxDialog &shown) {
            shown.findChild<QComboBox *>("comboFolder")->setCurrentText(folder.path());
            shown.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
        });
        const QStringList &lines = recorder.lines;
        // Eight lines in either order of the files: 2 for the action, 3 for the bad file, 1 for
        // the skipped one and 2 for the end.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(
            lines.mid(0, 2),
            (QStringList {"Actions: Check card syntax in folder of files ",
                          QStringLiteral("        (path=%1; filter=*.dat; subfolders=False)").arg(folder.path())}));
        const int badAt = lines.indexOf(" Checking file: " + bad + " [file]");
        QVERIFY(badAt == 2 || badAt == 3);
        QCOMPARE(lines.mid(badAt, 3),
                 (QStringList {" Checking file: " + bad + " [file]",
                               "   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' [pos 11+7]",
                               "  Finished: Problems found as described above (1 card(s) checked)"}));
        QCOMPARE(lines.at(badAt == 2 ? 5 : 2), " Checking file: " + binary + ", skipped - not a text file. [file]");
        QCOMPARE(lines.mid(6),
                 (QStringList {"TOTAL cards checked = 1 (1 errors, 0 warnings)", "~~~~~~~~~~~~~~~~~~~~"}));
    }

    // A folder without files of the filter, or no folder at all, is no clean check.
    void folderWithoutFiles()
    {
        ScratchFolder folder;
        folder.write("a.txt", "BEGIN BULK\nGRID,1\n");
        SyntaxDialog dialog(nullptr);
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::FolderFiles, [&folder](SyntaxDialog &shown) {
            shown.findChild<QComboBox *>("comboFolder")->setCurrentText(folder.path());
            shown.findChild<QComboBox *>("comboFileFilter")->setCurrentText("*.dat");
        });
        // The folder does hold a file, but not one that the filter takes. The report says so in
        // place of a file block, since a total of zero errors alone would look like a passed
        // check.
        QCOMPARE(recorder.lines.mid(2),
                 (QStringList {" No files of the filter '*.dat' in the folder.",
                               "TOTAL cards checked = 0 (0 errors, 0 warnings)", "~~~~~~~~~~~~~~~~~~~~"}));

        recorder.lines.clear();
        dialog.findChild<QComboBox *>("comboFolder")->setCurrentText(QString());
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        // The dialog is accepted directly, without being shown. The empty folder raises a message
        // box that blocks, so the answerer has to be set up first.
        dialog.done(QDialog::Accepted);
        QVERIFY2(answerer.finish(), qPrintable(answerer.failure()));
        QCOMPARE(answerer.boxes().at(0).informativeText,
                 QString("No folder is given: choose one in the scope's Folder field."));
        // An empty recorder shows that the run was refused before its action line was written.
        QCOMPARE(recorder.lines, QStringList());
    }

    // A file that cannot be read is an error, not a clean file.
    void unreadableFileIsAnError()
    {
        const QString path = dir->write("gone.dat", "BEGIN BULK\nGRID,1\n");
        // The file object is made while the file still exists, and the file is then removed, so
        // the failure comes from reading it during the check.
        QSharedPointer<DFile> file = DFileFactory::getFile(path);
        QVERIFY(QFile::remove(path));
        SyntaxDialog dialog(nullptr);
        Recorder recorder(&dialog);
        const SyntaxCheck::Counts counts = dialog.checkFile(file, false);
        QVERIFY(!file->errorString.isEmpty());
        QCOMPARE(recorder.lines,
                 (QStringList {" Checking file: " + path + " [file]",
                               "   ERROR: cannot read file - " + file->errorString + " [file]"}));
        // The failed read counts as one error with no card, so it reaches the totals although
        // there is no summary line for the file.
        QCOMPARE(counts.errors, 1);
        QCOMPARE(counts.cards, 0);
    }

    void statusMessages()
    {
        const QString model = dir->write("status.dat", "BEGIN BULK\nGRID,1\n");
        MdiArea area;
        QVERIFY(area.addFile(model));
        SyntaxDialog dialog(&area);
        dialog.setModelFile(DFileFactory::getFile(model));
        QSignalSpy spy(dialog.toolReport(), &ToolReport::statusPosted);
        run(dialog, ScopeBox::ModelFiles);
        QStringList posted;
        for (const QList<QVariant> &arguments : spy)
            posted << arguments.at(0).toString() + " / " + arguments.at(1).toString();
        QCOMPARE(
            posted,
            (QStringList {"Checking card syntax in file: " + model + " / 0", "Finished checking card syntax / 3000"}));

        // The selection scope, once there is a selection.
        Editor *editor = area.currentSubWindow()->editor;
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(0);
        // Position 18 is the end of the text: 11 characters for "BEGIN BULK" and 7 for the card,
        // line feeds included.
        cursor.setPosition(18, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        // The spy keeps what the first run posted, so it is emptied to compare the second run
        // alone.
        spy.clear();
        run(dialog, ScopeBox::CurrentSelection);
        posted.clear();
        for (const QList<QVariant> &arguments : spy)
            posted << arguments.at(0).toString() + " / " + arguments.at(1).toString();
        QCOMPARE(
            posted,
            (QStringList {"Checking card syntax in current selection / 0", "Finished checking card syntax / 3000"}));
    }

    // A card whose last line the selection ends inside is left out; the header links to the selection.
    void selectionLeavesOutTheCutCard()
    {
        const QString path = dir->write("select.dat", "BEGIN BULK\nGRID,x\nGRID,y\nGRID,z\n");
        MdiArea area;
        QVERIFY(area.addFile(path));
        Editor *editor = area.currentSubWindow()->editor;
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(11);
        // "GRID,z" begins at 25, so 29 lies right behind its name. The cards at 11-18 and 18-25
        // are wholly inside the selection and are the two that are checked.
        cursor.setPosition(29, QTextCursor::KeepAnchor); // inside "GRID,z"
        editor->setTextCursor(cursor);
        SyntaxDialog dialog(&area);
        Recorder recorder(&dialog);
        run(dialog, ScopeBox::CurrentSelection);
        QCOMPARE(recorder.lines.mid(0, 6),
                 (QStringList {"Actions: Check card syntax in current selection",
                               " Checking selection in file: " + path + " [cursor 11-29]",
                               "   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' [cursor 11-18]",
                               "   ERROR: 'GRID' field #2 'y' cannot be resolved to 'Int' [cursor 18-25]",
                               "  Finished: Problems found as described above (2 card(s) checked)",
                               "TOTAL cards checked = 2 (2 errors, 0 warnings)"}));
    }

    // Cancelled while the first of three windows is checked: the rest is left, the cancel line stays.
    void cancelBetweenWindows()
    {
        MdiArea area;
        QStringList paths;
        for (const char *name : {"w1.dat", "w2.dat", "w3.dat"}) {
            paths << dir->write(name, "BEGIN BULK\nGRID,x\n");
            QVERIFY(area.addFile(paths.last()));
        }
        SyntaxDialog dialog(&area);
        Recorder recorder(&dialog);
        // The request comes with the first header, yet the one card of that file is still checked
        // and summed up. It takes effect before the next window, so w2.dat and w3.dat get no
        // header while the total and the separator are still written.
        cancelOn(dialog, " Checking file: " + paths.first());
        run(dialog, ScopeBox::AllFiles);
        QCOMPARE(recorder.lines,
                 (QStringList {
                     "Actions: Check card syntax in all open files", " Checking file: " + paths.first() + " [file]",
                     "   ERROR: 'GRID' field #2 'x' cannot be resolved to 'Int' [cursor 11-18]",
                     "  Finished: Problems found as described above (1 card(s) checked)", "  *** CANCELED BY USER ***",
                     "TOTAL cards checked = 1 (1 errors, 0 warnings)", "~~~~~~~~~~~~~~~~~~~~"}));
    }

    // Cancelled inside a long file: its summary counts the cards checked so far.
    void cancelInsideAFile_data()
    {
        // The scope travels as an int, which QtTest can store in a column without the enum being
        // declared as a metatype.
        QTest::addColumn<int>("scope");
        QTest::newRow("document walk") << int(ScopeBox::ActiveFile);
        QTest::newRow("file walk") << int(ScopeBox::ModelFiles);
    }

    void cancelInsideAFile()
    {
        QFETCH(int, scope);
        // The deck has to be well over 10,000 cards long. The cancel is requested with the header,
        // but both walks are expected to stop at that count, so a shorter deck could end before
        // the request is noticed.
        const QString path = dir->write("long.dat", bigDeck(30000).toLatin1());
        MdiArea area;
        QVERIFY(area.addFile(path));
        SyntaxDialog dialog(&area);
        dialog.setModelFile(DFileFactory::getFile(path));
        Recorder recorder(&dialog);
        cancelOn(dialog, " Checking file: ");
        run(dialog, ScopeBox::Scope(scope));
        const QString header = scope == ScopeBox::ActiveFile ? "in active file" : "in current model";
        // The summary and the total both show the cards checked up to the stop and not the deck's
        // 30,000, and the cancel line stands between them.
        QCOMPARE(recorder.lines,
                 (QStringList {"Actions: Check card syntax " + header, " Checking file: " + path + " [file]",
                               "  Skipped: No problems found (10,000 card(s) checked)", "  *** CANCELED BY USER ***",
                               "TOTAL cards checked = 10,000 (0 errors, 0 warnings)", "~~~~~~~~~~~~~~~~~~~~"}));
    }

    // With the shipped library a clean small-field deck gives no finding.
    void shippedLibrary()
    {
        ChecksFixture::loadShippedLibrary();
        // Each field is 8 characters wide here. The unknown XYZABC at the end shows that the walk
        // got past the two good cards and still reports, so the absence of other findings means
        // something.
        const QString text = "BEGIN BULK\nGRID           1       0      0.      0.      0.       0\n"
                             "CQUAD4         1       1       1       2       3       4\nXYZABC  1\n";
        QStringList found;
        const SyntaxCheck::Counts counts
            = SyntaxCheck::checkText(text, false, [&found](const QString &line, int, int) { found << line; });
        QCOMPARE(counts.cards, 3);
        QCOMPARE(found, QStringList {"   Warning: 'XYZABC' card reference not found in library"});
        // Puts the test library back for whatever runs after this test.
        ChecksFixture::loadLibrary(*dir);
    }
};

// The tests open real dialogs and editor windows, so the generated main has to create a widget
// application. The moc file is included below because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(TestSyntaxCheck)
#include "tst_syntaxcheck.moc"
