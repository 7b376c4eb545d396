/*
 * Checks the options dialog against the settings file in both directions: what its controls store,
 * and what they show after loading. A test usually stores values first and then creates the
 * dialog, whose constructor fills in the missing defaults. It then works a control found by object
 * name, and reads the result back through a fresh settings object. Card libraries come from
 * temporary folders that must be scanned before the dialog lists them. Where a click opens a modal
 * box, the answer has to be prepared beforehand, because the click does not return until the box
 * closes.
 */
#include "app/optionsdialog.h"
#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "parse/tablewidget.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testcardlibrary.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The dialog over the test's own "Corvale.ini", emptied before every test.
class TestOptionsDialog : public QObject
{
    Q_OBJECT

private:
    // Adds to what is stored: keys not named in values stay as they are, so calls can be combined,
    // as reset does with its own values and useLibraries.
    static void writeSettings(const QVariantMap &values)
    {
        DSettings settings;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    // Reads through a new settings object on each call, so the answer comes from the stored
    // settings and not from anything the dialog keeps.
    static QVariant stored(const QString &key) { return DSettings().value(key); }

    // A library folder holding empty "*.cvl" files: only their names matter to the list.
    static std::unique_ptr<QTemporaryDir> libraryFolder(const QStringList &names)
    {
        // QTemporaryDir deletes its folder when it is destroyed, so the caller has to hold the
        // returned pointer for as long as the dialog or the card library may look into the folder.
        auto folder = std::make_unique<QTemporaryDir>();
        for (const QString &name : names) {
            QFile file(folder->filePath(name + ".cvl"));
            file.open(QIODevice::WriteOnly);
        }
        return folder;
    }

    // Stores the folder and the library name, and lets the card library scan the folder.
    static void useLibraries(const QString &folder, const QString &version)
    {
        // The order matters: rescanFolder is given no path, so the folder has to be in the
        // settings before the scan.
        writeSettings({{"rezave/libraryPath", folder}, {"rezave/nastranVersion", version}});
        CardLibrary::rescanFolder();
    }

    // Finds a control by both type and object name. A missing one ends the whole run with its name
    // in the output, so callers use the result without a null check, and renaming a control in the
    // form shows up here at once.
    template<typename T> static T *control(const OptionsDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    static void endEdit(QLineEdit *edit, const QString &text)
    {
        // Setting the text from code does not emit editingFinished, which a user causes with
        // Return or by leaving the field, so it is emitted by hand. Tests that must not finish the
        // edit call setText alone.
        edit->setText(text);
        emit edit->editingFinished();
    }

private slots:
    void init()
    {
        {
            // The block ends the settings object after the sync, before the scan below needs the
            // emptied settings.
            DSettings settings;
            settings.clear();
            settings.sync();
        }
        // The card library's state is static and outlives a test, so it is scanned again with the
        // settings now empty; otherwise the names from the last test's folder would remain.
        CardLibrary::rescanFolder();
    }

    // Holds one row for each key the dialog writes at start-up, 30 in all. A new default needs a
    // row here and a higher count wherever 30 is compared. The expected type matters too, since
    // the test picks its way of comparing by it.
    void defaultsContract_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        const auto row = [](const char *key, const QVariant &value) { QTest::newRow(key) << QString(key) << value; };
        row("rezave/nastranVersion", "NX Nastran 10");
        row("rezave/libraryPath", "./libraries");
        row("rezave/fileFilterModel", QStringList {"*.bdf", "*.dat", "*.nas"});
        row("rezave/fileFilterResult", QStringList {"*.f04*", "*.f06*", "*.pch*"});
        row("rezave/recentFileCount", 20);
        row("rezave/tagStr", "$#cv");
        row("rezave/theme", 0);
        row("rezave/checkUpdate", false);
        row("file/saveMode", 1);
        row("file/lineEndings", 0);
        // This is the MIB number of UTF-8, the value that encodingList looks up as "UTF-8
        // (default)".
        row("file/encoding", 106);
        row("file/unicodeBom", 0);
        row("file/cleanWhitespace", false);
        row("file/ensureNewlineAtEnd", false);
        row("editor/tabBehavior", 1);
        row("editor/tabStop", 8);
        row("view/syntaxHighlightDefault", 3);
        row("view/lineNumbersDefault", 0);
        row("view/gridLinesDefault", 3);
        row("view/formatMarksDefault", 0);
        row("view/currentLineHighlightDefault", 0);
        row("view/lineWrapDefault", 1);
        row("view/currentLineShading", QColor("#ffff99"));
        row("search/findColor", QColor("#ccffcc"));
        row("search/replaceColor", QColor("#ffcccc"));
        row("search/historyCount", 20);
        row("search/persistOptions", 1);
        row("search/maxLength", 2047);
        row("search/resultsBuffer", 10000);
        row("contents/profiles",
            QVariantList {QStringList {"F06 default", "profiles/defaultF06.csv", "*.f06"},
                          QStringList {"F04 default", "profiles/defaultF04.csv", "*.f04"},
                          QStringList {"BDF default", "profiles/defaultBDF.csv", "*.bdf;*.dat;*.nas"}});
    }

    // The defaults every reader relies on, as read back from the file by a settings object of its own.
    void defaultsContract()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        {
            // Creating the dialog is what writes the defaults. It is gone again before anything is
            // read, so the values cannot depend on a living dialog.
            OptionsDialog dialog;
        }
        const QVariant value = stored(key);
        // Colours and lists have to come back with their own type. Plain numbers, flags and texts
        // are compared as strings, because an ini file may return 20 as "20".
        switch (expected.userType()) {
        case QMetaType::QColor:
        case QMetaType::QStringList:
            QCOMPARE(value.userType(), expected.userType());
            QCOMPARE(value, expected);
            break;
        case QMetaType::QVariantList: {
            const QVariantList rows = value.toList();
            QCOMPARE(rows.size(), expected.toList().size());
            for (int i = 0; i < rows.size(); ++i) {
                // The outer list alone would not be enough: each profile inside it must still be a
                // string list after the round trip through the file.
                QCOMPARE(rows.at(i).userType(), int(QMetaType::QStringList));
                QCOMPARE(rows.at(i).toStringList(), expected.toList().at(i).toStringList());
            }
            break;
        }
        default:
            QCOMPARE(value.toString(), expected.toString());
        }
        // Only the table's keys are written.
        QCOMPARE(DSettings().allKeys().size(), 30);
    }

    // Start-up writes exactly the table's start-up defaults; a reset rewrites exactly its page's entries.
    static bool sameValue(const QVariant &value, const QVariant &expected)
    {
        // Converts both sides before comparing and does not insist on the stored type, which
        // defaultsContract checks. Returning a bool lets the callers loop over the table and name
        // the key that failed.
        switch (expected.userType()) {
        case QMetaType::QColor:
            return value.value<QColor>() == expected.value<QColor>();
        case QMetaType::QStringList:
            return value.toStringList() == expected.toStringList();
        case QMetaType::QVariantList: {
            const QVariantList rows = value.toList();
            // The sizes are compared first, so the loop below cannot index past the end of the
            // shorter list.
            if (rows.size() != expected.toList().size())
                return false;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).toStringList() != expected.toList().at(i).toStringList())
                    return false;
            }
            return true;
        }
        default:
            return value.toString() == expected.toString();
        }
    }

    void tableDefaults_data()
    {
        QTest::addColumn<int>("page");
        // Pages are single bits, so the loop doubles the value and gives the six rows 1, 2, 4, 8,
        // 16 and 32. It relies on General being the lowest bit and Contents the highest, with no
        // gap between them.
        for (int page = OptionsDialog::PageGeneral; page <= OptionsDialog::PageContents; page <<= 1)
            QTest::addRow("page %d", page) << page;
    }

    void tableDefaults()
    {
        QFETCH(int, page);
        OptionsDialog dialog;
        QStringList written;
        for (const SettingsTable::Entry &entry : SettingsTable::entries()) {
            // An entry without a start-up default is not written by the constructor, so it must
            // not be expected among the stored keys. Its key showing up would make the comparison
            // of the two sorted lists fail.
            if (!entry.startDefault.isValid())
                continue;
            written << entry.key;
            QVERIFY2(sameValue(stored(entry.key), entry.startDefault), qPrintable(entry.key));
        }
        QStringList keys = DSettings().allKeys();
        keys.sort();
        written.sort();
        QCOMPARE(keys, written);

        // A stored value that is no default survives writeDefaults(0); a page reset sets back its own.
        {
            DSettings settings;
            // One text serves for all the keys, whatever their type, because it equals none of the
            // defaults; a key that is written again therefore stands out.
            for (const QString &key : written)
                settings.setValue(key, QStringLiteral("changed"));
        }
        // Zero names no page, so the call may fill in just the keys that are missing, and here
        // none is.
        dialog.writeDefaults(0);
        for (const QString &key : written)
            QCOMPARE(stored(key).toString(), QString("changed"));
        dialog.writeDefaults(page);
        for (const SettingsTable::Entry &entry : SettingsTable::entries()) {
            if (!entry.startDefault.isValid())
                continue;
            // Both sides are checked: the entries of the page return to their defaults, and those
            // of the other pages keep the changed text. An entry listed under the wrong page in
            // the table changes with the wrong reset.
            if (entry.page == page)
                QVERIFY2(sameValue(stored(entry.key), entry.startDefault), qPrintable(entry.key));
            else
                QVERIFY2(stored(entry.key).toString() == "changed", qPrintable(entry.key));
        }
    }

    void presentValuesAreKept()
    {
        // One key is present before the dialog exists. The constructor must leave its 4 alone and
        // add the other 29, which again makes 30.
        writeSettings({{"rezave/theme", 4}});
        OptionsDialog dialog;
        QCOMPARE(stored("rezave/theme").toInt(), 4);
        QCOMPARE(stored("search/maxLength").toInt(), 2047);
        QCOMPARE(DSettings().allKeys().size(), 30);
    }

    // The flag is 1 shifted left by the row: row 0 gives 1, row 2 gives 4 and row 5 gives 32. Rows
    // outside 0 to 5 give 0, which stands for no page, and 0 turns back into row 0, so rowOfPage
    // is 0 for them and not the row that went in.
    void pageFlags_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rowOfPage");
        QTest::newRow("General") << 0 << 1 << 0;
        QTest::newRow("Editor") << 2 << 4 << 2;
        QTest::newRow("Contents") << 5 << 32 << 5;
        QTest::newRow("past the list") << 6 << 0 << 0;
        QTest::newRow("no row") << -1 << 0 << 0;
    }

    void pageFlags()
    {
        QFETCH(int, row);
        QFETCH(int, page);
        QFETCH(int, rowOfPage);
        QCOMPARE(OptionsDialog::pageForRow(row), page);
        QCOMPARE(OptionsDialog::rowForPage(page), rowOfPage);
        // A value with two bits set, or with a bit past the last page as 64 has, also falls back
        // to row 0, the General page.
        QCOMPARE(OptionsDialog::rowForPage(OptionsDialog::PageFile | OptionsDialog::PageView), 0);
        QCOMPARE(OptionsDialog::rowForPage(64), 0);
    }

    void encodingList()
    {
        OptionsDialog dialog;
        const QStringList names = dialog.encodingNames();
        // The first nine entries are fixed and compared one by one; further encodings must follow
        // the second separator. The eighth depends on the locale, and the comparison expects the
        // test to run under a UTF-8 one.
        QVERIFY(names.size() > 9);
        QCOMPARE(names.mid(0, 9),
                 (QStringList {"ASCII/Latin-1 [ISO-8859-1]", "UTF-8 (default)", "UTF-16BE", "UTF-16LE", "UTF-32BE",
                               "UTF-32LE", "----------", "Local [UTF-8]", "----------"}));
        // Separators and unknown names give 0. The lookup respects case, so the lower-case
        // spelling of the UTF-8 entry is unknown.
        QCOMPARE(dialog.encodingMib("----------"), 0);
        QCOMPARE(dialog.encodingMib("utf-8 (default)"), 0);
        QCOMPARE(dialog.encodingMib("UTF-16LE"), 1014);
        // The first entry with the locale's MIB wins.
        QCOMPARE(dialog.encodingName(106), QString("UTF-8 (default)"));
        QCOMPARE(dialog.encodingMib("Local [UTF-8]"), 106);
        // An unknown MIB gives a null string, which a caller can tell apart from a real name.
        QVERIFY(dialog.encodingName(987654).isNull());
    }

    void encodingIsStoredAsMib()
    {
        writeSettings({{"file/encoding", 987654}});
        OptionsDialog dialog;
        // Showing the page loads its controls from the settings, so the unknown number has to be
        // stored before this.
        dialog.showOnPage(OptionsDialog::PageFile);
        auto *combo = control<QComboBox>(dialog, "comboEncoding");
        // A MIB missing from the list shows the UTF-8 entry, and loading it writes it back.
        QCOMPARE(combo->currentText(), QString("UTF-8 (default)"));
        QCOMPARE(stored("file/encoding").toInt(), 106);
        // The choice is stored as soon as the index changes, with no button to confirm it.
        combo->setCurrentIndex(combo->findText("UTF-16LE"));
        QCOMPARE(stored("file/encoding").toInt(), 1014);
    }

    // These combos store their index as the value. The index in a row has to differ from the
    // start-up default, otherwise nothing changes and no signal comes: for example 5 against 1 for
    // word wrap, and 6 against 3 for grid lines. An empty signal means that the row has none to
    // watch. Signals are given as text so that one column can hold different ones.
    void comboWritesKey_data()
    {
        QTest::addColumn<QString>("comboName");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("tab behavior") << "comboTabBehavior" << 4 << 0 << "editor/tabBehavior"
                                      << QByteArray(SIGNAL(tabBehaviorChanged(bool)));
        QTest::newRow("word wrap") << "comboDefaultLineWrap" << 8 << 5 << "view/lineWrapDefault"
                                   << QByteArray(SIGNAL(viewingDefaultsChanged()));
        QTest::newRow("grid lines") << "comboDefaultGridLines" << 8 << 6 << "view/gridLinesDefault"
                                    << QByteArray(SIGNAL(viewingDefaultsChanged()));
        QTest::newRow("save mode") << "comboSaveMode" << 2 << 2 << "file/saveMode" << QByteArray();
        QTest::newRow("persist options") << "comboPersistSearchOptions" << 16 << 0 << "search/persistOptions"
                                         << QByteArray();
    }

    void comboWritesKey()
    {
        QFETCH(QString, comboName);
        QFETCH(int, page);
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QByteArray, signal);
        OptionsDialog dialog;
        dialog.showOnPage(OptionsDialog::OptionPage(page));
        // The spy starts after the page was shown, so signals from loading the controls do not
        // count.
        std::unique_ptr<QSignalSpy> spy;
        if (!signal.isEmpty())
            spy = std::make_unique<QSignalSpy>(&dialog, signal.constData());
        auto *combo = control<QComboBox>(dialog, comboName.toLatin1().constData());
        combo->setCurrentIndex(index);
        QCOMPARE(stored(key).toInt(), index);
        if (spy) {
            QCOMPARE(spy->count(), 1);
            // The signal carries the meaning of the index as a flag: index 0 gives false here, and
            // index 1 gives true in the reset test.
            if (comboName == "comboTabBehavior")
                QCOMPARE(spy->first().first().toBool(), false);
        }
        // The stored value is what the page shows next time.
        writeSettings({{key, 1}});
        dialog.loadPage(page);
        QCOMPARE(combo->currentIndex(), 1);
    }

    // The dialog starts with Alpha and Beta and with Beta chosen, then moves to a folder with the
    // new names. Without Beta there, the first name listed takes over: Delta, though Gamma was
    // created before it. With Beta there it stays chosen, and when Aa is listed before it the
    // signal comes twice, both times with Beta. An empty folder emits an empty name and leaves the
    // key at Beta.
    void libraryFolderChange_data()
    {
        QTest::addColumn<QStringList>("newLibraries");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("key");
        QTest::newRow("lacks current") << QStringList {"Gamma", "Delta"} << QStringList {"Delta"} << "Delta";
        QTest::newRow("holds current") << QStringList {"Beta"} << QStringList {"Beta"} << "Beta";
        QTest::newRow("holds current second") << QStringList {"Beta", "Aa"} << QStringList {"Beta", "Beta"} << "Beta";
        QTest::newRow("empty") << QStringList {} << QStringList {""} << "Beta";
    }

    // After every emit the key names what the list shows, so the receivers load that library.
    void libraryFolderChange()
    {
        QFETCH(QStringList, newLibraries);
        QFETCH(QStringList, emitted);
        QFETCH(QString, key);
        const auto first = libraryFolder({"Alpha", "Beta"});
        const auto second = libraryFolder(newLibraries);
        useLibraries(first->path(), "Beta");
        OptionsDialog dialog;
        auto *combo = control<QComboBox>(dialog, "comboNastranVersion");
        QCOMPARE(combo->currentText(), QString("Beta"));

        QStringList versions;
        QStringList keysAtEmit;
        // The key is read inside the handler, at the moment of the signal. Reading it after the
        // edit would not show whether a receiver that loads the library from the settings finds
        // the new name already stored.
        connect(&dialog, &OptionsDialog::nastranVersionChanged, this, [&](const QString &version) {
            versions << version;
            keysAtEmit << stored("rezave/nastranVersion").toString();
        });
        endEdit(control<QLineEdit>(dialog, "leLibraryFolder"), second->path());
        QCOMPARE(versions, emitted);
        QCOMPARE(keysAtEmit.last(), key);
        QCOMPARE(stored("rezave/libraryPath").toString(), second->path());
        // The count comes from the card library and not from the combo, so it shows that the new
        // folder was scanned.
        QCOMPARE(CardLibrary::libraryNames().size(), newLibraries.size());
    }

    void libraryFolderUnchanged()
    {
        const auto folder = libraryFolder({"Alpha"});
        useLibraries(folder->path(), "Alpha");
        OptionsDialog dialog;
        QSignalSpy spy(&dialog, &OptionsDialog::nastranVersionChanged);
        // A second library appears on disk after the scan. If finishing the edit with the same
        // path scanned again, the name would turn up in the list and in the combo, so its absence
        // proves that an unchanged path does nothing.
        QFile(folder->filePath("Added.cvl")).open(QIODevice::WriteOnly);
        endEdit(control<QLineEdit>(dialog, "leLibraryFolder"), folder->path());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(CardLibrary::libraryNames(), QStringList {"Alpha"});
        QCOMPARE(control<QComboBox>(dialog, "comboNastranVersion")->count(), 1);
    }

    void missingFolderIsStoredInRed()
    {
        OptionsDialog dialog;
        auto *edit = control<QLineEdit>(dialog, "leLibraryFolder");
        // Gives the comparison its starting point: the path stored by default is not shown in red,
        // even if no such folder exists where the test runs, or this line would fail first.
        QCOMPARE(edit->palette().color(QPalette::Text), dialog.palette().color(QPalette::Text));
        QSignalSpy spy(&dialog, &OptionsDialog::nastranVersionChanged);
        endEdit(edit, "no such folder");
        // Both colour groups are checked because the dialog is not shown here, and in use the text
        // must stay red when another window becomes active.
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        QCOMPARE(edit->palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::red));
        QCOMPARE(stored("rezave/libraryPath").toString(), QString("no such folder"));
        // The missing folder offers no library, so the one signal carries an empty name, while the
        // stored library name is kept, as it is for an empty folder.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QString());
        QCOMPARE(stored("rezave/nastranVersion").toString(), QString("NX Nastran 10"));
        // Only the text changes, with no finished edit, so the colour must follow the typing
        // itself. An empty field counts as no path and returns to the normal colour.
        edit->setText("");
        QCOMPARE(edit->palette().color(QPalette::Text), dialog.palette().color(QPalette::Text));
    }

    // A chosen library that cannot be read says why under the choice, in red, until one loads.
    void unreadableLibraryShown()
    {
        ScratchFolder folder;
        const QString cut = folder.write("Cut.cvl", TestCardLibrary::shippedLibrary(true));
        folder.write("Good.cvl", TestCardLibrary::shippedLibrary());
        useLibraries(folder.path(), "Cut");
        // The library fails to load before the dialog exists, so the constructor has to pick up an
        // error that is already there, without a signal to tell it.
        QVERIFY(!CardLibrary::load());
        OptionsDialog dialog;
        auto *label = control<QLabel>(dialog, "labelLibraryError");
        // isHidden is used because the dialog has not been shown yet: isVisible would be false for
        // any child of it, whatever the label's own state.
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(),
                 QString("The card library 'Cut' could not be loaded because the compressed data "
                         "ends early (the file is cut short); its file is '%1'.")
                     .arg(QDir::toNativeSeparators(cut)));
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(control<QComboBox>(dialog, "comboNastranVersion")->currentText(), QString("Cut"));
        // Shown, the dialog makes room for all the lines of the sentence.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Makes sure that the sentence really wraps to more than three lines at this width; on a
        // single line the height check that follows would prove little.
        QVERIFY(label->heightForWidth(label->width()) > 3 * label->fontMetrics().lineSpacing());
        // The layout settles after the window is exposed, so the height is polled.
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));

        // As the main window does on a new choice: load it, then show how it went.
        connect(&dialog, &OptionsDialog::nastranVersionChanged, &dialog, [&dialog] {
            CardLibrary::load();
            dialog.showLibraryError();
        });
        control<QComboBox>(dialog, "comboNastranVersion")->setCurrentText("Good");
        QVERIFY(CardLibrary::isLoaded());
        QVERIFY(label->isHidden());
        QCOMPARE(label->text(), QString());
    }

    // The stored name Zeta is in neither folder. Where other libraries exist, the first one listed
    // replaces it, here Alpha although Beta was created first, and the change is signalled once.
    // Where there are none, the name is kept and nothing is emitted.
    void loadWithUnknownLibrary_data()
    {
        QTest::addColumn<QStringList>("libraries");
        QTest::addColumn<int>("emits");
        QTest::addColumn<QString>("key");
        QTest::newRow("other names") << QStringList {"Beta", "Alpha"} << 1 << "Alpha";
        QTest::newRow("no library") << QStringList {} << 0 << "Zeta";
    }

    void loadWithUnknownLibrary()
    {
        QFETCH(QStringList, libraries);
        QFETCH(int, emits);
        QFETCH(QString, key);
        const auto folder = libraryFolder(libraries);
        useLibraries(folder->path(), "Zeta");
        OptionsDialog dialog;
        QCOMPARE(stored("rezave/nastranVersion").toString(), key);

        // The constructor has already put the key right, before a spy could be attached. The wrong
        // name is stored again so that loadPage has to repeat the correction where its signal can
        // be counted.
        writeSettings({{"rezave/nastranVersion", "Zeta"}});
        QSignalSpy spy(&dialog, &OptionsDialog::nastranVersionChanged);
        dialog.loadPage(OptionsDialog::PageGeneral);
        QCOMPARE(spy.count(), emits);
        QCOMPARE(stored("rezave/nastranVersion").toString(), key);
        if (emits)
            QCOMPARE(spy.first().first().toString(), key);
    }

    // The text may be a list separated by semicolons, commas or blanks, or a whole dialog filter,
    // of which the part in parentheses counts. "Model (*.bdf;*.dat)" is stored as two patterns and
    // shown again as "*.bdf *.dat". An empty text gives an empty list, not a list holding one
    // empty pattern.
    void fileFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dialog filter") << "Model (*.bdf;*.dat)" << QStringList {"*.bdf", "*.dat"} << "*.bdf *.dat";
        QTest::newRow("comma and blank") << "*.bdf, *.dat" << QStringList {"*.bdf", "*.dat"} << "*.bdf *.dat";
        QTest::newRow("one") << "*.nas" << QStringList {"*.nas"} << "*.nas";
        QTest::newRow("empty") << "" << QStringList {} << "";
    }

    void fileFilter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, patterns);
        QFETCH(QString, shown);
        OptionsDialog dialog;
        auto *model = control<QLineEdit>(dialog, "leDefaultFileFilter");
        auto *result = control<QLineEdit>(dialog, "leResultFileFilter");
        // Both fields get the same text, so the model and result filters are held to the same
        // rules while each is stored under its own key.
        endEdit(model, text);
        endEdit(result, text);
        QCOMPARE(stored("rezave/fileFilterModel").toStringList(), patterns);
        QCOMPARE(stored("rezave/fileFilterResult").toStringList(), patterns);
        // Loading the page writes the stored patterns back into the fields, so what was typed is
        // replaced by its uniform spelling.
        dialog.loadPage(OptionsDialog::PageGeneral);
        QCOMPARE(model->text(), shown);
        QCOMPARE(result->text(), shown);
    }

    void profileRows()
    {
        // The first profile has a name alone, as a settings file edited by hand might; the dialog
        // has to show it without failing on the missing cells.
        writeSettings({{"contents/profiles",
                        QVariantList {QStringList {"Short"}, QStringList {"Full", "profiles/a.csv", "*.f06"}}}});
        OptionsDialog dialog;
        QStandardItemModel *model = dialog.profilesModel;
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Path"));
        QVERIFY(model->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith("[Optional]"));
        // A short row is padded with empty cells.
        QCOMPARE(model->index(0, 0).data().toString(), QString("Short"));
        QCOMPARE(model->index(0, 1).data().toString(), QString());
        QCOMPARE(model->index(0, 2).data().toString(), QString());
        QCOMPARE(model->index(1, 1).data().toString(), QString("profiles/a.csv"));
        // Loading stores nothing: the short row is still in the file.
        QCOMPARE(stored("contents/profiles").toList().size(), 2);

        // An edit stores the rows with a name and a path only.
        model->setItem(0, 2, new QStandardItem("*.bdf"));
        QVariantList rows = stored("contents/profiles").toList();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toStringList(), (QStringList {"Full", "profiles/a.csv", "*.f06"}));
        // The third cell may be empty, since a name and a path are enough to store a row. The
        // model takes ownership of the new items.
        model->appendRow({new QStandardItem("New"), new QStandardItem("b.csv"), new QStandardItem()});
        rows = stored("contents/profiles").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().toStringList(), (QStringList {"New", "b.csv", ""}));
        // The incomplete row stays on show so that the user can finish it. The next load reads the
        // file and drops it, which takes the model from 3 rows to 2 and puts "Full" first.
        QCOMPARE(model->rowCount(), 3);

        dialog.loadPage(OptionsDialog::PageContents);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QString("Full"));
    }

    // The Contents page shows the profiles' paths whole: the columns fit their texts and the
    // dialog grows, within the screen, until the table needs no scrolling.
    void profileColumnsFit()
    {
        writeSettings({{"contents/profiles",
                        QVariantList {QStringList {"F06 default", "profiles/defaultF06.csv", "*.f06"},
                                      QStringList {"BDF default", "profiles/defaultBDF.csv", "*.bdf;*.dat;*.nas"}}}});
        OptionsDialog dialog;
        // Taken before the page is shown, as the width that the dialog has to outgrow.
        const int narrow = dialog.width();
        dialog.showOnPage(OptionsDialog::PageContents);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = control<TableWidget>(dialog, "tableProfiles")->tableView();
        QTRY_VERIFY(dialog.width() > narrow);
        // A maximum of 0 means that there is nothing to scroll sideways. Like the growth of the
        // dialog, this may take some turns of the event loop, hence the polling.
        QTRY_COMPARE(view->horizontalScrollBar()->maximum(), 0);
        // QTableView makes sizeHintForColumn protected, while its base class has it public. The
        // cast gives access to it, and the virtual call still runs the table's own version.
        for (int column = 0; column < 3; ++column)
            QVERIFY(view->columnWidth(column) >= static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column));
        // The frame is measured, not just the contents, so the window border must fit on the
        // screen as well.
        QVERIFY(dialog.frameGeometry().right() <= dialog.screen()->availableGeometry().right());
    }

    void returnInSpinBoxStores()
    {
        OptionsDialog dialog;
        dialog.showOnPage(OptionsDialog::PageSearch);
        // A spin box can only take the keyboard focus in an active window, and without the focus
        // the last check of this test would mean nothing.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy spy(&dialog, &OptionsDialog::searchOptionsChanged);
        auto *spin = control<QSpinBox>(dialog, "sbSearchMaxLength");
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        spin->selectAll();
        QTest::keyClicks(spin, "4000");
        // Typing alone stores nothing. Otherwise the passing values 4, 40 and 400 would each have
        // been written on the way to 4000.
        QCOMPARE(stored("search/maxLength").toInt(), 2047);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(stored("search/maxLength").toInt(), 4000);
        // Return finishes the edit and also moves the focus away, and leaving a spin box finishes
        // an edit too. The two together must still give one signal.
        QCOMPARE(spy.count(), 1);
        // Return in a dialog usually presses its default button; here it must not close the
        // window.
        QVERIFY(dialog.isVisible());
        QVERIFY(!spin->hasFocus());
    }

    void showOnPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Search") << 16 << "pageSearch";
        QTest::newRow("Contents") << 32 << "pageContents";
        QTest::newRow("no page") << 64 << "pageGeneral";
        QTest::newRow("two pages") << 6 << "pageGeneral";
    }

    void showOnPage()
    {
        QFETCH(int, page);
        QFETCH(QString, shown);
        OptionsDialog dialog;
        // Starts from another page, so that the fallback to General for 64 and for 6, which is two
        // pages at once, is a visible change and not just the page a new dialog opens on.
        dialog.showOnPage(OptionsDialog::PageView);
        dialog.showOnPage(OptionsDialog::OptionPage(page));
        QVERIFY(dialog.isVisible());
        QCOMPARE(control<QStackedWidget>(dialog, "stackedWidget")->currentWidget()->objectName(), shown);
    }

    // The prior values differ from the defaults, so that each reset has something to change. The
    // after column lists keys that must be back at their default together with keys of other pages
    // that must not have moved. The emits follow the order of the spies list in the test. One
    // profile row means that the user's own is still there, three mean the defaults.
    void reset_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QVariantMap>("prior");
        QTest::addColumn<QVariantMap>("after");
        // nastranVersionChanged, tabBehaviorChanged, viewingDefaultsChanged, currentLineShadingChanged,
        // searchOptionsChanged
        QTest::addColumn<QList<int>>("emits");
        QTest::addColumn<int>("profileRows");

        const QVariantMap userValues {{"file/saveMode", 2},
                                      {"file/encoding", 1014},
                                      {"file/cleanWhitespace", true},
                                      {"editor/tabBehavior", 0},
                                      {"editor/tabStop", 4},
                                      {"view/gridLinesDefault", 0},
                                      {"search/findColor", QColor("#123456")},
                                      {"search/maxLength", 4000},
                                      {"contents/profiles", QVariantList {QStringList {"Mine", "mine.csv", ""}}}};
        // The File page belongs to none of the five signals, so four changed file settings emit
        // nothing, and the values of the Editor and Search pages stay.
        QTest::newRow("File page") << 2 << "Reset Current Page" << userValues
                                   << QVariantMap {{"file/saveMode", 1},
                                                   {"file/encoding", 106},
                                                   {"file/cleanWhitespace", false},
                                                   {"editor/tabBehavior", 0},
                                                   {"search/maxLength", 4000}}
                                   << QList<int> {0, 0, 0, 0, 0} << 1;
        QTest::newRow("Editor from Normal")
            << 4 << "Reset Current Page" << userValues
            << QVariantMap {{"editor/tabBehavior", 1}, {"editor/tabStop", 8}, {"file/saveMode", 2}}
            << QList<int> {0, 1, 0, 0, 0} << 1;
        // A colour and a number on this page both change, yet the receivers are told once.
        QTest::newRow("Search colour") << 16 << "Reset Current Page" << userValues
                                       << QVariantMap {{"search/findColor", QColor("#ccffcc")},
                                                       {"search/maxLength", 2047}}
                                       << QList<int> {0, 0, 0, 0, 1} << 1;
        // The shading count is 0 even though everything is reset, because the prior values leave
        // that colour at its default. The other four each have a change to report.
        QTest::newRow("ALL while General") << 1 << "Reset ALL Options" << userValues
                                           << QVariantMap {{"rezave/libraryPath", "./libraries"},
                                                           {"rezave/nastranVersion", "NX Nastran 10"},
                                                           {"editor/tabStop", 8},
                                                           {"view/gridLinesDefault", 3}}
                                           << QList<int> {1, 1, 1, 0, 1} << 3;
        QTest::newRow("Cancel") << 16 << "Cancel" << userValues
                                << QVariantMap {{"search/findColor", QColor("#123456")}, {"search/maxLength", 4000}}
                                << QList<int> {0, 0, 0, 0, 0} << 1;
    }

    void reset()
    {
        QFETCH(int, page);
        QFETCH(QString, answer);
        QFETCH(QVariantMap, prior);
        QFETCH(QVariantMap, after);
        QFETCH(QList<int>, emits);
        QFETCH(int, profileRows);
        const auto folder = libraryFolder({"Alpha"});
        writeSettings(prior);
        // Comes after the prior values, and the folder must live to the end of the test because
        // the dialog lists its library. It also gives the row that resets everything a folder and
        // a library name to change.
        useLibraries(folder->path(), "Alpha");
        OptionsDialog dialog;
        dialog.showOnPage(OptionsDialog::OptionPage(page));

        // The spies are created after the page was shown, so what loading emits is not counted as
        // an effect of the reset.
        QSignalSpy version(&dialog, &OptionsDialog::nastranVersionChanged);
        QSignalSpy tab(&dialog, &OptionsDialog::tabBehaviorChanged);
        QSignalSpy view(&dialog, &OptionsDialog::viewingDefaultsChanged);
        QSignalSpy shading(&dialog, &OptionsDialog::currentLineShadingChanged);
        QSignalSpy search(&dialog, &OptionsDialog::searchOptionsChanged);
        const QList<QSignalSpy *> spies {&version, &tab, &view, &shading, &search};

        ModalAnswerer answerer;
        answerer.press(answer);
        control<QPushButton>(dialog, "pbReset")->click();
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box &box = answerer.boxes().first();
        // The text must name the page that is current in the list, so that the user can see what
        // "Reset Current Page" would apply to.
        QVERIFY(box.text.contains(QString("('%1')").arg(dialog.findChild<QListWidget *>()->currentItem()->text())));
        // Cancel is the default, so pressing Return without reading loses nothing.
        QCOMPARE(box.defaultButton, QString("Cancel"));

        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QVariant value = stored(it.key());
            // Colours are compared as colours; the remaining values as strings, because numbers
            // and flags may come back from the file as text.
            if (it.value().userType() == QMetaType::QColor)
                QCOMPARE(value.value<QColor>(), it.value().value<QColor>());
            else
                QCOMPARE(value.toString(), it.value().toString());
        }
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies.at(i)->count(), emits.at(i));
        // The default tab behaviour is 1, which the signal reports as true.
        if (tab.count())
            QCOMPARE(tab.first().first().toBool(), true);
        // The name in the signal must match the stored one, or a receiver that reads the settings
        // would load a different library from the one announced.
        if (version.count())
            QCOMPARE(version.first().first().toString(), stored("rezave/nastranVersion").toString());
        // The shared model follows at once.
        QCOMPARE(dialog.profilesModel->rowCount(), profileRows);
        QCOMPARE(stored("contents/profiles").toList().size(), profileRows);

        // A reset that changes nothing tells nobody.
        if (page != OptionsDialog::PageGeneral && answer != "Cancel") {
            // The spies are emptied, so the counts after the second reset belong to it alone. The
            // page is at its defaults by then, and the box still asks, but no signal may follow.
            for (QSignalSpy *spy : spies)
                spy->clear();
            answerer.press("Reset Current Page");
            control<QPushButton>(dialog, "pbReset")->click();
            QVERIFY_ANSWERED(answerer);
            for (QSignalSpy *spy : spies)
                QCOMPARE(spy->count(), 0);
        }
    }

    // Themes 0 and 2 are equally dark, so that change brings just the restart notice. Going from 2
    // to 4 changes the darkness, so the user is first asked about the colours: Yes stores the
    // three dark ones, No keeps the light ones. Choosing 4 again does nothing, and the stored
    // colours are not adjusted to fit it.
    void theme_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("colors");
        const QStringList light {"#ffff99", "#ccffcc", "#ffcccc"};
        QTest::newRow("0 to 2") << 0 << 2 << 0 << false << light;
        QTest::newRow("2 to 4 yes") << 2 << 4 << int(QMessageBox::Yes) << true
                                    << QStringList {"#46461c", "#156415", "#641515"};
        QTest::newRow("2 to 4 no") << 2 << 4 << int(QMessageBox::No) << true << light;
        QTest::newRow("4 to 4") << 4 << 4 << 0 << false << light;
    }

    void theme()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QStringList, colors);
        writeSettings({{"rezave/theme", from}});
        OptionsDialog dialog;
        auto *combo = control<QComboBox>(dialog, "comboTheme");
        QCOMPARE(combo->currentIndex(), from);
        ModalAnswerer answerer;
        // The answers are queued in the order the boxes appear, the question about the colours
        // before the restart notice.
        if (asked)
            answerer.press(QMessageBox::StandardButton(answer));
        if (from != to)
            answerer.press(QMessageBox::Ok);
        combo->setCurrentIndex(to);
        // Setting the index from code does not emit activated, which comes from a user's choice,
        // so it is emitted by hand. For 4 to 4 it is also the only signal, as the index does not
        // change.
        emit combo->activated(to);
        QVERIFY_ANSWERED(answerer);
        // This gives one box for 0 to 2, two for 2 to 4 and none for 4 to 4.
        QCOMPARE(answerer.boxes().size(), int(asked) + int(from != to));
        if (from != to) {
            QCOMPARE(answerer.boxes().last().text, QString("Please restart the application to see the theme change."));
            QCOMPARE(answerer.boxes().last().title, QCoreApplication::applicationName() + " - Options");
        }
        if (asked)
            QVERIFY(answerer.boxes().first().text.startsWith("You are changing the theme darkness."));
        // The theme is stored even when the answer was No, which refuses the new colours and not
        // the theme.
        QCOMPARE(stored("rezave/theme").toInt(), to);
        QCOMPARE(stored("view/currentLineShading").value<QColor>().name(), colors.at(0));
        QCOMPARE(stored("search/findColor").value<QColor>().name(), colors.at(1));
        QCOMPARE(stored("search/replaceColor").value<QColor>().name(), colors.at(2));
    }

    // The key column names a value that must go when the box is confirmed and stay when it is
    // cancelled. Resetting the window states has no signal of its own among these, so its rows
    // watch the favorites signal, which must stay silent.
    void confirmedRemovals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("histories") << "tbResetHistories" << int(QMessageBox::Ok) << "search/history/find"
                                   << QByteArray(SIGNAL(searchHistoryCleared()));
        QTest::newRow("histories kept") << "tbResetHistories" << int(QMessageBox::Cancel) << "search/history/find"
                                        << QByteArray(SIGNAL(searchHistoryCleared()));
        QTest::newRow("favorites") << "tbResetFavorites" << int(QMessageBox::Ok) << "search/favorites/a"
                                   << QByteArray(SIGNAL(searchFavoritesCleared()));
        QTest::newRow("window states") << "pbResetState" << int(QMessageBox::Ok) << "mainWindowState"
                                       << QByteArray(SIGNAL(searchFavoritesCleared()));
        QTest::newRow("window states kept") << "pbResetState" << int(QMessageBox::Cancel) << "mainWindowState"
                                            << QByteArray(SIGNAL(searchFavoritesCleared()));
    }

    void confirmedRemovals()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QString, key);
        QFETCH(QByteArray, signal);
        // The history count is stored next to the histories because its key begins with the same
        // letters as "search/history/find". Removing the histories must take the group and not
        // each key with that beginning, so the 7 has to survive.
        writeSettings({{key, "x"}, {"helpWindowGeometry", "x"}, {"search/historyCount", 7}});
        OptionsDialog dialog;
        QSignalSpy spy(&dialog, signal.constData());
        ModalAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        // Looked up as QAbstractButton because the rows name both tool buttons and push buttons.
        control<QAbstractButton>(dialog, button.toLatin1().constData())->click();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().first().defaultButton, QString("Cancel"));
        const bool removed = answer == QMessageBox::Ok;
        QCOMPARE(DSettings().contains(key), !removed);
        QCOMPARE(stored("search/historyCount").toInt(), 7);
        // This button removes the saved state of the help window along with that of the main
        // window and leaves the mainWindowReset flag behind. After Cancel the flag is missing,
        // which reads as false.
        if (button == "pbResetState") {
            QCOMPARE(DSettings().contains("helpWindowGeometry"), !removed);
            QCOMPARE(stored("mainWindowReset").toBool(), removed);
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), int(removed));
        }
    }

    // A chosen colour has to be stored, signalled once and shown on the button. The cancelled row
    // runs the same path with the chooser rejected and expects the old colour and no signal.
    void colorChooser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("find") << "tbFindColor"
                              << "search/findColor" << QByteArray(SIGNAL(searchOptionsChanged())) << true;
        QTest::newRow("find cancelled") << "tbFindColor"
                                        << "search/findColor" << QByteArray(SIGNAL(searchOptionsChanged())) << false;
        QTest::newRow("shading") << "tbCurrentLineShadingColor"
                                 << "view/currentLineShading" << QByteArray(SIGNAL(currentLineShadingChanged()))
                                 << true;
    }

    void colorChooser()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QByteArray, signal);
        QFETCH(bool, chosen);
        OptionsDialog dialog;
        // The constructor has already stored the defaults, so this is a real colour that the
        // cancelled row can be compared with.
        const QColor before = stored(key).value<QColor>();
        QSignalSpy spy(&dialog, signal.constData());
        ModalAnswerer answerer;
        if (chosen) {
            answerer.answer("QColorDialog", [](QWidget *modal) {
                // The handler is registered for the class name QColorDialog, and the cast relies
                // on that. Accepting the dialog lets the click below return.
                auto *colors = static_cast<QColorDialog *>(modal);
                colors->setCurrentColor(QColor("#102030"));
                colors->accept();
            });
        } else {
            answerer.rejectDialog();
        }
        auto *tool = control<QToolButton>(dialog, button.toLatin1().constData());
        tool->click();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(spy.count(), int(chosen));
        QCOMPARE(stored(key).value<QColor>(), chosen ? QColor("#102030") : before);
        // The style sheet is compared as a whole, because it is how the button shows the chosen
        // colour; a change of its border breaks this line too.
        if (chosen)
            QCOMPARE(tool->styleSheet(), QString("background-color: #102030; border: 1px solid black"));
    }

    void helpKey()
    {
        OptionsDialog dialog;
        dialog.showOnPage(OptionsDialog::PageEditor);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy spy(&dialog, &OptionsDialog::helpRequested);
        // The key goes to a combo box on the page and not to the dialog itself, so this shows that
        // F1 works from inside a control. The signal's argument is the name under which the help
        // is asked for.
        QTest::keyClick(control<QComboBox>(dialog, "comboTabBehavior"), Qt::Key_F1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QString("OptionsDialog"));
    }
};

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
