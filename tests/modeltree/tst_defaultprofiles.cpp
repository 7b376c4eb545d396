/*
 * Checks the outlines that the default contents profiles give for the example run and for small
 * texts written to a scratch folder. Each test makes a ContentsViewer over one shared profile
 * table, tells it that its dock is visible, opens a file and hands both to outline(). That helper
 * activates the file, checks which profile the dock chose, waits for the search and returns the
 * entries as strings. If a step on the way goes wrong, it returns a list with a single message
 * instead, so the cause appears in the comparison with the expected entries.
 */
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "modeltree/contentsviewer.h"
#include "modeltree/dcontents.h"
#include "tests/modeltree/contentsfixture.h"
#include "ui_ContentsViewer.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

// The shipped profiles outline the example run: the deck, its output and its execution summary.
class TestDefaultProfiles : public QObject
{
    Q_OBJECT

    ScratchFolder folder;
    // Built once with the test object and handed to each viewer as a raw pointer. The viewers are
    // locals of the test functions, so the table outlives them.
    std::unique_ptr<QStandardItemModel> profiles {ContentsFixture::profileTable(ContentsFixture::defaultProfileRows())};

    // The outline of a file made with a profile row through the dock's own choice.
    QStringList outline(ContentsViewer &viewer, const QSharedPointer<DFile> &file, const QString &profile)
    {
        // The combo box is read straight after this call with no turn of the event loop between,
        // so the choice of the profile has to be made within the call.
        viewer.activeFileChanged(file);
        if (viewer.ui->comboProfiles->currentText() != profile)
            return {"chosen: " + viewer.ui->comboProfiles->currentText()};
        // The entries are read only after the search has ended; before that, the list could still
        // be short of some.
        if (!ContentsFixture::waitForSearch(file->contents()))
            return {"search did not end"};
        return ContentsFixture::outline(file->contents());
    }

private slots:
    void examples_data()
    {
        // examples() fetches these columns by name and type, so a column renamed or retyped here
        // has to change there as well.
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("plate.dat") << "plate.dat"
                                   << "BDF default"
                                   << QStringList {"SOL 101",
                                                   "CEND",
                                                   "SUBCASE 1",
                                                   "SUBCASE 2",
                                                   "BEGIN BULK",
                                                   "INCLUDE plate_mesh.bdf",
                                                   "INCLUDE plate_props.bdf",
                                                   "INCLUDE plate_loads.bdf",
                                                   "ENDDATA"};
        // A subcase heading is an entry each time it occurs, not once for its group. Subcase 1
        // gives six pairs of heading and table, with CBAR FORCES twice, and subcase 2 gives five;
        // with the end of the job that makes 23 entries.
        QTest::newRow("plate.f06") << "plate.f06"
                                   << "F06 default"
                                   << QStringList {"SUBCASE 1", "DISPLACEMENTS", "SUBCASE 1", "QUAD4 STRESSES",
                                                   "SUBCASE 1", "CBAR STRESSES", "SUBCASE 1", "SPC FORCES",
                                                   "SUBCASE 1", "CBAR FORCES",   "SUBCASE 1", "CBAR FORCES",
                                                   "SUBCASE 2", "DISPLACEMENTS", "SUBCASE 2", "QUAD4 STRESSES",
                                                   "SUBCASE 2", "CBAR STRESSES", "SUBCASE 2", "SPC FORCES",
                                                   "SUBCASE 2", "CBAR FORCES",   "END OF JOB"};
        // A module is listed by its name with the second name in parentheses, and the messages
        // stand between the modules in the order of the file.
        QTest::newRow("plate.f04") << "plate.f04"
                                   << "F04 default" << QStringList {"IFP1 (XSTRTUP)",
                                                                    "IFP (IFPL)",
                                                                    "USER WARNING MESSAGE 4124",
                                                                    "SEMG (SESTATIC)",
                                                                    "EMG (SEMG)",
                                                                    "SEKR (SESTATIC)",
                                                                    "SEKRRS (SESTATIC)",
                                                                    "USER INFORMATION MESSAGE 4157",
                                                                    "SEDRCVR (SESTATIC)",
                                                                    "OFP (SESTATIC)",
                                                                    "END OF JOB"};
    }

    // Opened as they are, through the dock's automatic choice.
    void examples()
    {
        QFETCH(QString, example);
        QFETCH(QString, profile);
        QFETCH(QStringList, entries);
        ContentsViewer viewer(profiles.get());
        viewer.dockVisibilityChanged(true);
        // The document is asked for before the dock gets the file, so a file that gives no text
        // fails here and not as a puzzling difference between outlines.
        QSharedPointer<DFile> file = DFileFactory::getFile(ContentsFixture::example(example), false);
        QVERIFY(file->document());
        QCOMPARE(outline(viewer, file, profile), entries);
    }

    // A subcase line that carries its label or a comment after the number is a subcase all the same.
    void labelledSubcase()
    {
        // The entry ends with the number: "SUBCASE 4 $ ADDED FO" gives "SUBCASE 4" and "SUBCASE 12
        // LEFT WING" gives "SUBCASE 12". In "SUBCASE 5X" a letter touches the number, and the line
        // gives no entry.
        const QByteArray text = "1    LABELLED                                              PAGE     1\n"
                                "0                                                  SUBCASE 4 $ ADDED FO\n"
                                "0                                                  SUBCASE 12  LEFT WING\n"
                                "0                                                  SUBCASE 5X\n";
        ContentsViewer viewer(profiles.get());
        viewer.dockVisibilityChanged(true);
        auto file = ContentsFixture::file(folder, "labelled.f06", text);
        QCOMPARE(outline(viewer, file, "F06 default"), QStringList({"SUBCASE 4", "SUBCASE 12"}));
    }

    void messagesInTheirColours()
    {
        // A message may follow a blank or the 0 in the first column. Its entry stops after the
        // number, so neither "(IFS3P)" nor the text lines below it are in the outline, and the
        // message behind a $ is left out.
        const QByteArray text = "1    MESSAGES TEST                                         PAGE     1\n"
                                " *** USER WARNING MESSAGE 4124 (IFS3P)\n"
                                "     THE SPCADD OR MPCADD UNION CONSISTS OF A SINGLE SET.\n"
                                "0*** USER FATAL MESSAGE 2025 (IFP1D)\n"
                                "     UNDEFINED CARD.\n"
                                " *** SYSTEM INFORMATION MESSAGE 6 (GP1)\n"
                                "   $ *** USER FATAL MESSAGE 9 IN A COMMENT\n";
        ContentsViewer viewer(profiles.get());
        viewer.dockVisibilityChanged(true);
        auto file = ContentsFixture::file(folder, "messages.f06", text);
        QCOMPARE(outline(viewer, file, "F06 default"),
                 QStringList({"USER WARNING MESSAGE 4124", "USER FATAL MESSAGE 2025", "SYSTEM INFORMATION MESSAGE 6"}));
        // The rows below are addressed by number, which holds because the comparison above has
        // fixed their order: 0 is the warning, 1 the fatal message, 2 the information. A failed
        // comparison leaves the function before this point.
        DContents *contents = file->contents();
        QCOMPARE(contents->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 140, 0));
        QCOMPARE(contents->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(contents->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    }

    // Lower-case decks are outlined too; commented-out lines are not.
    void bulkDataInAnyCase()
    {
        // The keyword is shown in upper case and what follows it as written: "sol sestatic"
        // becomes "SOL sestatic". Leading blanks and the quotes round the INCLUDE name are
        // dropped, and GRID gives no entry.
        const QByteArray text = "sol sestatic\ncend\n$SUBCASE 9\n  subcase 3\nbegin bulk\n"
                                "$INCLUDE 'off.bdf'\ninclude 'on.bdf'\nGRID,1\nenddata\n";
        ContentsViewer viewer(profiles.get());
        viewer.dockVisibilityChanged(true);
        auto file = ContentsFixture::file(folder, "lower.nas", text);
        QCOMPARE(outline(viewer, file, "BDF default"),
                 QStringList({"SOL sestatic", "CEND", "SUBCASE 3", "BEGIN BULK", "INCLUDE on.bdf", "ENDDATA"}));
    }
};

// The viewer's combo box is a widget, so the tests need the application object that this macro
// makes. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(TestDefaultProfiles)
#include "tst_defaultprofiles.moc"
