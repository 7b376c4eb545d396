/*
 * Runs the cross-reference dialog on small decks and compares its report, line by line, with what
 * is expected. A typical test writes a deck with model(), attaches a Recorder to the dialog, picks
 * the checks with only() and lets run() click Ok; the other tests look at loading, cancelling,
 * saved options and card lists. Library and settings are shared by all tests: init() clears the
 * saved options before a test or data row, and tests that load another library put the small one
 * back at their end.
 */
#include "checks/checkabletreewidget.h"
#include "checks/crossreferencedialog.h"
#include "checks/crossreferencejob.h"
#include "checksfixture.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "modeltree/dmodel.h"
#include "outputrecorder.h"
#include "search/toolprogressdialog.h"
#include "tests/support/modalanswerer.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

#include <functional>

// The lines after the first check header up to the line before the "~" row or the syntax warning.
class Recorder : public OutputRecorder
{
public:
    // Recording starts with construction, so a recorder made after a run has none of that run's
    // lines.
    explicit Recorder(ToolDialog *dialog) { listen(dialog); }
    QStringList findings() const
    {
        int from = 0;
        // The check header is the first line that ends with "]:". Without one, from reaches the
        // end of the list and the result is empty.
        while (from < lines.size() && !lines.at(from).endsWith("]:"))
            ++from;
        QStringList result = lines.mid(from + 1);
        // Warnings stand between the last finding and the "~" row, so both are peeled off from the
        // end until a line of the checks themselves is reached.
        while (!result.isEmpty() && (result.last().startsWith("~") || result.last().startsWith(" Warning:")))
            result.removeLast();
        return result;
    }
};

using Setup = std::function<void(CrossReferenceDialog &)>;

class TestCrossReference : public QObject
{
    Q_OBJECT

    ScratchFolder library;
    // Replaced before each test and data row, so files of one deck cannot turn up in another; the
    // library's folder lives as long as the test object.
    QScopedPointer<ScratchFolder> dir;

    QSharedPointer<DFile> model(const QStringList &cards, const QMap<QString, QStringList> &includes = {})
    {
        // The INCLUDE files are written ahead of the main file, so they exist by the time the
        // model is opened. Their text gets no "BEGIN BULK" header, as they continue the deck that
        // names them.
        for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
            QByteArray text;
            for (const QString &card : it.value())
                text += card.toLatin1() + '\n';
            dir->write(it.key(), text);
        }
        return DFileFactory::getFile(dir->write("main.dat", ChecksFixture::deck(cards)));
    }

    // Switches on only the named checks ("missing", "orphan", "duplicate", "secondary").
    static Setup only(const QStringList &checks)
    {
        // The list is captured by value: the setup runs later, inside the dialog's event loop,
        // when the argument of only() is gone.
        return [checks](CrossReferenceDialog &dialog) {
            // Each of the four boxes is set either way, so neither defaults nor saved options
            // decide what runs. The boxes are found by object name, which must match the dialog's
            // form.
            dialog.findChild<QGroupBox *>("gbMissing")->setChecked(checks.contains("missing"));
            dialog.findChild<QGroupBox *>("gbOrphan")->setChecked(checks.contains("orphan"));
            dialog.findChild<QGroupBox *>("gbDuplicate")->setChecked(checks.contains("duplicate"));
            dialog.findChild<QGroupBox *>("gbDuplicate2")->setChecked(checks.contains("secondary"));
        };
    }

    // Shows the dialog on the model, lets the setup change its controls and clicks Ok.
    static void run(CrossReferenceDialog &dialog, const QSharedPointer<DFile> &file, const Setup &setup = Setup())
    {
        dialog.setModelFile(file);
        ModalAnswerer answerer;
        // The answer has to be registered before exec(), which does not return until the dialog
        // closes. The setup runs when the dialog is already up, so it overrides what the dialog
        // loaded on opening.
        answerer.answer("CrossReferenceDialog", [&dialog, setup](QWidget *) {
            if (setup)
                setup(dialog);
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        dialog.exec();
        // A dialog that was not answered as planned gives a warning here; the caller then notices
        // by the output it lacks.
        if (!answerer.finish())
            qWarning("%s", qPrintable(answerer.failure()));
    }

    static void setBuffer(CrossReferenceDialog &dialog, int value)
    {
        dialog.findChild<QSpinBox *>("sbBuffer")->setValue(value);
    }

private slots:
    void initTestCase() { ChecksFixture::loadLibrary(library); }

    void init()
    {
        dir.reset(new ScratchFolder);
        // A test that fails while no library is loaded leaves before its own reload; this keeps
        // the tests after it from failing too.
        if (!CardLibrary::isLoaded())
            ChecksFixture::loadLibrary(library);
        DSettings settings;
        // Removes what earlier runs saved, such as the buffer and the card lists, so that the
        // dialog starts from its defaults.
        settings.remove("crossref");
        settings.remove("search/resultsBuffer");
    }

    void checks_data()
    {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("included"); // the cards of sub/inc.dat, included at the end
        QTest::addColumn<QStringList>("expected");

        // The later card is "this card" and the earlier one "and card". The brackets hold the text
        // that the link points to, which the recorder reads from the file, so they check the
        // reported position too.
        QTest::newRow("two GRID 5") << QStringList {"duplicate"} << QStringList {"GRID,5,,1.", "GRID,5,,2."}
                                    << QStringList()
                                    << QStringList {"  DUPLICATE id: '5' found in:",
                                                    "   this card: 'GRID,5,,2. ...' from model file: 'main.dat' "
                                                    "[main.dat:GRID,5,,2.]",
                                                    "    and card: 'GRID,5,,1. ...' from model file: 'main.dat' "
                                                    "[main.dat:GRID,5,,1.]",
                                                    " TOTAL duplicates = 1\n"};
        QTest::newRow("one ID, two families") << QStringList {"duplicate"} << QStringList {"GRID,5", "MAT1,5,7."}
                                              << QStringList() << QStringList {"  No duplicate cards found.\n"};
        // Three cards give two findings, not three: the last card is paired with each earlier one,
        // the nearest first. The pair of the first and second card gets no finding of its own.
        QTest::newRow("three of one definition")
            << QStringList {"duplicate"} << QStringList {"GRID,7,,1.", "GRID,7,,2.", "GRID,7,,3."} << QStringList()
            << QStringList {"  DUPLICATE id: '7' found in:",
                            "   this card: 'GRID,7,,3. ...' from model file: 'main.dat' [main.dat:GRID,7,,3.]",
                            "    and card: 'GRID,7,,2. ...' from model file: 'main.dat' [main.dat:GRID,7,,2.]",
                            "  DUPLICATE id: '7' found in:",
                            "   this card: 'GRID,7,,3. ...' from model file: 'main.dat' [main.dat:GRID,7,,3.]",
                            "    and card: 'GRID,7,,1. ...' from model file: 'main.dat' [main.dat:GRID,7,,1.]",
                            " TOTAL duplicates = 2\n"};
        // CBAR lists CBEAM as sharing its IDs while CBEAM lists itself alone. One side's list is
        // enough for the pair to be found, here with CBEAM first in the deck.
        QTest::newRow("cards sharing IDs by their list")
            << QStringList {"duplicate"} << QStringList {"CBEAM,3,1,1,2", "CBAR,3,1,1,2"} << QStringList()
            << QStringList {"  DUPLICATE id: '3' found in:",
                            "   this card: 'CBAR,3,1,1,2 ...' from model file: 'main.dat' [main.dat:CBAR,3,1,1,2]",
                            "    and card: 'CBEAM,3,1,1,2 ...' from model file: 'main.dat' [main.dat:CBEAM,3,1,1,2]",
                            " TOTAL duplicates = 1\n"};
        // The element's four grid references are met by GRID 1 and 2, which leaves property 99 as
        // the one finding.
        QTest::newRow("missing property")
            << QStringList {"missing"} << QStringList {"GRID,1", "GRID,2", "CQUAD4,10,99,1,2,1,2"} << QStringList()
            << QStringList {"  MISSING id: '99' in card: 'CQUAD4,10,99,1,2 ...' from model file: 'main.dat' "
                            "[main.dat:CQUAD4,10,99,1,2,1,2]",
                            " TOTAL missing = 1\n"};
        // PSHELL 3 has no reference either but gives no line: by default the orphan check covers
        // the Node group alone, as the optionsSummary() rows show. GRID 2 is named by the CBAR.
        QTest::newRow("orphaned grid, unreferenced property")
            << QStringList {"orphan"} << QStringList {"GRID,1", "GRID,2", "PSHELL,3,4", "MAT1,4,7.", "CBAR,5,9,2,2"}
            << QStringList {"PBAR,9"}
            << QStringList {"  ORPHANED id: '1' in card: 'GRID,1 ...' from model file: 'main.dat' [main.dat:GRID,1]",
                            " TOTAL orphans = 1\n"};
        // The included file's cards are rows twice over, the same records: a reference from one
        // copy satisfies both.
        QTest::newRow("orphans of a file included twice")
            << QStringList {"orphan"} << QStringList {"CBAR,5,9,2,3", "INCLUDE 'sub/inc.dat'", "INCLUDE 'sub/inc.dat'"}
            << QStringList {"GRID,1", "GRID,2", "GRID,3", "PBAR,9"}
            << QStringList {"  ORPHANED id: '1' in card: 'GRID,1 ...' from model file: 'sub/inc.dat' [inc.dat:GRID,1]",
                            "  ORPHANED id: '1' in card: 'GRID,1 ...' from model file: 'sub/inc.dat' [inc.dat:GRID,1]",
                            " TOTAL orphans = 2\n"};
        // A singleton has no ID to report, so the finding gives its name, and the lines below it
        // name files without a card excerpt.
        QTest::newRow("singleton twice, in an INCLUDE file")
            << QStringList {"duplicate"} << QStringList {"MDLPRM,,1.", "INCLUDE 'sub/inc.dat'"}
            << QStringList {"MDLPRM,,2."}
            << QStringList {"  DUPLICATE singleton: 'MDLPRM' found in:",
                            "   this model file: 'sub/inc.dat' [inc.dat:MDLPRM,,2.]",
                            "    and model file: 'main.dat' [main.dat:MDLPRM,,1.]", " TOTAL duplicates = 1\n"};
        // "BEGIN SUPER=2" starts a new part, and a singleton may stand once in each part.
        QTest::newRow("singleton once in each of two parts")
            << QStringList {"duplicate"} << QStringList {"MDLPRM,,1.", "BEGIN SUPER=2", "MDLPRM,,2."} << QStringList()
            << QStringList {"  No duplicate cards found.\n"};
        // Set 10 loads GRID 5 twice, while the card of set 11 is no partner for them. Here the
        // earlier card comes first as "this card", the reverse of the order in primary duplicates.
        QTest::newRow("secondary duplicate pair")
            << QStringList {"secondary"} << QStringList {"GRID,5", "FORCE,10,5,1.", "FORCE,10,5,2.", "FORCE,11,5,3."}
            << QStringList()
            << QStringList {"  SECONDARY DUPLICATE id '10' and reference card 'GRID' with id '5' found in:",
                            "   this card: 'FORCE,10,5,1. ...' from model file: 'main.dat' [main.dat:FORCE,10,5,1.]",
                            "    and card: 'FORCE,10,5,2. ...' from model file: 'main.dat' [main.dat:FORCE,10,5,2.]",
                            " TOTAL secondary duplicates = 1\n"};
        // The excerpt shows the first 16 characters of the card without trailing blanks: two small
        // fields of 8 here, and "CQUAD4,10,99,1,2" in the free field row above.
        QTest::newRow("small field excerpt")
            << QStringList {"missing"} << QStringList {"CQUAD4        10      99"} << QStringList()
            << QStringList {"  MISSING id: '99' in card: 'CQUAD4        10 ...' from model file: 'main.dat' "
                            "[main.dat:CQUAD4        10      99]",
                            " TOTAL missing = 1\n"};
    }

    void checks()
    {
        QFETCH(QStringList, checks);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, included);
        QFETCH(QStringList, expected);
        // The file sub/inc.dat is written for all rows but is part of the model only where a card
        // names it in an INCLUDE statement.
        const QSharedPointer<DFile> file = model(cards, {{"sub/inc.dat", included}});
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        run(dialog, file, only(checks));
        // The trailing "[main.dat]" comes from the recorder and shows that the line is linked to
        // the model file.
        QCOMPARE(recorder.lines.value(0),
                 "Actions: Cross-reference current model '" + file->displayPath() + "' [main.dat]");
        QCOMPARE(recorder.findings(), expected);
        QCOMPARE(recorder.lines.last(), QString(20, '~'));
        QCOMPARE(recorder.statuses.last(), QString("Finished cross-referencing."));
    }

    // With the shipped library: references that a card satisfies and scalar points that the
    // solver defines by their use give no MISSING line; a reference to nothing still does.
    void shippedLibraryReferences_data()
    {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("missing"); // the IDs of the MISSING lines

        // RLOAD1 asks for excitation 77, which the second number of the LSEQ card supplies. LSEQ
        // in turn needs load set 30, present as a FORCE card.
        QTest::newRow("LSEQ supplies the EXCITEID")
            << QStringList {"FORCE,30,1,,1.,1.", "LSEQ,5,77,30", "RLOAD1,9,77"} << QStringList();
        QTest::newRow("EXCITEID without LSEQ")
            << QStringList {"FORCE,30,1,,1.,1.", "RLOAD1,9,77"} << QStringList {"77"};
        // Excitation 77 is supplied, so the one gap left is LSEQ's own reference to load set 31.
        QTest::newRow("LSEQ of a missing load set")
            << QStringList {"LSEQ,5,77,31", "RLOAD1,9,77"} << QStringList {"31"};
        QTest::newRow("scalar points of CELAS4") << QStringList {"CELAS4,5,1.+3,101,102"} << QStringList();
        // The property cards are there so that the points 101 to 103 are the only references in
        // question. CMASS3 names a single point and leaves the other end empty.
        QTest::newRow("scalar points of CDAMP3, CMASS3")
            << QStringList {"PDAMP,6,1.", "CDAMP3,5,6,101,102", "PMASS,7,1.", "CMASS3,8,7,103"} << QStringList();
        // The number after the point is its component. Component 0 marks 101 as a scalar point,
        // which needs no card; the next row has component 1, which makes 101 a grid point that
        // must exist.
        QTest::newRow("scalar point of CELAS2 with component 0")
            << QStringList {"CELAS2,5,1.+3,101,0,1,1"} << QStringList();
        QTest::newRow("grid point of CELAS2 with a component")
            << QStringList {"CELAS2,5,1.+3,101,1,1,1"} << QStringList {"101"};
        QTest::newRow("PLPLANE to MATHP") << QStringList {"MATHP,1", "PLPLANE,2,1"} << QStringList();
        QTest::newRow("PLPLANE without material") << QStringList {"PLPLANE,2,1"} << QStringList {"1"};
        QTest::newRow("PSOLID to MAT4") << QStringList {"MAT4,3,1.", "PSOLID,4,3"} << QStringList();
        // The line break inside the string starts a continuation line, so this is one card of two
        // lines.
        QTest::newRow("PSOLID to MAT11") << QStringList {"MAT11,3,1.,1.,1.,.3,.3,.3,1.\n,1.,1.", "PSOLID,4,3"}
                                         << QStringList();
        QTest::newRow("PSOLID without material") << QStringList {"PSOLID,4,3"} << QStringList {"3"};
        QTest::newRow("CHEXA to PCOMPS") << QStringList {"PCOMPS,5", "CHEXA,6,5,1,2,3,4,1,2\n,3,4"} << QStringList();
        QTest::newRow("CHEXA without property") << QStringList {"CHEXA,6,5,1,2,3,4,1,2\n,3,4"} << QStringList {"5"};
        QTest::newRow("CBEAM to PBCOMP") << QStringList {"MAT1,8,7.", "PBCOMP,7,8", "CBEAM,9,7,1,2,0.,0.,1."}
                                         << QStringList();
        QTest::newRow("CBEAM without property") << QStringList {"CBEAM,9,7,1,2,0.,0.,1."} << QStringList {"7"};
        QTest::newRow("TLOAD1 to GRAV") << QStringList {"GRAV,12,,9.81,0.,0.,1.", "TLOAD1,13,12,,,1"} << QStringList();
        QTest::newRow("TLOAD1 to TEMPBC") << QStringList {"TEMPBC,14,STAT,100.,1", "TLOAD1,15,14,,,1"} << QStringList();
        QTest::newRow("TLOAD1 without excitation") << QStringList {"TLOAD1,15,14,,,1"} << QStringList {"14"};
        QTest::newRow("LOAD to SLOAD") << QStringList {"SLOAD,16,1,10.", "LOAD,17,1.,1.,16"} << QStringList();
        QTest::newRow("LOAD without load set") << QStringList {"LOAD,17,1.,1.,16"} << QStringList {"16"};
        QTest::newRow("dynamic load to SLOAD") << QStringList {"SLOAD,16,1,10.", "RLOAD1,18,16"} << QStringList();
        QTest::newRow("heat boundaries to RADM")
            << QStringList {"RADM,2000,.5,.8", "CHBDYG,200,,AREA4,,,2000,2000\n,1,2,3,4", "CHBDYE,201,200,3,0,0,2000"}
            << QStringList();
        QTest::newRow("plane elements to PLPLANE")
            << QStringList {"MATHP,10",           "PLPLANE,10,10",     "CQUAD4,21,10,1,2,3,4", "CQUAD8,22,10,1,2,3,4",
                            "CTRIA3,23,10,1,2,3", "CTRIA6,24,10,1,2,3"}
            << QStringList();
        QTest::newRow("rod and shell to MAT4")
            << QStringList {"MAT4,1000,45.", "PROD,5,1000,1.", "PSHELL,6,1000,.1"} << QStringList();
        QTest::newRow("SELOC to POINT") << QStringList {"POINT,90", "POINT,91,,1.", "POINT,92,,0.,1.",
                                                        "SELOC,7,1,2,3,90,91,92"}
                                        << QStringList();
        QTest::newRow("scalar points of CELAS4 used by loads")
            << QStringList {"CELAS4,5,1.+3,101,102", "SLOAD,1,101,1.0", "DAREA,2,102,0,1.0"} << QStringList();
        // Defined by its use in CELAS2, the scalar point also satisfies the reference of another
        // card.
        QTest::newRow("scalar point of CELAS2 with component 0 used by a load")
            << QStringList {"CELAS2,5,1.+3,101,0,1,1", "SLOAD,1,101,1."} << QStringList();
        // With component 1 nothing defines 101, so both cards that name it are reported: one line
        // for CELAS2 and one for SLOAD.
        QTest::newRow("grid point of CELAS2 used by a load")
            << QStringList {"CELAS2,5,1.+3,101,1,1,1", "SLOAD,1,101,1."} << QStringList {"101", "101"};
        QTest::newRow("scalar point that no card defines") << QStringList {"SLOAD,1,101,1."} << QStringList {"101"};
        // A part's card may name a residual card (when unsure, the answer of a model of one part).
        QTest::newRow("part names a residual grid")
            << QStringList {"BEGIN SUPER=1", "PBAR,9", "CBAR,5,9,1,2,0.,0.,1."} << QStringList();
        // Grid 1 is found in the residual, but 7 stands neither there nor in the part, so it is
        // reported.
        QTest::newRow("part names a grid of no part")
            << QStringList {"BEGIN SUPER=1", "PBAR,9", "CBAR,5,9,1,7,0.,0.,1."} << QStringList {"7"};
    }

    void shippedLibraryReferences()
    {
        QFETCH(QStringList, cards);
        QFETCH(QStringList, missing);
        ChecksFixture::loadShippedLibrary();
        // Grid points and the table that the rows' cards name.
        const QSharedPointer<DFile> file
            = model(QStringList {"GRID,1", "GRID,2", "GRID,3", "GRID,4", "TABLED1,1\n,0.,0.,1.,1.,ENDT"} + cards);
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        run(dialog, file, only({"missing"}));
        QStringList found;
        // Only the ID is kept from each line, so the rows stay independent of excerpts and file
        // links. An ID missing in two references is listed twice.
        const QRegularExpression line("^  MISSING id: '(\\d+)'");
        for (const QString &text : recorder.findings()) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                found << match.captured(1);
        }
        QCOMPARE(found, missing);
        // The library is shared by the whole program, and the tests that follow count on the small
        // one.
        ChecksFixture::loadLibrary(library);
    }

    // With the shipped library: duplicates only among cards that share an ID space, and no
    // secondary duplicate of a card with itself. The first line of each finding.
    void shippedLibraryDuplicates_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("expected");

        const QString table = "TABLED1,1\n,0.,0.,1.,1.,ENDT";
        QTest::newRow("structural and thermal material")
            << "duplicate" << QStringList {"MAT1,2,2.1+5", "MAT4,2,45."} << QStringList();
        QTest::newRow("two structural materials") << "duplicate" << QStringList {"MAT1,2,2.1+5", "MAT2,2,1.+5"}
                                                  << QStringList {"  DUPLICATE id: '2' found in:"};
        // The thermal card between the two MAT1 cards must neither hide their pair nor become a
        // partner itself, so there is one finding.
        QTest::newRow("structural between thermal ones")
            << "duplicate" << QStringList {"MAT1,5,2.1+5", "MAT4,5,45.", "MAT1,5,7.+4"}
            << QStringList {"  DUPLICATE id: '5' found in:"};
        QTest::newRow("table and real eigenvalue method")
            << "duplicate" << QStringList {table, "EIGRL,1,,,10"} << QStringList();
        QTest::newRow("material table and complex eigenvalue method")
            << "duplicate" << QStringList {"TABLEM1,2\n,0.,0.,1.,1.,ENDT", "EIGC,2,CLAN"} << QStringList();
        QTest::newRow("two dynamic load tables")
            << "duplicate" << QStringList {table, "TABLED2,1,0.\n,0.,1.,1.,2.,ENDT"}
            << QStringList {"  DUPLICATE id: '1' found in:"};
        QTest::newRow("aerodynamic box and structural element")
            << "duplicate"
            << QStringList {"CQUAD4,1001,10,1,2,3,4", "CAERO1,1001,1000,,4,2,,,1\n,0.,0.,0.,1.,0.,10.,0.,1."}
            << QStringList();
        // The card names point 102 twice, as the loaded point and as an end of its direction. Both
        // references belong to one card, which is no duplicate of itself.
        QTest::newRow("FORCE1 applied at a point of its direction")
            << "secondary" << QStringList {"FORCE1,1,102,1.0,101,102"} << QStringList();
        QTest::newRow("MOMENT1 applied at a point of its direction")
            << "secondary" << QStringList {"MOMENT1,1,102,1.0,101,102"} << QStringList();
        // DAREA may hold two loads on one card, here both at point 102 with different components.
        QTest::newRow("DAREA with one point twice")
            << "secondary" << QStringList {"DAREA,2,102,1,1.0,102,2,2.0"} << QStringList();
        QTest::newRow("two rigid elements") << "duplicate" << QStringList {"RBE2,1,3,123456,4", "RBAR,1,3,4,123456"}
                                            << QStringList {"  DUPLICATE id: '1' found in:"};
        QTest::newRow("two mass elements") << "duplicate" << QStringList {"CONM2,7,1,,1.0", "CMASS2,7,1.0,1,1"}
                                           << QStringList {"  DUPLICATE id: '7' found in:"};
        // Rigid and mass elements number apart from each other, although the two rows above show
        // that IDs must differ within either kind.
        QTest::newRow("rigid and mass element")
            << "duplicate" << QStringList {"RBE2,8,3,123456,4", "CONM2,8,1,,1.0"} << QStringList();
        QTest::newRow("elastic and other element")
            << "duplicate" << QStringList {"CELAS2,9,1.,1,1", "PBAR,9", "CBAR,9,9,1,2,0.,0.,1."} << QStringList();
        // GRID 101 comes from the cards that shippedLibraryDuplicates() puts before each row; a
        // grid and a scalar point share one ID space.
        QTest::newRow("grid and scalar point")
            << "duplicate" << QStringList {"SPOINT,101"} << QStringList {"  DUPLICATE id: '101' found in:"};
        // Point 1000 is named in small field format, in free format and inside the range 999 to
        // 1001. Listing a scalar point again defines nothing new, so no finding is due.
        QTest::newRow("scalar point listed twice")
            << "duplicate" << QStringList {"SPOINT  1000", "SPOINT,1000", "SPOINT,999,THRU,1001"} << QStringList();
        // All four IDs of part 3 also stand in the residual, which is no conflict, since the parts
        // number apart.
        QTest::newRow("one ID in two parts")
            << "duplicate" << QStringList {"BEGIN SUPER=3", "GRID,1", "GRID,4", "PSHELL,10,7", "MAT1,7,2.1+5"}
            << QStringList();
        // GRID 1 is there three times, but one finding is due: the pair within the part. The
        // residual's GRID 1 stays out of it.
        QTest::newRow("one ID twice in a part") << "duplicate" << QStringList {"BEGIN BULK SUPER=3", "GRID,1", "GRID,1"}
                                                << QStringList {"  DUPLICATE id: '1' found in:"};
        // "BEGIN BULK" without a part number returns to the residual, so the second GRID 2 meets
        // the first one there, while GRID 1 of part 3 meets nothing.
        QTest::newRow("back in the residual")
            << "duplicate" << QStringList {"BEGIN SUPER=3", "GRID,1", "BEGIN BULK", "GRID,2"}
            << QStringList {"  DUPLICATE id: '2' found in:"};
        QTest::newRow("FORCE1 of one set in two parts")
            << "secondary" << QStringList {"FORCE1,1,102,1.0,101,102", "BEGIN SUPER=3", "FORCE1,1,102,2.0,101,102"}
            << QStringList();
        // The two cards share both points, and each shared point gives a finding of its own: first
        // 102, the loaded point, then 101.
        QTest::newRow("two FORCE1 of one set at one point")
            << "secondary" << QStringList {"FORCE1,1,102,1.0,101,102", "FORCE1,1,102,2.0,101,102"}
            << QStringList {"  SECONDARY DUPLICATE id '1' and reference card 'GRID' with id '102' found in:",
                            "  SECONDARY DUPLICATE id '1' and reference card 'GRID' with id '101' found in:"};
    }

    void shippedLibraryDuplicates()
    {
        QFETCH(QString, check);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, expected);
        ChecksFixture::loadShippedLibrary();
        // These common cards are part of the test: rows repeat their IDs on purpose, such as GRID
        // 1 or MAT1 7.
        const QSharedPointer<DFile> file = model(
            QStringList {"GRID,1", "GRID,2", "GRID,3", "GRID,4", "GRID,101", "GRID,102", "PSHELL,10,7", "MAT1,7,2.1+5"}
            + cards);
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        run(dialog, file, only({check}));
        QStringList found;
        for (const QString &line : recorder.findings()) {
            // Keeps the first line of a finding and drops its card lines and the totals, so rows
            // state which IDs clash and not where.
            if (line.startsWith("  DUPLICATE") || line.startsWith("  SECONDARY"))
                found << line;
        }
        QCOMPARE(found, expected);
        ChecksFixture::loadLibrary(library);
    }

    // The decks of the public-deck round as fixture files (the model file first), with the
    // shipped library and every check: their findings and the header's warnings.
    void publicDeckFixtures_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("superelement part") << QStringList {"superelement.dat"} << QStringList();
        QTest::newRow("bulk data of a superelement part") << QStringList {"superelement-bulk.dat"} << QStringList();
        QTest::newRow("INCLUDE file that begins a part")
            << QStringList {"superelement-include.dat", "superelement-part.bdf"} << QStringList();
        // The INCLUDE file opens the part, and the end of that file does not close it. GRID 2
        // after the INCLUDE therefore belongs to the part and clashes with the part's own GRID 2;
        // it is also an orphan.
        QTest::newRow("part begun in an INCLUDE file goes on after it")
            << QStringList {"superelement-after.dat", "superelement-part.bdf"}
            << QStringList {"  ORPHANED id: '2' in card: 'GRID    2 ...' from model file: 'superelement-after.dat' "
                            "[superelement-after.dat:GRID    2               1.      2.      0.]",
                            "  DUPLICATE id: '2' found in:",
                            "   this card: 'GRID    2 ...' from model file: 'superelement-part.bdf' "
                            "[superelement-part.bdf:GRID    2               1.      1.      0.]",
                            "    and card: 'GRID    2 ...' from model file: 'superelement-after.dat' "
                            "[superelement-after.dat:GRID    2               1.      2.      0.]"};
        // An alternate mass goes with its superelement's part; an auxiliary model numbers apart from
        // the residual and from the superelement of its number.
        QTest::newRow("alternate masses of superelements")
            << QStringList {"superelement-massid.dat"}
            << QStringList {"  ORPHANED id: '1' in card: 'GRID    1 ...' from model file: 'superelement-massid.dat' "
                            "[superelement-massid.dat:GRID    1               0.      0.      0.]"};
        QTest::newRow("auxiliary model") << QStringList {"auxiliary-model.dat"} << QStringList();
        QTest::newRow("elastic, rigid, mass and plot elements") << QStringList {"element-spaces.dat"} << QStringList();
        QTest::newRow("scalar point listed twice") << QStringList {"scalar-points.dat"} << QStringList();
        // Cards generated by replication lines are not created, so a reference to one of them,
        // here grid 4, is reported as missing. The warning ahead of it tells the user why.
        QTest::newRow("replication lines")
            << QStringList {"replication.dat"}
            << QStringList {" Warning: 2 replication line(s) in model file 'replication.dat' not expanded: the cards "
                            "they stand for are not cross-referenced. [replication.dat:=,*1,,*1.,==]",
                            "  MISSING id: '4' in card: 'CROD    10 ...' from model file: 'replication.dat' "
                            "[replication.dat:CROD    10      100     1       4]"};
    }

    void publicDeckFixtures()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        ChecksFixture::loadShippedLibrary();
        for (const QString &name : files) {
            // The source folder is a string macro set by the build, joined to the path as adjacent
            // literals. The decks are copied to the scratch folder, where the INCLUDE files lie
            // beside the model file.
            QFile fixture(QStringLiteral(CORVALE_SOURCE_DIR "/tests/checks/data/") + name);
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            dir->write(name, fixture.readAll());
        }
        const QSharedPointer<DFile> file = DFileFactory::getFile(dir->filePath(files.first()));
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        // No setup is passed, so the run uses the dialog's defaults, which init() has restored by
        // clearing the saved options.
        run(dialog, file);
        QStringList found;
        // All lines are searched, not just findings(), because the warnings about the model stand
        // before the first check header. Totals, headers and the "~" row do not match and drop
        // out.
        const QRegularExpression finding("^ +(MISSING|ORPHANED|DUPLICATE|SECONDARY|this|and|Warning)");
        for (const QString &line : recorder.lines) {
            if (finding.match(line).hasMatch())
                found << line;
        }
        QCOMPARE(found.join('\n'), expected.join('\n'));
        ChecksFixture::loadLibrary(library);
    }

    // A card whose file is not (or no longer) an item of the model's tree.
    void fileOutsideTheTreeIsUnknown()
    {
        const QSharedPointer<DFile> file = model({"GRID,5,,1.", "INCLUDE 'inc.dat'"}, {{"inc.dat", {"GRID,5,,2."}}});
        QVERIFY(ChecksFixture::loadModel(file));
        // The table was loaded first and keeps its cards; the reset takes the included file out of
        // the tree, so its path cannot be looked up there. The link is still right, as it uses the
        // file itself.
        file->fileTree()->reset();
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        run(dialog, file, only({"duplicate"}));
        // The lines after the headline, which is the same as in the other duplicate rows.
        QCOMPARE(recorder.findings().mid(1, 2),
                 QStringList({"   this card: 'GRID,5,,2. ...' from model file: '[unknown]' [inc.dat:GRID,5,,2.]",
                              "    and card: 'GRID,5,,1. ...' from model file: 'main.dat' [main.dat:GRID,5,,1.]"}));
    }

    void buffer_data()
    {
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("lines");
        QTest::newRow("3 of 5") << 3 << 3;
        QTest::newRow("0 of 5") << 0 << 0;
    }

    void buffer()
    {
        QFETCH(int, buffer);
        QFETCH(int, lines);
        // Five elements name the missing properties 91 to 95, and GRID 1 serves all their corners,
        // so there are five findings in a known order.
        const QSharedPointer<DFile> file
            = model({"GRID,1", "CQUAD4,10,91,1,1,1,1", "CQUAD4,11,92,1,1,1,1", "CQUAD4,12,93,1,1,1,1",
                     "CQUAD4,13,94,1,1,1,1", "CQUAD4,14,95,1,1,1,1"});
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        run(dialog, file, [buffer](CrossReferenceDialog &d) {
            // only() returns a setup, which is called at once on the dialog; the buffer is then
            // set in the same visit.
            only({"missing"})(d);
            setBuffer(d, buffer);
        });
        const QStringList found = recorder.findings();
        // The two further lines are the overflow notice and the total: 5 lines for a buffer of 3,
        // 2 lines for a buffer of 0.
        QCOMPARE(found.size(), lines + 2);
        for (int i = 0; i < lines; ++i)
            QVERIFY(found.at(i).startsWith(QStringLiteral("  MISSING id: '9%1'").arg(i + 1)));
        QCOMPARE(
            found.at(lines),
            QStringLiteral("  *** OVERFLOW - only the first %1 missing cards have been reported. ***").arg(buffer));
        // The total counts all findings, whether reported or cut off by the buffer.
        QCOMPARE(found.at(lines + 1), QString(" TOTAL missing = 5\n"));
        // The buffer is saved with the run and bounded by the output dock's limit.
        QCOMPARE(DSettings().value("crossref/buffer").toInt(), buffer);
        DSettings().setValue("search/resultsBuffer", 50);
        DSettings().setValue("crossref/buffer", 70);
        dialog.loadSettings();
        // The saved 70 exceeds the dock's limit of 50 and becomes 49, one line below that limit.
        QCOMPARE(dialog.outputBuffer(), 49);
    }

    void runChecksOnModel_data()
    {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("total");
        // A single finding has no total line, while two or more get one. The lines are indented
        // one space further than in a run of the dialog.
        QTest::newRow("one finding")
            << QStringList {"GRID,1", "GRID,2", "CQUAD4,10,99,1,2,1,2"}
            << QStringList {"   MISSING id: '99' in card: 'CQUAD4,10,99,1,2 ...' from model file: 'main.dat' "
                            "[main.dat:CQUAD4,10,99,1,2,1,2]"}
            << 1;
        QTest::newRow("two findings")
            << QStringList {"GRID,1", "GRID,2", "CQUAD4,10,98,1,2,1,2", "CQUAD4,11,99,1,2,1,2"}
            << QStringList {"   MISSING id: '98' in card: 'CQUAD4,10,98,1,2 ...' from model file: 'main.dat' "
                            "[main.dat:CQUAD4,10,98,1,2,1,2]",
                            "   MISSING id: '99' in card: 'CQUAD4,11,99,1,2 ...' from model file: 'main.dat' "
                            "[main.dat:CQUAD4,11,99,1,2,1,2]",
                            "   TOTAL missing = 2\n"}
            << 2;
        QTest::newRow("none") << QStringList {"GRID,1", "GRID,2", "PSHELL,3", "CQUAD4,10,3,1,2,1,2"} << QStringList()
                              << 0;
    }

    void runChecksOnModel()
    {
        QFETCH(QStringList, cards);
        QFETCH(QStringList, expected);
        QFETCH(int, total);
        const QSharedPointer<DFile> file = model(cards);
        // The checks work on the card table as it stands, so it has to be filled before the call.
        QVERIFY(ChecksFixture::loadModel(file));
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        ToolReport &report = *dialog.toolReport();
        // The return value is the number of findings, for which no total line needs to be written.
        QCOMPARE(CrossReferenceJob::checkLoadedModel(report, file, dialog.chosenChecks(), nullptr), total);
        // All lines are compared because this way of running writes neither the actions line nor a
        // check header, and findings() would come out empty.
        QCOMPARE(recorder.lines, expected);
        QVERIFY(recorder.statuses.isEmpty());
        // A null model is accepted and counts as no findings.
        QCOMPARE(CrossReferenceJob::checkLoadedModel(report, QSharedPointer<DFile>(), dialog.chosenChecks(), nullptr),
                 0);
    }

    // An unchanged, current table is used as it is; an edit, another depth or another library
    // loads it again.
    void loadsOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("edited") << "edit";
        QTest::newRow("loaded with 1 level") << "depth";
        QTest::newRow("library reloaded") << "library";
    }

    void loadsOnlyWhenNeeded()
    {
        QFETCH(QString, change);
        // The second GRID 1 lies two INCLUDE levels down, so the expected duplicate is found only
        // when the whole tree of files has been loaded.
        const QSharedPointer<DFile> file
            = model({"GRID,1", "INCLUDE 'a.dat'"}, {{"a.dat", {"INCLUDE 'b.dat'"}}, {"b.dat", {"GRID,1,,2."}}});
        CrossReferenceDialog dialog;
        run(dialog, file, only({"duplicate"}));
        DModel *table = file->fileTree()->cardModel;
        QVERIFY(table->isLoaded());
        if (change == "edit") {
            file->setText(QString::fromLatin1(ChecksFixture::deck({"GRID,1", "GRID,1,,3.", "INCLUDE 'a.dat'"})));
            // The table learns of the edit with a delay. Without the wait the run could start on a
            // table that still counts as current.
            QTRY_VERIFY_WITH_TIMEOUT(table->isDirty(), 10000);
        } else if (change == "depth") {
            // One level reaches a.dat but not b.dat with the second GRID 1, so using this table as
            // it is would miss the duplicate.
            QVERIFY(ChecksFixture::loadModel(file, 1));
        } else if (change == "library") {
            QVERIFY(CardLibrary::load());
        }
        // Made after the first run, so that run's "Loading model..." cannot be taken for one of
        // the second.
        Recorder recorder(&dialog);
        run(dialog, file, only({"duplicate"}));
        QCOMPARE(recorder.statuses.contains("Loading model..."), !change.isEmpty());
        // The edit adds a third GRID 1, and three cards of one ID give two findings; the other
        // changes leave the pair as it was.
        const int expected = change == "edit" ? 2 : 1;
        QCOMPARE(recorder.findings().last(), QStringLiteral(" TOTAL duplicates = %1\n").arg(expected));
    }

    // A load that has ended before the dialog waits for it does not keep the dialog waiting.
    void finishedLoadDoesNotHang()
    {
        const QSharedPointer<DFile> file = model({"GRID,1", "GRID,1"});
        DModel *table = file->fileTree()->cardModel;
        QVERIFY(ChecksFixture::loadModel(file));
        // Makes sure that the load is over before loadModel() is asked to wait for it, which is
        // the case under test.
        QVERIFY(table->loadWatcher()->isFinished());
        // A wait for a notice that has passed would not return: the test's time-out fails it.
        QVERIFY(CrossReferenceJob::loadModel(table, 0, nullptr));
        QVERIFY(table->isCurrent(0));
    }

    void cancelDuringTheLoad()
    {
        const QSharedPointer<DFile> file = model({"GRID,1", "GRID,1"});
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        // A known value saved beforehand. The run sets 20 and is cancelled, so 7 must still be
        // there at the end.
        DSettings().setValue("crossref/buffer", 7);
        // The slot runs inside the run itself, at the moment the status is posted. Clicking there
        // cancels while the load is under way, without relying on timing.
        connect(dialog.toolReport(), &ToolReport::statusPosted, &dialog, [&dialog](const QString &text) {
            // The user's click: the button must be usable while the dialog is disabled.
            if (text == "Loading model...")
                dialog.findChild<ToolProgressDialog *>()->findChild<QPushButton *>()->click();
        });
        run(dialog, file, [](CrossReferenceDialog &d) {
            only({"duplicate"})(d);
            setBuffer(d, 20);
        });
        // After the actions line there is the notice and the closing row: no check header and no
        // findings.
        QCOMPARE(recorder.lines.mid(1), QStringList({" CANCELED by user.", QString(20, '~')}));
        QCOMPARE(recorder.statuses, QStringList({"Loading model...", "Canceled by user."}));
        QCOMPARE(DSettings().value("crossref/buffer").toInt(), 7);
        // Cancelling the load closes the dialog too, instead of returning to its options.
        QVERIFY(!dialog.isVisible());
    }

    void withoutLibraryWarns()
    {
        const QSharedPointer<DFile> file = model({"GRID,1", "GRID,1"});
        DSettings().setValue("rezave/nastranVersion", "No Such Library");
        // The failed load also sets the error text that the message box is expected to quote.
        QVERIFY(!CardLibrary::load());
        CrossReferenceDialog dialog;
        Recorder recorder(&dialog);
        dialog.setModelFile(file);
        ModalAnswerer answerer;
        bool stayedOpen = false;
        answerer.answer("CrossReferenceDialog", [&dialog, &stayedOpen](QWidget *) {
            // The click does not return until the message box that it opens is closed, so the next
            // line sees the dialog as it is after the warning.
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            stayedOpen = dialog.isVisible();
            // The dialog stays open after the warning, so it has to be dismissed for exec() to
            // return.
            dialog.reject();
        });
        // Registered second, for the box that appears while the first answer is still running.
        // Index 0 of boxes() is the dialog and index 1 this message box.
        answerer.press(QMessageBox::Ok);
        dialog.exec();
        QVERIFY_ANSWERED(answerer);
        QVERIFY(stayedOpen);
        QCOMPARE(answerer.boxes().at(1).title, QString("Cross-Reference Model"));
        QCOMPARE(answerer.boxes().at(1).text,
                 QString("A Nastran library is not loaded and therefore the model cannot be cross-referenced.\n")
                         .append(CardLibrary::errorString())
                     + "\nGo to 'Tools->Options->General' to specify a library.");
        QVERIFY(
            CardLibrary::errorString().startsWith("The card library 'No Such Library' is not in the library folder"));
        // The warning comes before any output, so not even the actions line is written.
        QVERIFY(recorder.lines.isEmpty());
        ChecksFixture::loadLibrary(library);
    }

    void optionsSummary_data()
    {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QString>("expected");
        // The secondary check shows two lists: the groups whose secondary IDs are compared, then
        // the groups of the cards they refer to.
        QTest::newRow("all") << QStringList {"missing", "orphan", "duplicate", "secondary"}
                             << "  Missing card check: YES [Node; Element; Property; Load]\n"
                                "  Orphaned card check: YES [Node]\n"
                                "  Duplicate card check: YES [Singleton; Coord; Node; Element; Material; Property]\n"
                                "  Secondary duplicate card check: YES [Load] and [Singleton; Coord; Node; Element; "
                                "Material; Property; Load]";
        QTest::newRow("secondary off") << QStringList {"missing", "orphan", "duplicate"}
                                       << "  Missing card check: YES [Node; Element; Property; Load]\n"
                                          "  Orphaned card check: YES [Node]\n"
                                          "  Duplicate card check: YES [Singleton; Coord; Node; Element; Material; "
                                          "Property]\n"
                                          "  Secondary duplicate card check: NO";
        QTest::newRow("only secondary") << QStringList {"secondary"}
                                        << "  Missing card check: NO\n  Orphaned card check: NO\n"
                                           "  Duplicate card check: NO\n"
                                           "  Secondary duplicate card check: YES [Load] and [Singleton; Coord; Node; "
                                           "Element; Material; Property; Load]";
    }

    void optionsSummary()
    {
        QFETCH(QStringList, checks);
        QFETCH(QString, expected);
        CrossReferenceDialog dialog;
        // The dialog need not be shown: the summary is made from the state of its controls, and
        // the argument is the indentation of each line.
        only(checks)(dialog);
        QCOMPARE(dialog.chosenChecks().optionsSummary("  "), expected);
    }

    // Only Close is shown; the options are saved however the dialog is left.
    void optionsOnly()
    {
        CrossReferenceDialog dialog;
        auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
        QStringList shown;
        ModalAnswerer answerer;
        // Visibility has to be read while the dialog is on screen; after it closes, isVisible() is
        // false for all its children.
        answerer.answer("CrossReferenceDialog", [&](QWidget *) {
            for (QAbstractButton *button : box->buttons()) {
                if (button->isVisible())
                    shown << button->text().remove('&');
            }
            // A hidden widget adds an empty string, so the three empty entries expected below say
            // that none of these labels is shown.
            for (const char *name : {"label", "label_2", "labelModel"})
                shown << (dialog.findChild<QWidget *>(name)->isVisible() ? name : "");
            setBuffer(dialog, 30);
            // Escape rejects the dialog, the way out on which an ordinary dialog would drop the
            // changes; the 30 must be saved all the same.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.showOptionsOnly();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(shown, QStringList({"Close", "", "", ""}));
        QCOMPARE(DSettings().value("crossref/buffer").toInt(), 30);
        // The dialog is closed, so isVisibleTo() is used: it tells whether the button would show
        // if the dialog did. The buttons must be back in place for a normal run.
        QVERIFY(box->button(QDialogButtonBox::Ok)->isVisibleTo(&dialog));
        QVERIFY(!box->button(QDialogButtonBox::Close)->isVisibleTo(&dialog));
    }

    void okNeedsModelAndCheck()
    {
        CrossReferenceDialog dialog;
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->isDefault());
        // The dialog is not executed here, so the state of Ok has to be refreshed by hand after
        // the model changes.
        dialog.updateUi();
        QVERIFY(!ok->isEnabled());
        dialog.setModelFile(model({"GRID,1"}));
        dialog.updateUi();
        QVERIFY(ok->isEnabled());
        only({})(dialog);
        // No updateUi() comes before this: toggling a check box group has to refresh Ok by itself.
        QVERIFY(!ok->isEnabled());
        only({"orphan"})(dialog);
        QVERIFY(ok->isEnabled());
    }

    // Saving and loading a list, across a library change: the saved list had CELAS and CROD in
    // "Element", which the library no longer has, and lacked CQUAD4, which it has now.
    void cardListRoundTrip_data()
    {
        QTest::addColumn<QStringList>("unchecked"); // of CBAR, CBEAM, CELAS, CROD before saving
        QTest::addColumn<int>("flagBit"); // the Element bit (3) stored
        QTest::addColumn<QStringList>("stored"); // the Element list stored
        QTest::addColumn<QStringList>("loaded"); // CBAR, CBEAM, CQUAD4 after loading
        // When more than half of a group is checked, the flag is 1 and the list names the
        // exceptions, here CROD. CQUAD4, unknown to the saved list, then follows the flag and is
        // checked.
        QTest::newRow("3 of 4 checked") << QStringList {"CROD"} << 1 << QStringList {"CROD"}
                                        << QStringList {"CBAR:2", "CBEAM:2", "CQUAD4:2"};
        // Exactly half is no majority: the flag is 0 and the list names the checked cards. CQUAD4
        // is not among them and stays unchecked.
        QTest::newRow("2 of 4 checked") << QStringList {"CBEAM", "CROD"} << 0 << QStringList {"CBAR", "CELAS"}
                                        << QStringList {"CBAR:2", "CBEAM:0", "CQUAD4:0"};
        QTest::newRow("all") << QStringList() << 1 << QStringList() << QStringList {"CBAR:2", "CBEAM:2", "CQUAD4:2"};
        // Differs from the row before in the flag alone: an empty list means all checked with 1
        // and none checked with 0.
        QTest::newRow("none") << QStringList {"CBAR", "CBEAM", "CELAS", "CROD"} << 0 << QStringList()
                              << QStringList {"CBAR:0", "CBEAM:0", "CQUAD4:0"};
    }

    void cardListRoundTrip()
    {
        QFETCH(QStringList, unchecked);
        QFETCH(int, flagBit);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, loaded);
        const auto cardStates = [](QTreeWidget &tree, int group) {
            QStringList result;
            for (int i = 0; i < tree.topLevelItem(group)->childCount(); ++i) {
                const QTreeWidgetItem *card = tree.topLevelItem(group)->child(i);
                result << card->text(0) + ":" + QString::number(card->checkState(0));
            }
            return result;
        };
        // Plays the list of an earlier library: CQUAD4 is taken out and CELAS and CROD are put in
        // before the list is saved.
        CheckableTreeWidget old;
        CrossReferenceDialog::fillCardList(&old, CrossReferenceDialog::PrimaryId);
        QTreeWidgetItem *element = old.topLevelItem(3);
        QCOMPARE(element->text(0), QString("Element"));
        // takeChild() detaches the item and hands it to the caller, who has to delete it. Index 2
        // is CQUAD4, after CBAR and CBEAM.
        delete element->takeChild(2); // CQUAD4
        for (const char *name : {"CELAS", "CROD"}) {
            auto *card = new QTreeWidgetItem(element, {name});
            card->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            card->setCheckState(0, Qt::Checked);
        }
        for (const QString &name : unchecked)
            old.findItems(name, Qt::MatchExactly | Qt::MatchRecursive).at(0)->setCheckState(0, Qt::Unchecked);
        // With its one card unchecked the Node group stores flag 0, which the mask below and the
        // later "GRID:0" confirm.
        old.topLevelItem(2)->child(0)->setCheckState(0, Qt::Unchecked); // GRID: "Node" saved unchecked
        CrossReferenceDialog::saveCardList(&old, "crossref/test");
        const int flag = DSettings().value("crossref/testFlag").toInt();
        // Bit 3 belongs to the Element group, which has index 3; the shift brings it down to 0 or
        // 1.
        QCOMPARE((flag >> 3) & 1, flagBit);
        // Clears the Element bit, which differs between rows. 0x33 has bits 0, 1, 4 and 5 set, and
        // bit 2 is clear because GRID was unchecked.
        QCOMPARE(flag & ~8, 0x33); // Singleton, Coord, Material, Property
        QCOMPARE(DSettings().value("crossref/testLists").toMap().value("Element").toStringList(), stored);

        // A list of the library as it is now, without CELAS and CROD: the names stored for them
        // match no item and must do no harm to the others.
        CheckableTreeWidget list;
        CrossReferenceDialog::fillCardList(&list, CrossReferenceDialog::PrimaryId);
        CrossReferenceDialog::loadCardList(&list, "crossref/test", 255);
        // The 255 passed as default would check all cards, so the unchecked ones show that the
        // saved values were used.
        QCOMPARE(cardStates(list, 3), loaded);
        QCOMPARE(cardStates(list, 2), QStringList {"GRID:0"});
        QCOMPARE(cardStates(list, 5), QStringList({"PBAR:2", "PSHELL:2"}));
    }

    void cardListDefaults_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("summary");
        QTest::newRow("255") << 255 << "Node; Element; Property; Load";
        // The value 4 is bit 2, the place of Node among all groups. Node is the first row of this
        // list, which starts without Singleton and Coord, so the bits do not follow the rows.
        QTest::newRow("4") << 4 << "Node";
    }

    void cardListDefaults()
    {
        QFETCH(int, flag);
        QFETCH(QString, summary);
        CheckableTreeWidget list;
        CrossReferenceDialog::fillCardList(&list, CrossReferenceDialog::References);
        // Nothing is saved under this name, so the flag passed in decides the state of the groups.
        CrossReferenceDialog::loadCardList(&list, "crossref/none", flag);
        QCOMPARE(CrossReferenceDialog::selectionSummary(&list), summary);
        list.findItems("CBAR", Qt::MatchExactly | Qt::MatchRecursive).at(0)->setCheckState(0, Qt::Unchecked);
        // The star marks a group that is checked in part. With flag 4 the Element group was
        // unchecked already, so taking CBAR out changes nothing.
        QCOMPARE(CrossReferenceDialog::selectionSummary(&list), flag == 4 ? "Node" : "Node; Element*; Property; Load");
    }

    // A list without library is empty; groups keep index order and cards sort by name.
    void fillCardList()
    {
        CheckableTreeWidget list;
        // The two kinds are combined as flags; the secondary one brings in the Load group, which
        // is absent when PrimaryId is given alone.
        CrossReferenceDialog::fillCardList(&list, CrossReferenceDialog::PrimaryId | CrossReferenceDialog::SecondaryId);
        QStringList groups;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            groups << list.topLevelItem(i)->text(0);
        QCOMPARE(groups, QStringList({"Singleton", "Coord", "Node", "Element", "Material", "Property", "Load"}));
        QStringList elements;
        for (int i = 0; i < list.topLevelItem(3)->childCount(); ++i)
            elements << list.topLevelItem(3)->child(i)->text(0);
        QCOMPARE(elements, QStringList({"CBAR", "CBEAM", "CQUAD4"}));
        QVERIFY(!list.checkedCardDefinitions().isEmpty());

        // The list still holds the groups from above, so the next fill has to remove them and not
        // merely add nothing.
        DSettings().setValue("rezave/nastranVersion", "No Such Library");
        QVERIFY(!CardLibrary::load());
        CrossReferenceDialog::fillCardList(&list, CrossReferenceDialog::PrimaryId);
        QCOMPARE(list.topLevelItemCount(), 0);
        QCOMPARE(CrossReferenceDialog::selectionSummary(&list), QString());
        // The definitions gathered before must be dropped with the items, since they belong to a
        // library that is no longer loaded.
        QVERIFY(list.checkedCardDefinitions().isEmpty());
        ChecksFixture::loadLibrary(library);
    }
};

QTEST_MAIN(TestCrossReference)
#include "tst_crossreference.moc"
