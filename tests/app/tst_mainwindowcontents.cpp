/*
 * Tests the dock that outlines an output file, seen through a real main window that a test shows
 * and cleanup closes. The tests reach the viewer through the window, trigger its action or click
 * its tree, and read the result from the options dialog or the active editor. The outline belongs
 * to the open file, and the viewer's tree takes it as its model.
 */
#include "app/optionsdialog.h"
#include "core/file/dfile.h"
#include "mainwindowfixture.h"
#include "modeltree/contentsviewer.h"
#include "modeltree/dcontents.h"
#include "ui_ContentsViewer.h"

#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QTreeView>
#include <QtTest>

// The "Contents Viewer" dock in the main window: its place, its way to the options and an outline of
// the example output that leads back to its lines.
class TestMainWindowContents : public QObject
{
    Q_OBJECT

    MainWindowFixture fixture;

private slots:
    void init() { MainWindowFixture::resetSettings(); }
    void cleanup() { fixture.close(); }

    void dockTabbedOnTheCardHelper()
    {
        MainWindow &window = fixture.show();
        auto *dock = window.findChild<QDockWidget *>("dockContentsViewer");
        QVERIFY(dock);
        QCOMPARE(dock->windowTitle(), QString("Contents Viewer"));
        QCOMPARE(dock->widget(), window.contentsViewer);
        QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
        // The comparison is with the whole list, so a further dock tabbed at the same place fails
        // it too.
        QCOMPARE(window.tabifiedDockWidgets(dock),
                 QList<QDockWidget *> {window.findChild<QDockWidget *>("dockCardHelper")});
        QTRY_VERIFY(window.contentsViewer->dockVisible);
    }

    void manageProfilesOpensTheContentsPage()
    {
        MainWindow &window = fixture.show();
        window.contentsViewer->ui->actionManageProfiles->trigger();
        QTRY_VERIFY(window.options->isVisible());
        QCOMPARE(window.options->findChild<QListWidget *>("listWidget")->currentRow(),
                 OptionsDialog::rowForPage(OptionsDialog::PageContents));
        window.options->close();
    }

    // A new user opens the example output: its outline is there, and a click goes to the line.
    void exampleOutputOutlined()
    {
        MainWindow &window = fixture.show();
        QFile example(CORVALE_SOURCE_DIR "/examples/plate.f06");
        QVERIFY(example.open(QIODevice::ReadOnly));
        MdiSubWindow *sub = fixture.open("plate.f06", example.readAll());
        QVERIFY(sub);
        ContentsViewer *viewer = window.contentsViewer;
        QCOMPARE(viewer->ui->comboProfiles->currentText(), QString("F06 default"));
        DContents *contents = sub->file()->contents();
        QCOMPARE(viewer->ui->treeView->model(), contents);
        // The outline is filled in the background, so its rows may only be counted once the
        // watcher has finished.
        QTRY_VERIFY(contents->watcher->isFinished());
        QCOMPARE(contents->rowCount(), 23);
        QCOMPARE(contents->index(3, 0).data().toString(), QString("QUAD4 STRESSES"));

        QTreeView *tree = viewer->ui->treeView;
        const QModelIndex entry = contents->index(3, 0);
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(entry).center());
        const QTextCursor cursor = fixture.editor()->textCursor();
        // The report spaces its heading letters out, so 13 characters reach the seventh letter,
        // while the outline shows the title as QUAD4 STRESSES.
        QCOMPARE(cursor.block().text().trimmed().left(13), QString("S T R E S S E"));
        QVERIFY(!cursor.hasSelection());
        QCOMPARE(cursor.positionInBlock(), 0);
    }
};

QTEST_MAIN(TestMainWindowContents)
#include "tst_mainwindowcontents.moc"
