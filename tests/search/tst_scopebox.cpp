/*
 * Drives a ScopeBox through its public calls and its child widgets, covering which scope is
 * checked and signalled, how labels and rows fit, how filter and folder texts become a directory
 * walk, and how histories survive in settings. Before each test the settings are cleared and
 * filled with a known history limit and file patterns, so a test adds just the keys it needs.
 * Tests that load settings write them before calling the box, then compare the combo boxes and the
 * stored values with the same expectations.
 */
#include "core/settings/dsettings.h"
#include "search/scopebox.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using Scopes = QList<int>;

// Child widgets are looked up by object name, so renaming one in the box breaks these tests.
// findChild returns null for an unknown name, and the tests use the result unchecked, so such a
// rename shows up as a crash and not as a failed comparison.
class TestScopeBox : public QObject
{
    Q_OBJECT

    static QComboBox *combo(ScopeBox &box, const char *name) { return box.findChild<QComboBox *>(name); }
    static QLabel *label(ScopeBox &box, const char *name) { return box.findChild<QLabel *>(name); }
    static QCheckBox *check(ScopeBox &box, const char *name) { return box.findChild<QCheckBox *>(name); }
    // The active and inactive colour groups must both be red, so the result does not depend on
    // whether the test's window has the focus.
    static bool isRed(QWidget *widget)
    {
        return widget->palette().color(QPalette::Active, QPalette::Text) == QColor(Qt::red)
            && widget->palette().color(QPalette::Inactive, QPalette::Text) == QColor(Qt::red);
    }
    static QStringList items(QComboBox *combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
    // The upper bound is excluded: numbered("*.f", 0, 3) gives *.f0, *.f1 and *.f2.
    static QStringList numbered(const QString &stem, int from, int to)
    {
        QStringList list;
        for (int i = from; i < to; ++i)
            list << stem + QString::number(i);
        return list;
    }

private slots:
    // Runs once before the tests; the signal spies need the flags type registered to record the
    // argument of scopeChanged.
    void initTestCase() { qRegisterMetaType<ScopeBox::Scopes>(); }

    // Runs before every test function and every data row, so nothing saved by one case reaches the
    // next. The limit of 20 and the three patterns are what the fixed filter entries and the list
    // lengths in the history tests are worked out from.
    void init()
    {
        DSettings settings;
        settings.clear();
        settings.setValue("search/historyCount", 20);
        settings.setValue("rezave/fileFilterModel", QStringList {"*.bdf", "*.dat"});
        settings.setValue("rezave/fileFilterResult", QStringList {"*.f06"});
    }

    void constructedState()
    {
        ScopeBox box;
        QCOMPARE(box.title(), QString("Scope"));
        QCOMPARE(box.currentScope(), ScopeBox::FolderFiles);
        // The box is never shown here, so isVisible() would be false for every child; isHidden()
        // tells whether this one was hidden explicitly.
        QVERIFY(box.findChild<QAbstractButton *>("rbNone")->isHidden());
        QVERIFY(check(box, "cbInFiles")->isHidden());
        QCOMPARE(box.enabledScopes(), ScopeBox::AllScopes);
        QCOMPARE(box.iteratorFlags(), QDirIterator::NoIteratorFlags);
        QCOMPARE(box.directory().filter(), QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(items(box.findChild<QComboBox *>("comboIncludeLevels")).mid(0, 3),
                 (QStringList {"All Levels", "1 level", "2 levels"}));
        // The one check box turns on both iterator flags, so a recursive walk also follows
        // symbolic links.
        check(box, "cbIncludeSubfolders")->setChecked(true);
        QCOMPARE(box.iteratorFlags(), QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        QVERIFY(box.includeSubfolders());
    }

    // Scopes are given as bit sums, so 31 is bits 1 to 16 and 7 is bits 1, 2 and 4. The last
    // column lists the values expected from scopeChanged in order; an empty list means that the
    // signal must stay silent.
    void scopeSelection_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("checkedBefore"); // -1: as setScopes left it
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<int>("disabled"); // -1: no setScopesEnabled call
        QTest::addColumn<int>("checked");
        QTest::addColumn<Scopes>("signalled");

        // Bit 2 is preferred to bit 1 when both are offered; the row that offers 1 alone shows
        // that 1 is still used as a fallback.
        QTest::newRow("all offered") << 31 << -1 << true << -1 << 2 << Scopes();
        QTest::newRow("folder and model") << 24 << -1 << true << -1 << 8 << Scopes();
        QTest::newRow("only the selection") << 1 << -1 << true << -1 << 1 << Scopes();
        QTest::newRow("nothing offered") << 0 << -1 << true << -1 << 0 << Scopes();
        // Taking away 1, 2 and 4 removes the checked 2, so the choice moves to 8, the next one
        // left, and is signalled once.
        QTest::newRow("files disabled, model next") << 31 << -1 << true << 7 << 8 << Scopes {8};
        QTest::newRow("nothing left") << 31 << -1 << true << 31 << 0 << Scopes {0};
        // 23 is 31 without 8, so after 7 is disabled only 16 remains. A scope that is not offered
        // must not be picked as the replacement.
        QTest::newRow("hidden model skipped") << 23 << -1 << true << 7 << 16 << Scopes {16};
        QTest::newRow("checked scope still usable") << 31 << 16 << true << 7 << 16 << Scopes();
        // While the whole box is disabled, disabling the checked scope neither moves the choice
        // nor signals.
        QTest::newRow("disabled box") << 31 << -1 << false << 7 << 2 << Scopes();
        // 3 combines two bits and 32 in the next row lies outside 31; both end with no scope
        // checked instead of keeping the earlier one.
        QTest::newRow("not a single scope") << 31 << 3 << true << -1 << 0 << Scopes();
        QTest::newRow("not a scope") << 31 << 32 << true << -1 << 0 << Scopes();
        QTest::newRow("set model") << 31 << 8 << true << -1 << 8 << Scopes();
    }

    void scopeSelection()
    {
        QFETCH(int, offered);
        QFETCH(int, checkedBefore);
        QFETCH(bool, boxEnabled);
        QFETCH(int, disabled);
        QFETCH(int, checked);
        QFETCH(Scopes, signalled);

        ScopeBox box(ScopeBox::Scopes {offered});
        // The spy starts after construction, so the initial choice is not recorded, but before
        // setCurrentScope. The rows that set a scope and expect an empty list thus prove that
        // setting it from code is silent.
        QSignalSpy spy(&box, &ScopeBox::scopeChanged);
        if (checkedBefore >= 0)
            box.setCurrentScope(ScopeBox::Scopes(checkedBefore));
        box.setEnabled(boxEnabled);
        if (disabled >= 0)
            box.setScopesEnabled(ScopeBox::Scopes(disabled), false);

        QCOMPARE(int(box.currentScope()), checked);
        // The hidden rbNone button stands for the empty choice: it is checked exactly when the
        // current scope is 0.
        QCOMPARE(box.findChild<QAbstractButton *>("rbNone")->isChecked(), checked == 0);
        Scopes emitted;
        for (const QList<QVariant> &arguments : spy)
            emitted << int(arguments.at(0).value<ScopeBox::Scopes>());
        QCOMPARE(emitted, signalled);
    }

    void clickedScopeIsSignalled()
    {
        ScopeBox box;
        box.show();
        QSignalSpy spy(&box, &ScopeBox::scopeChanged);
        box.findChild<QAbstractButton *>("rbModelFiles")->click();
        // A click unchecks one button and checks another, yet it must give a single signal,
        // carrying the new scope.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ScopeBox::Scopes>(), ScopeBox::Scopes(ScopeBox::ModelFiles));
        QVERIFY(box.findChild<QWidget *>("wModelFiles")->isVisible());
        QVERIFY(!box.findChild<QWidget *>("wFolderFiles")->isVisible());
        // The options are turned off while the model scope is checked. Going to the folder scope
        // and back then proves that checking the scope again does not bring them back.
        box.setModelFilesOptionsVisible(false);
        box.findChild<QAbstractButton *>("rbFolderFiles")->click();
        box.findChild<QAbstractButton *>("rbModelFiles")->click();
        QVERIFY(!box.findChild<QWidget *>("wModelFiles")->isVisible());
    }

    void filesCountLabel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "[1 file]";
        QTest::newRow("three") << 3 << "[3 files]";
    }

    void filesCountLabel()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        ScopeBox box;
        // A wide box leaves room for the whole text, so the comparison is not upset by shortening.
        box.resize(500, box.sizeHint().height());
        box.show();
        box.setAllFilesCount(count);
        QCOMPARE(label(box, "labelAllFiles")->text(), text);
        QCOMPARE(label(box, "labelAllFiles")->foregroundRole(), QPalette::Link);
    }

    void longModelNameIsElidedInTheMiddle()
    {
        const QString name = QString(60, 'a') + "_middle_" + QString(60, 'z') + ".dat";
        ScopeBox box;
        box.resize(300, box.sizeHint().height());
        box.show();
        // The label needs its laid-out width before the name is set, because the text is cut to
        // fit that width.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setModelFileName(name);
        QLabel *model = label(box, "labelModelFile");
        const QString narrow = model->text();
        QVERIFY2(narrow.startsWith("[aaa") && narrow.endsWith("zzz.dat]"), qPrintable(narrow));
        // 0x2026 is the single ellipsis character. The cut must take out the middle and leave the
        // start, the file suffix and both brackets readable.
        QVERIFY2(narrow.contains(QChar(0x2026)) && !narrow.contains("middle"), qPrintable(narrow));
        QVERIFY(model->fontMetrics().horizontalAdvance(narrow) <= model->width());

        box.resize(2000, box.height());
        // Resizing may reach the label only through the event loop, so these checks poll. Growing
        // and shrinking again also proves that the text is made from the full name each time: an
        // already shortened text could not grow back.
        QTRY_COMPARE(model->text(), "[" + name + "]");
        box.resize(300, box.height());
        QTRY_COMPARE(model->text(), narrow);
    }

    // At the smallest size its dialog allows, the box shows short names whole, not "...".
    void namesShowAtTheSmallestSize()
    {
        ScopeBox box(ScopeBox::AllScopes);
        box.setActiveFileName("plate_mesh.bdf");
        box.setAllFilesCount(3);
        box.setModelFileName("wing_assembly.dat");
        box.resize(box.minimumSizeHint());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(label(box, "labelActiveFile")->text(), QString("[plate_mesh.bdf]"));
        QCOMPARE(label(box, "labelAllFiles")->text(), QString("[3 files]"));
        QCOMPARE(label(box, "labelModelFile")->text(), QString("[wing_assembly.dat]"));
    }

    void scopeRowsKeepTheirRoom_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("modelOptions");
        QTest::newRow("all scopes") << 31 << true;
        QTest::newRow("model options hidden") << 30 << false;
    }

    // Checking another scope keeps the box's height, so that the dialog's buttons stay in place;
    // the rows of scopes not offered take no room.
    void scopeRowsKeepTheirRoom()
    {
        QFETCH(int, offered);
        QFETCH(bool, modelOptions);
        ScopeBox box;
        box.setModelFilesOptionsVisible(modelOptions);
        box.setScopes(ScopeBox::Scopes(offered));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const int height = box.sizeHint().height();
        // The model scope comes first and last, so the height is also checked on returning to a
        // scope that was left.
        for (const char *button : {"rbModelFiles", "rbFolderFiles", "rbAllFiles", "rbModelFiles"}) {
            box.findChild<QAbstractButton *>(button)->click();
            QCOMPARE(box.sizeHint().height(), height);
        }
        ScopeBox files(ScopeBox::ActiveFile | ScopeBox::AllFiles);
        files.show();
        // A box that offers neither folder nor model scope must save more than the height of the
        // folder options alone, so the rows of those scopes have to go too.
        QVERIFY(files.sizeHint().height() < height - box.findChild<QWidget *>("wFolderFiles")->height());
    }

    // The patterns are taken from inside the parentheses if there are some, otherwise from the
    // whole text, and are split at spaces, semicolons and commas.
    void fileFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<bool>("red");
        QTest::newRow("named") << "Model Files (*.nas *.dat *.bdf)" << QStringList {"*.nas", "*.dat", "*.bdf"} << false;
        QTest::newRow("no parentheses") << "*.bdf;*.dat;*.nas" << QStringList {"*.bdf", "*.dat", "*.nas"} << false;
        QTest::newRow("all files") << "All Files (*)" << QStringList {"*"} << false;
        // The comma and the space after it each separate, so an empty part stands between them and
        // the list has three entries, not two.
        QTest::newRow("empty parts kept") << "*.a, *.b" << QStringList {"*.a", "", "*.b"} << false;
        // The bracket is never closed, so the text turns red, but the pattern is still passed on
        // to the directory.
        QTest::newRow("invalid pattern") << "[bad" << QStringList {"[bad"} << true;
    }

    void fileFilter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, filters);
        QFETCH(bool, red);
        ScopeBox box;
        box.findChild<QComboBox *>("comboFileFilter")->setCurrentText(text);
        QCOMPARE(box.fileFilter(), text);
        QCOMPARE(box.directory().nameFilters(), filters);
        QCOMPARE(box.directory().filter(), QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(isRed(combo(box, "comboFileFilter")), red);
    }

    // Of the four files, c.dat fails the pattern and sub/d.nas lies in a subfolder, which is not
    // searched by default, so two are left.
    void folderWalkMatchesNamesInAnyCase()
    {
        ScratchFolder dir;
        for (const char *name : {"A.NAS", "b.nas", "c.dat", "sub/d.nas"})
            dir.write(name, "$\n");
        ScopeBox box;
        combo(box, "comboFolder")->setCurrentText(dir.path());
        QVERIFY(!isRed(combo(box, "comboFolder")));
        combo(box, "comboFileFilter")->setCurrentText("Decks (*.nas)");
        QStringList found;
        QDirIterator it(box.directory(), box.iteratorFlags());
        while (it.hasNext())
            found << QDir(dir.path()).relativeFilePath(it.next());
        // QDirIterator promises no order. Sorting compares character codes, which puts the capital
        // A first.
        found.sort();
        QCOMPARE(found, (QStringList {"A.NAS", "b.nas"}));

        combo(box, "comboFolder")->setCurrentText(dir.filePath("missing"));
        QVERIFY(isRed(combo(box, "comboFolder")));
        // A missing folder is only marked red; directory() still returns its path, so callers
        // can't take a returned directory as proof that it exists.
        QCOMPARE(box.directory().path(), dir.filePath("missing"));
    }

    void browseChoosesTheFolder()
    {
        ScratchFolder dir;
        dir.write("chosen/a.dat", "$\n");
        const QString chosen = dir.filePath("chosen");
        QWidget owner;
        owner.setWindowTitle("Owner Tool");
        // The owner widget is the parent and deletes the box when it goes out of scope.
        auto *box = new ScopeBox(&owner);
        combo(*box, "comboFolder")->setCurrentText(dir.path());

        // The answers have to be queued before the clicks, since a modal dialog keeps click() from
        // returning until it is closed. They are used in order: the first click is cancelled and
        // must leave the folder alone, the second picks the new one.
        ModalAnswerer answerer;
        answerer.rejectDialog();
        answerer.answer("QFileDialog", [chosen](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            dialog->setDirectory(chosen);
            // accept() is protected in QFileDialog and public in QDialog, hence the cast to the
            // base class.
            static_cast<QDialog *>(dialog)->accept(); // virtual: the file dialog's own checks
        });
        box->findChild<QAbstractButton *>("pbBrowseFolder")->click();
        QCOMPARE(box->folder(), dir.path());
        box->findChild<QAbstractButton *>("pbBrowseFolder")->click();
        QVERIFY_ANSWERED(answerer);
        // The text in the combo box uses the platform's separators, while directory() gives the
        // path with forward slashes.
        QCOMPARE(box->folder(), QDir::toNativeSeparators(chosen));
        QCOMPARE(box->directory().path(), chosen);
        // The dialog takes its title from the owner's window and opens in the folder entered so
        // far.
        QCOMPARE(answerer.boxes().at(0).title, QString("Owner Tool"));
        QCOMPARE(answerer.boxes().at(0).directory, dir.path());
    }

    void historyRoundTrip()
    {
        {
            DSettings settings;
            settings.setValue("tool/scopeFilters", numbered("*.f", 0, 20));
            settings.setValue("tool/scopeFolder", QStringList {"/data/one", "/data/two"});
            settings.setValue("tool/scopeCurrentFilter", "*.f3");
            settings.setValue("tool/scopeIncludeSubfolders", true);
            settings.setValue("tool/scopeMaxLevel", 2);
        }
        ScopeBox box;
        box.loadSettings("tool/");
        QComboBox *filters = combo(box, "comboFileFilter");
        const QStringList fixed {"All Files (*)", "Nastran Files (*.bdf *.dat *.f06)", "Model Files (*.bdf *.dat)",
                                 "Result Files (*.f06)"};
        // The limit of 20 covers the fixed entries too: 4 fixed ones leave room for 16 of the 20
        // stored filters, *.f0 to *.f15.
        QCOMPARE(items(filters), fixed + numbered("*.f", 0, 16));
        QCOMPARE(box.fileFilter(), QString("*.f3"));
        QCOMPARE(items(combo(box, "comboFolder")), (QStringList {"/data/one", "/data/two"}));
        // No current folder is stored, so the first entry of the history is taken; the filter has
        // a key of its own and comes back as *.f3.
        QCOMPARE(box.folder(), QString("/data/one"));
        QVERIFY(box.includeSubfolders());
        QCOMPARE(box.maxIncludeLevel(), 2);

        // A fixed entry moved to the top keeps its mark and is not remembered.
        filters->setCurrentText("Model Files (*.bdf *.dat)");
        // Saving moves the current text to the top by itself, with no appendHistory call before
        // it. The entry is moved, not added, so the count stays at 20.
        box.saveSettings("tool/");
        QCOMPARE(items(filters).first(), QString("Model Files (*.bdf *.dat)"));
        QCOMPARE(filters->count(), 20);
        DSettings settings;
        QCOMPARE(settings.value("tool/scopeFilters").toStringList(), numbered("*.f", 0, 16));
        QCOMPARE(settings.value("tool/scopeCurrentFilter").toString(), QString("Model Files (*.bdf *.dat)"));

        // A new filter goes on top; the last remembered one falls off.
        filters->setCurrentText("*.new");
        QVERIFY(box.appendHistory());
        box.saveHistory("tool/");
        // The new filter uses one of the 16 free places, so *.f0 to *.f14 stay and *.f15 is
        // dropped.
        QCOMPARE(DSettings().value("tool/scopeFilters").toStringList(), QStringList {"*.new"} + numbered("*.f", 0, 15));
        QCOMPARE(DSettings().value("tool/scopeFolder").toStringList(), (QStringList {"/data/one", "/data/two"}));
        QCOMPARE(DSettings().value("tool/scopeMaxLevel").toInt(), 2);
        // The check box for this key is hidden by default, so saving must not create the key.
        QVERIFY(!DSettings().contains("tool/scopeInFiles"));
    }

    void appendHistoryMovesOnlyChangedTexts()
    {
        DSettings().setValue("tool/scopeFolder", QStringList {"/data/one"});
        ScopeBox box;
        box.loadSettings("tool/");
        // Right after loading, the texts equal the top entries, so there is nothing to move and
        // the result is false.
        QVERIFY(!box.appendHistory());
        combo(box, "comboFolder")->setCurrentText("/data/two");
        // The folder text has changed, but it does not count while another scope is checked: the
        // list keeps its one entry. The edit is not lost, and goes on top once the folder scope is
        // back.
        box.setCurrentScope(ScopeBox::ActiveFile);
        QVERIFY(!box.appendHistory());
        QCOMPARE(combo(box, "comboFolder")->count(), 1);
        box.setCurrentScope(ScopeBox::FolderFiles);
        QVERIFY(box.appendHistory());
        QCOMPARE(items(combo(box, "comboFolder")), (QStringList {"/data/two", "/data/one"}));
        QVERIFY(!box.appendHistory());
    }

    // While the check box is hidden, its key is neither read nor written, and inFiles() is false
    // even if the box is checked.
    void inFilesKeyOnlyWhileShown()
    {
        DSettings().setValue("tool/scopeInFiles", true);
        ScopeBox box;
        QCheckBox *inFiles = check(box, "cbInFiles");
        QSignalSpy spy(&box, &ScopeBox::modelFileInFilesChanged);
        box.loadHistory("tool/");
        QVERIFY(!inFiles->isChecked());
        inFiles->setChecked(true);
        QVERIFY(!box.inFiles());
        // The key set above is removed first, so that finding it after the save could only mean
        // that the save wrote it.
        DSettings().remove("tool/scopeInFiles");
        box.saveHistory("tool/");
        QVERIFY(!DSettings().contains("tool/scopeInFiles"));

        DSettings().setValue("tool/scopeInFiles", false);
        box.setModelFilesInFilesVisible(true);
        box.loadHistory("tool/");
        QVERIFY(!box.inFiles());
        inFiles->setChecked(true);
        QVERIFY(box.inFiles());
        box.saveHistory("tool/");
        QCOMPARE(DSettings().value("tool/scopeInFiles").toBool(), true);
        // The check box changes three times: checked while hidden, unchecked by loading the stored
        // false, and checked again. Hiding it therefore does not silence the signal.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toBool(), true);
    }

    // With no limit stored, each list is cut to one entry. That applies to the fixed filters as
    // well: All Files comes first and stays, while the other three and the stored *.x are dropped.
    void missingHistoryCountKeepsOneEntry()
    {
        {
            DSettings settings;
            settings.remove("search/historyCount");
            settings.setValue("tool/scopeFolder", QStringList {"/a", "/b", "/c"});
            settings.setValue("tool/scopeFilters", QStringList {"*.x"});
        }
        ScopeBox box;
        box.loadSettings("tool/");
        QCOMPARE(items(combo(box, "comboFolder")), QStringList {"/a"});
        QCOMPARE(items(combo(box, "comboFileFilter")), QStringList {"All Files (*)"});
    }

    // A box without the folder scope leaves the folder keys alone both ways: the stored folder is
    // not loaded, and saving adds neither the level nor the filter list.
    void scopesOfOtherOwnersAreLeftAlone()
    {
        DSettings().setValue("tool/scopeFolder", QStringList {"/a"});
        ScopeBox box(ScopeBox::ActiveFile | ScopeBox::AllFiles);
        box.loadSettings("tool/");
        QCOMPARE(combo(box, "comboFolder")->count(), 0);
        box.saveSettings("tool/");
        QVERIFY(!DSettings().contains("tool/scopeMaxLevel"));
        QVERIFY(!DSettings().contains("tool/scopeFilters"));
    }
};

// The class is declared in a source file with Q_OBJECT, so its moc output has to be included below
// it, where the full class is known.
QTEST_MAIN(TestScopeBox)
#include "tst_scopebox.moc"
