/*
 * Checks a list of files at two levels: FileListModel directly, for texts, colours and icons, and
 * the FileList widget through its list view and actions. file() creates small files in one
 * temporary folder shared by all tests and gets their DFile objects from DFileFactory. A FileList
 * receives its files through updateModel() and follows the document area through selectFile(),
 * which must stay silent. A selection made in the view reports back through fileActivated, so most
 * widget tests count signals with QSignalSpy.
 */
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "editor/filelist.h"
#include "editor/filelistmodel.h"

#include <QAction>
#include <QBrush>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using Files = QList<QSharedPointer<DFile>>;

class TestFileList : public QObject
{
    Q_OBJECT

    enum State { Plain = 0, Modified = 1, Saved = 2, External = 4 };

    // Lives as long as the test object, so files made by one test are still there for the next.
    // Its destructor removes the folder.
    QTemporaryDir dir;

    // A file of the fixture folder, made on first use.
    QSharedPointer<DFile> file(const QString &name)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            // Names such as "x/m/wing.bdf" contain folders, and QFile does not create missing
            // folders when it opens a file for writing.
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write("GRID    1\n");
        }
        return DFileFactory::getFile(path);
    }

    Files files(const QStringList &names)
    {
        // Keeps the order of the names, so tests can use area.at(n) for the n-th name they passed.
        Files list;
        for (const QString &name : names)
            list << file(name);
        return list;
    }

    static QListView *view(FileList &list) { return list.findChild<QListView *>("listView"); }
    static QAction *action(FileList &list, const char *name) { return list.findChild<QAction *>(name); }

    static QStringList rows(FileList &list)
    {
        QStringList texts;
        // Reads the model attached to the view, so the texts come in the order the user sees,
        // including any sorting.
        QAbstractItemModel *shown = view(list)->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            texts << shown->index(row, 0).data().toString();
        return texts;
    }

    static QString selectedText(FileList &list)
    {
        const QModelIndexList selected = view(list)->selectionModel()->selectedIndexes();
        // An empty result stands for no selection as well as for several selected rows, so
        // comparing with a name also proves that exactly one row is selected.
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }

    // The index comes from the view's own model, because a view and its selection model work only
    // with indexes of that model.
    static QModelIndex row(FileList &list, int number) { return view(list)->model()->index(number, 0); }

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariant values, so the pointer type has to be
        // known to the meta-type system before a spy records it.
        qRegisterMetaType<QSharedPointer<DFile>>();
        QVERIFY(dir.isValid());
        DSettings settings;
        settings.clear();
        // The stored patterns cover the .dat, .bdf and .f06 names used in the tests, while the
        // .txt names match none of them.
        settings.setValue("rezave/fileFilterModel", QStringList {"*.dat", "*.bdf"});
        settings.setValue("rezave/fileFilterResult", QStringList {"*.f06*"});
    }

    void roles_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected"); // texts: "{name}" and "{path}" stand for the file's

        // An invalid QVariant means that the model has nothing to say for the role and the view
        // uses its default.
        const QVariant none;
        const QVariant red = QBrush(Qt::red);
        const QVariant green = QBrush(Qt::darkGreen);
        const QVariant hatched = QBrush(QColor(Qt::blue).lighter(180), Qt::DiagCrossPattern);
        // The states are bits that can be combined. Modified hides Saved, so 1 | 2 gives only the
        // red "[Modified] ". External adds its own prefix in front and the hatched background, and
        // leaves the text colour to the other bits.
        const struct
        {
            const char *name;
            int state;
            QString prefix;
            QVariant foreground;
            QVariant background;
        } states[] = {
            {"plain", Plain, "", none, none},
            {"modified", Modified, "[Modified] ", red, none},
            {"saved", Saved, "[Saved] ", green, none},
            {"modified after save", Modified | Saved, "[Modified] ", red, none},
            {"externally changed", External, "[Externally changed] ", none, hatched},
            {"modified and externally changed", Modified | External, "[Externally changed] [Modified] ", red, hatched},
        };
        // Six states with six checks each give 36 rows; the "other role" row brings the total to
        // 37.
        for (const auto &s : states) {
            const QByteArray name(s.name);
            QTest::newRow((name + ": display").constData())
                << s.state << false << int(Qt::DisplayRole) << QVariant("{name}");
            QTest::newRow((name + ": display, full path").constData())
                << s.state << true << int(Qt::DisplayRole) << QVariant("{path}");
            // The tool tip shows what the row does not: the path while names are displayed, and
            // the name while full paths are. The state prefix belongs to the tool tip alone and
            // must not appear in the display text.
            QTest::newRow((name + ": tool tip").constData())
                << s.state << false << int(Qt::ToolTipRole) << QVariant(s.prefix + "{path}");
            QTest::newRow((name + ": tool tip, full path").constData())
                << s.state << true << int(Qt::ToolTipRole) << QVariant(s.prefix + "{name}");
            QTest::newRow((name + ": foreground").constData())
                << s.state << false << int(Qt::ForegroundRole) << s.foreground;
            QTest::newRow((name + ": background").constData())
                << s.state << true << int(Qt::BackgroundRole) << s.background;
        }
        // Uses a file with two state bits set, so an empty answer is due to the role and not to a
        // plain state.
        QTest::newRow("other role") << int(Modified | External) << false << int(Qt::FontRole) << none;
    }

    void roles()
    {
        QFETCH(int, state);
        QFETCH(bool, fullPath);
        QFETCH(int, role);
        QFETCH(QVariant, expected);

        const QString name = QStringLiteral("state.txt");
        // The flags below are only switched on, not reset. A row therefore relies on getFile()
        // returning a file without the flags of the row before.
        QSharedPointer<DFile> f = file(name);
        if (state & Saved)
            f->setDocumentSaved(true);
        if (state & Modified) {
            // The modified flag belongs to the document, not to the file, so a document must exist
            // before it can be set.
            QVERIFY(f->document());
            f->document()->setModified(true);
        }
        if (state & External)
            f->setExternallyChanged(true);

        FileListModel model;
        model.setFiles({f});
        model.setFullPath(fullPath);
        // Only texts contain placeholders. Brushes and invalid values are compared as they are.
        if (expected.type() == QVariant::String) {
            QString text = expected.toString();
            // The path is expected with native separators, while dir.filePath() uses forward
            // slashes.
            text.replace("{name}", name).replace("{path}", QDir::toNativeSeparators(dir.filePath(name)));
            expected = text;
        }
        QCOMPARE(model.data(model.index(0, 0), role), expected);
    }

    void clashingNamesShowTheirFolders_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("different names") << QStringList {"a/one.bdf", "b/two.bdf"}
                                         << QStringList {"one.bdf", "two.bdf"};
        // Only the two clashing names get a folder. The name tail.bdf is unique and stays short,
        // although it lies in the same folder as one of them.
        QTest::newRow("two folders") << QStringList {"a/wing.bdf", "b/wing.bdf", "b/tail.bdf"}
                                     << QStringList {"wing.bdf \u2014 a", "wing.bdf \u2014 b", "tail.bdf"};
        // The last folder is m for both files, so one more level is needed to tell them apart.
        QTest::newRow("same last folder") << QStringList {"x/m/wing.bdf", "y/m/wing.bdf"}
                                          << QStringList {"wing.bdf \u2014 x/m", "wing.bdf \u2014 y/m"};
        // "{dir}" stands for the fixture folder's name.
        QTest::newRow("one folder inside the other") << QStringList {"m/wing.bdf", "x/m/wing.bdf"}
                                                     << QStringList {"wing.bdf \u2014 {dir}/m", "wing.bdf \u2014 x/m"};
    }

    // Files of the same name from different folders are told apart by as much of their folders as
    // it takes; the full-path display is unchanged.
    void clashingNamesShowTheirFolders()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, shown);
        FileListModel model;
        model.setFiles(files(paths));
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, 0).data().toString();
        // For m/wing.bdf and x/m/wing.bdf one level gives m twice, so both go one level further
        // up. For the first file that level is the temporary folder itself, whose name is known
        // only at run time and is put in here.
        QCOMPARE(texts, shown.replaceInStrings("{dir}", QFileInfo(dir.path()).fileName()));
        model.setFullPath(true);
        // The full path already tells the files apart, so it must not carry the added folder text.
        QCOMPARE(model.index(0, 0).data().toString(), QDir::toNativeSeparators(dir.filePath(paths.first())));
    }

    void decoration_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        // The name notes.txt fits no stored pattern, model.dat fits "*.dat" and run.f06 fits
        // "*.f06*", so the rows cover the unmatched case and both pattern lists.
        QTest::newRow("type 0") << "notes.txt"
                                << ":/icons/fileunknown_16.png";
        QTest::newRow("type 3") << "model.dat"
                                << ":/icons/filemodel_16.png";
        QTest::newRow("type 5") << "run.f06"
                                << ":/icons/fileresult_16.png";
    }

    void decoration()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        FileListModel model;
        model.setFiles({file(name)});
        const QIcon shown = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
        // Without this check a misspelt resource path could pass, because two missing icons both
        // give empty images.
        QVERIFY(QFile::exists(icon));
        // QIcon has no comparison operator, so both icons are rendered at the same size and
        // compared as images.
        QCOMPARE(shown.pixmap(16).toImage(), QIcon(icon).pixmap(16).toImage());
    }

    void newFileShowsStoredPathAndEmptyListHasNoRows()
    {
        FileListModel model;
        QCOMPARE(model.rowCount(), 0);
        // An empty model has no row 0, so data() must cope with the request and return an invalid
        // value.
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        // This file is not written to disk. Its relative path must be shown as stored, not
        // completed to an absolute one.
        QSharedPointer<DFile> fresh = DFileFactory::getFile("sub/new1.dat", true);
        model.setFiles({fresh});
        model.setFullPath(true);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QDir::toNativeSeparators("sub/new1.dat"));
        QCOMPARE(model.indexOf(fresh), model.index(0, 0));
        // Lookups that find nothing must return an invalid index or a null pointer, which callers
        // can test for.
        QVERIFY(!model.indexOf(file("a.txt")).isValid());
        QVERIFY(model.fileAt(QModelIndex()).isNull());
    }

    void sortSequenceKeepsSelection_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("firstOrder");
        QTest::addColumn<QStringList>("secondOrder");
        // Case-sensitive: capitals sort first.
        const QStringList ascending {"C.txt", "a.txt", "b.txt"};
        const QStringList descending {"b.txt", "a.txt", "C.txt"};
        // Both actions are tried as the first one, so switching over is checked in either
        // direction.
        QTest::newRow("ascending, then descending") << "actionSortAscending"
                                                    << "actionSortDescending" << ascending << descending;
        QTest::newRow("descending, then ascending") << "actionSortDescending"
                                                    << "actionSortAscending" << descending << ascending;
    }

    void sortSequenceKeepsSelection()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, firstOrder);
        QFETCH(QStringList, secondOrder);
        FileList list;
        // This order differs from both sorted orders, so the tests can tell when the original
        // order is back.
        const Files area = files({"b.txt", "C.txt", "a.txt"});
        list.updateModel(area);
        // The file a.txt starts in row 2, moves to row 1 in either sorted order and ends in row 2
        // again. Keeping the selected row number instead of the file would select another name
        // after the first sort.
        list.selectFile(area.at(2));
        QAction *firstAction = action(list, qPrintable(first));
        QAction *secondAction = action(list, qPrintable(second));

        firstAction->trigger();
        QCOMPARE(rows(list), firstOrder);
        QCOMPARE(selectedText(list), QString("a.txt"));

        secondAction->trigger(); // unchecks the other one
        QVERIFY(!firstAction->isChecked());
        QVERIFY(secondAction->isChecked());
        QCOMPARE(rows(list), secondOrder);
        QCOMPARE(selectedText(list), QString("a.txt"));

        secondAction->trigger(); // the document area's order again
        // Triggering the checked action again unchecks it, so both may be off together. That third
        // state means unsorted.
        QVERIFY(!firstAction->isChecked());
        QVERIFY(!secondAction->isChecked());
        QCOMPARE(rows(list), (QStringList {"b.txt", "C.txt", "a.txt"}));
        QCOMPARE(selectedText(list), QString("a.txt"));
    }

    void fullPathChangesOnlyOnNewValue()
    {
        FileList list;
        list.updateModel(files({"a.txt"}));
        QSignalSpy changed(&list, &FileList::showFullPathChanged);
        // Names are displayed at first, so false is no change and must not emit the signal.
        list.setShowFullPath(false);
        QCOMPARE(changed.count(), 0);

        action(list, "actionToggleFullPath")->trigger();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QVERIFY(list.showFullPath());
        QCOMPARE(rows(list), QStringList {QDir::toNativeSeparators(dir.filePath("a.txt"))});

        // The action has already switched full paths on. Setting the same value again must leave
        // the count at 1.
        list.setShowFullPath(true);
        QCOMPARE(changed.count(), 1);
    }

    void keysActivateEachFileAndKeepFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Created without a parent; adding it to the layout makes window its owner, so it is
        // deleted with the window.
        auto *list = new FileList;
        auto *editor = new QLineEdit; // where the document area puts the focus
        layout->addWidget(list);
        layout->addWidget(editor);
        const Files area = files({"a.txt", "b.txt", "c.txt"});
        list->updateModel(area);
        QSignalSpy activated(list, &FileList::fileActivated);
        // Plays the part of the document area: an activated file moves the focus to the editor.
        // This is what the list has to undo after a key press.
        connect(list, &FileList::fileActivated, editor, [editor] { editor->setFocus(); });
        window.show();
        QApplication::setActiveWindow(&window);
        // Widgets receive the keyboard focus only in an active window, so the focus checks below
        // need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        list->selectFile(area.at(0));
        // Puts the current item on row 0, so the first Down key leads to row 1.
        view(*list)->setCurrentIndex(row(*list, 0));
        view(*list)->setFocus();
        for (int next = 1; next <= 2; ++next) {
            QTest::keyClick(view(*list), Qt::Key_Down);
            // The count must equal the row number, so one key press gives exactly one activation
            // and the setup above gave none.
            QCOMPARE(activated.count(), next);
            QCOMPARE(activated.last().at(0).value<QSharedPointer<DFile>>(), area.at(next));
            // The check is repeated for a while, as the focus may come back only after pending
            // events have been handled.
            QTRY_VERIFY(view(*list)->hasFocus());
        }

        // A click activates the file and leaves the focus where the area put it.
        QTest::mouseClick(view(*list)->viewport(), Qt::LeftButton, {}, view(*list)->visualRect(row(*list, 0)).center());
        QCOMPARE(activated.count(), 3);
        QCOMPARE(activated.last().at(0).value<QSharedPointer<DFile>>(), area.at(0));
        // Gives a delayed focus change time to happen. Without the wait, a list that wrongly took
        // the focus back a moment later would still pass.
        QTest::qWait(20);
        QVERIFY(editor->hasFocus());
    }

    void selectFileFollowsAreaSilently()
    {
        FileList list;
        const Files area = files({"a.txt", "b.txt"});
        list.updateModel(area);
        QSignalSpy activated(&list, &FileList::fileActivated);
        list.selectFile(area.at(1));
        QCOMPARE(selectedText(list), QString("b.txt"));
        // A file that is not in the list clears the selection, so the row of the previous file
        // does not stay marked.
        list.selectFile(file("elsewhere.txt"));
        QVERIFY(view(list)->selectionModel()->selectedIndexes().isEmpty());
        // Covers both selectFile() calls, the one that selects a row and the one that clears the
        // selection.
        QCOMPARE(activated.count(), 0);

        // A selection by the user still activates.
        view(list)->selectionModel()->select(row(list, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(activated.count(), 1);
    }

    void contextMenuOnlyOverRows_data()
    {
        QTest::addColumn<bool>("onRow");
        QTest::newRow("on a row") << true;
        QTest::newRow("below the last row") << false;
    }

    void contextMenuOnlyOverRows()
    {
        QFETCH(bool, onRow);
        FileList list;
        // Leaves free space below the two rows, which the second data row needs for its click
        // position.
        list.resize(300, 300);
        list.updateModel(files({"a.txt", "b.txt"}));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *viewport = view(list)->viewport();
        const QRect last = view(list)->visualRect(row(list, 1));
        // The second case keeps the same x and goes 40 pixels below the last row, where no item
        // lies.
        const QPoint pos = onRow ? last.center() : QPoint(last.center().x(), last.bottom() + 40);
        // Makes sure that the point is still inside the viewport; outside it the second case would
        // prove nothing about empty space.
        QVERIFY(viewport->rect().contains(pos));

        QSignalSpy requested(&list, &FileList::fileContextMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        // The event goes straight to the viewport, with its position in viewport coordinates, as
        // it would arrive from a real mouse click.
        QApplication::sendEvent(viewport, &event);
        // The signal carries the position on the screen, so a receiver can open a menu there
        // without knowing the view.
        QCOMPARE(requested.count(), onRow ? 1 : 0);
        if (onRow)
            QCOMPARE(requested.at(0).at(0).toPoint(), viewport->mapToGlobal(pos));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included at the
// end.
QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
