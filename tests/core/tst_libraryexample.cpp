/*
 * Opens an example model through the file factory and checks that its INCLUDE tree resolves and
 * that its cards parse without error or warning. The settings come first, then the library is
 * rescanned and loaded, and then the main deck is opened and kept for the tests that follow.
 */
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/card/dfilecard.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"

#include <QtTest>

namespace {

QString examplePath(const QString &name)
{
    // The result is compared as a string with the paths of the opened files, so it has to be
    // absolute.
    return QFileInfo(QString(CORVALE_SOURCE_DIR) + "/examples/" + name).absoluteFilePath();
}

} // namespace

// The example model in examples/ loads cleanly against the shipped library.
class TestLibraryExample : public QObject
{
    Q_OBJECT

private:
    QSharedPointer<DFile> model;

private slots:
    void initTestCase()
    {
        {
            // The block destroys the settings object before the library is rescanned, so the
            // values are in place by then.
            DSettings settings;
            settings.setValue("rezave/libraryPath", "./libraries");
            settings.setValue("rezave/nastranVersion", "NX Nastran 10");
            settings.setValue("rezave/fileFilterModel", QStringList {"*.nas", "*.dat", "*.bdf"});
        }
        CardLibrary::rescanFolder();
        QVERIFY(CardLibrary::load());
        model = DFileFactory::getFile(examplePath("plate.dat"));
        // Qt Test skips the test methods when a check fails here, so they can use the model
        // without testing it for null.
        QVERIFY(model);
    }

    void cleanupTestCase() { model.reset(); }

    // The INCLUDE tree of the main deck resolves each of its three statements to an existing file.
    void includeTree()
    {
        DFileTree *tree = model->fileTree();
        QVERIFY(tree);
        QStringList paths;
        for (const QSharedPointer<DFile> &file : tree->allFiles(0)) {
            paths << file->path();
            const DFileTreeItem *item = tree->itemOf(file.data());
            // Each file needs an item in the tree, but the item's own fileExists() counts just for
            // files other than the root and the model.
            QVERIFY2(item && (item == tree->rootItem || file == model || item->fileExists()), qPrintable(file->path()));
            QVERIFY2(QFileInfo::exists(file->path()), qPrintable(file->path()));
        }
        // The order counts too: the main deck comes first, then the included files; a file listed
        // twice would also fail.
        QCOMPARE(paths,
                 (QStringList {examplePath("plate.dat"), examplePath("plate_mesh.bdf"), examplePath("plate_props.bdf"),
                               examplePath("plate_loads.bdf")}));
    }

    void modelFile_data()
    {
        // The card count is a lower bound, so the example can grow without a change here. The
        // format is what fieldFormat() must return for each card, with 0 for small field.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimumCards");
        QTest::addColumn<int>("format");
        QTest::newRow("main deck") << "plate.dat" << 3 << 0;
        QTest::newRow("mesh, small field") << "plate_mesh.bdf" << 30 << 0;
        QTest::newRow("properties, large field") << "plate_props.bdf" << 3 << int(DCard::LargeField);
        QTest::newRow("loads, free field") << "plate_loads.bdf" << 5 << int(DCard::FreeField);
    }

    // Every card of every file of the model is known and valid, in the file's field format.
    void modelFile()
    {
        QFETCH(QString, name);
        QFETCH(int, minimumCards);
        QFETCH(int, format);
        const QSharedPointer<DFile> file = DFileFactory::getFile(examplePath(name));
        QCOMPARE(int(file->type), int(DFile::NastranModel));
        const QString text = file->text(false);
        const QSharedPointer<QVector<DFileCard>> cards = file->cards();
        QVERIFY(cards);
        QVERIFY(cards->size() >= minimumCards);
        for (const DFileCard &record : *cards) {
            // Position and length count characters in the file's text; the piece cut out here
            // serves the failure message.
            const QString cardText = text.mid(record.position, record.length);
            QVERIFY2(!record.hasError && !record.hasWarning, qPrintable(cardText));
            QCOMPARE(record.card.fieldFormat(), format);
        }
    }
};

QTEST_GUILESS_MAIN(TestLibraryExample)
#include "tst_libraryexample.moc"
