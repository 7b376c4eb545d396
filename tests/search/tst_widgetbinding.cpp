/*
 * Checks that each kind of WidgetBinding moves a setting into its control and back. Controls holds
 * one set of widgets, builds a binding by the name of its kind and describes the resulting state
 * as text, so that loadAndSave can run every kind through one table. A row stores a value or
 * leaves the key out, loads, compares the state, then saves and reads the key again. A second test
 * joins several bindings into one SettingBindings. init clears the settings before every row,
 * since all rows share the same key.
 */
#include "core/settings/dsettings.h"
#include "core/settings/settingbindings.h"
#include "search/widgetbinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// One control of each kind, bound to the key "tool/key" by the binding of a kind's name.
struct Controls
{
    Controls()
    {
        // Radio buttons exclude each other only under a common parent, so both get one here.
        for (QRadioButton *button : {&on, &off})
            button->setParent(&radios);
        // Starts on the side that the default of the "choice" binding does not pick, so that its
        // default row shows a real change.
        off.setChecked(true);
        group.setCheckable(true);
        // Four entries make 0 to 3 the valid indexes, which the rows with 9 and -2 go beyond.
        combo.addItems({"a", "b", "c", "d"});
        history.setEditable(true);
        // Entries from before the load; they must be gone afterwards, even when nothing is stored.
        history.addItems({"old 1", "old 2"});
        // A spin box ends at 99 by default, which would cut the binding's default of 100.
        spin.setRange(0, 1000);
    }

    SettingBinding binding(const QString &kind)
    {
        const QString key = QStringLiteral("tool/key");
        using W = WidgetBinding;
        // The functions refer to local variables and are called before this method returns. The
        // binding that comes out points to the controls, so it must not outlive this object. An
        // unknown kind finds an empty function, and calling that throws.
        const QHash<QString, std::function<SettingBinding()>> bindings {
            {"check", [&] { return W::checked(&check, key, true); }},
            {"radio", [&] { return W::checked(&off, key); }},
            {"group", [&] { return W::checked(&group, key, true); }},
            {"choice", [&] { return W::choice(&on, &off, key, true); }},
            {"index", [&] { return W::index(&combo, key, 1); }},
            {"bounded", [&] { return W::boundedIndex(&combo, key); }},
            {"text", [&] { return W::text(&edit, key); }},
            {"value", [&] { return W::value(&spin, key, 100); }},
            {"first", [&] { return W::history(&history, key, W::Paths, W::FirstEntry, 3); }},
            {"kept", [&] { return W::history(&history, key, W::Typed, W::KeptText, 3); }},
            {"keptIfAny", [&] { return W::history(&history, key, W::Paths, W::KeptTextIfAny, 3); }},
        };
        return bindings.value(kind)();
    }

    // What the control of a kind shows, as text.
    QString state(const QString &kind) const
    {
        if (kind == "check")
            return check.isChecked() ? "on" : "off";
        // The flags are inserted as numbers, so a checked "off" button reads "on 0, off 1".
        if (kind == "radio" || kind == "choice")
            return QString("on %1, off %2").arg(on.isChecked()).arg(off.isChecked());
        if (kind == "group")
            return group.isChecked() ? "on" : "off";
        if (kind == "index" || kind == "bounded")
            return QString::number(combo.currentIndex());
        if (kind == "text")
            return edit.text();
        if (kind == "value")
            return QString::number(spin.value());
        // Lists the entries and then the edit text behind a bar, so an empty history with no text
        // gives " | ".
        QStringList items;
        for (int i = 0; i < history.count(); ++i)
            items << history.itemText(i);
        return items.join(',') + " | " + history.currentText();
    }

    QCheckBox check;
    // Must be declared before the two buttons. Members are destroyed in reverse order, so the
    // buttons leave their parent first; the other way round, the parent would delete them as its
    // children.
    QWidget radios;
    QRadioButton on;
    QRadioButton off;
    QGroupBox group;
    QComboBox combo;
    QLineEdit edit;
    QSpinBox spin;
    QComboBox history;
};

} // namespace

class TestWidgetBinding : public QObject
{
    Q_OBJECT

    // A value read back from the file as the type it was written with.
    static bool sameValue(const QVariant &read, const QVariant &expected)
    {
        // Lists are compared through toStringList, because a settings file may return a list of
        // one entry or none as another type.
        if (expected.userType() == QMetaType::QStringList)
            return read.toStringList() == expected.toStringList();
        // A settings file can return a number or a flag as text, so "7" is converted to int before
        // it is compared with 7. A value that cannot be converted counts as different.
        QVariant converted = read;
        return converted.convert(expected.userType()) && converted == expected;
    }

private slots:
    void init()
    {
        DSettings settings;
        settings.clear();
    }

    void loadAndSave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("stored"); // invalid: the key is missing
        QTest::addColumn<QString>("shown"); // the history's text before the load
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("state");

        const QVariant none;
        const QStringList three {"/a/b", "c d", "/e"};
        QTest::newRow("check default") << "check" << none << "" << QVariant(true) << "on";
        QTest::newRow("check stored") << "check" << QVariant(false) << "" << QVariant(false) << "off";
        // A false value cannot uncheck a radio button: the checked one stays.
        QTest::newRow("radio false") << "radio" << QVariant(false) << "" << QVariant(true) << "on 0, off 1";
        QTest::newRow("group default") << "group" << none << "" << QVariant(true) << "on";
        QTest::newRow("group stored") << "group" << QVariant(false) << "" << QVariant(false) << "off";
        QTest::newRow("choice default") << "choice" << none << "" << QVariant(true) << "on 1, off 0";
        QTest::newRow("choice false") << "choice" << QVariant(false) << "" << QVariant(false) << "on 0, off 1";
        QTest::newRow("index default") << "index" << none << "" << QVariant(1) << "1";
        QTest::newRow("index stored") << "index" << QVariant(3) << "" << QVariant(3) << "3";
        // The plain index passes 9 on to the combo box, which then has no current entry, and -1 is
        // saved. The bounded binding turns 9 into 3 and -2 into 0.
        QTest::newRow("index beyond") << "index" << QVariant(9) << "" << QVariant(-1) << "-1";
        QTest::newRow("bounded default") << "bounded" << none << "" << QVariant(0) << "0";
        QTest::newRow("bounded beyond") << "bounded" << QVariant(9) << "" << QVariant(3) << "3";
        QTest::newRow("bounded below") << "bounded" << QVariant(-2) << "" << QVariant(0) << "0";
        QTest::newRow("text default") << "text" << none << "" << QVariant(QString()) << "";
        QTest::newRow("text stored") << "text" << QVariant("x/y") << "" << QVariant("x/y") << "x/y";
        QTest::newRow("value default") << "value" << none << "" << QVariant(100) << "100";
        QTest::newRow("value stored") << "value" << QVariant(7) << "" << QVariant(7) << "7";
        QTest::newRow("first entry") << "first" << QVariant(three) << "typed" << QVariant(three)
                                     << "/a/b,c d,/e | /a/b";
        // With nothing stored, both the old entries and the typed text are removed.
        QTest::newRow("first of none") << "first" << none << "typed" << QVariant(QStringList()) << " | ";
        QTest::newRow("kept text") << "kept" << QVariant(three) << "typed" << QVariant(three) << "/a/b,c d,/e | typed";
        // KeptText keeps even an empty text, while KeptTextIfAny falls back to the first entry,
        // "/a/b", in the row "kept no text".
        QTest::newRow("kept empty text") << "kept" << QVariant(three) << "" << QVariant(three) << "/a/b,c d,/e | ";
        QTest::newRow("kept text if any")
            << "keptIfAny" << QVariant(three) << "typed" << QVariant(three) << "/a/b,c d,/e | typed";
        QTest::newRow("kept no text") << "keptIfAny" << QVariant(three) << "" << QVariant(three)
                                      << "/a/b,c d,/e | /a/b";
        // Four paths are stored and the limit is 3, so "/f" is dropped on loading and is absent
        // from what is saved.
        QTest::newRow("history limit") << "first" << QVariant(three + QStringList {"/f"}) << "" << QVariant(three)
                                       << "/a/b,c d,/e | /a/b";
    }

    void loadAndSave()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QVariant, saved);
        QFETCH(QString, state);
        if (stored.isValid())
            DSettings().setValue("tool/key", stored);
        Controls controls;
        // Typed before the load, since the kinds of history differ in what they do with such a
        // text.
        controls.history.setEditText(shown);
        const SettingBinding binding = controls.binding(kind);
        QCOMPARE(binding.key(), QString("tool/key"));
        binding.load(DSettings());
        QCOMPARE(controls.state(kind), state);
        // Loading writes nothing; saving stores what the control shows.
        QCOMPARE(DSettings().contains("tool/key"), stored.isValid());
        {
            // The inner block ends the writing settings object before the value is read back
            // through another.
            DSettings settings;
            binding.save(settings);
        }
        QVERIFY(sameValue(DSettings().value("tool/key"), saved));
    }

    // The bindings of an owner load and save in their order, each under its own key.
    void bindings()
    {
        Controls controls;
        SettingBindings bindings {WidgetBinding::checked(&controls.check, "tool/check"),
                                  WidgetBinding::text(&controls.edit, "tool/text")};
        // Appends a whole list, so the new key comes after the two given at construction.
        bindings << SettingBindings {WidgetBinding::value(&controls.spin, "tool/value", 5)};
        QCOMPARE(bindings.keys(), (QStringList {"tool/check", "tool/text", "tool/value"}));
        // Only this key is stored, so one load shows both a stored text and the default of 5 for
        // the spin box.
        DSettings().setValue("tool/text", "stored");
        bindings.load(DSettings());
        QCOMPARE(controls.edit.text(), QString("stored"));
        QCOMPARE(controls.spin.value(), 5);
        controls.check.setChecked(true);
        {
            DSettings settings;
            bindings.save(settings);
        }
        const DSettings settings;
        QCOMPARE(settings.value("tool/check").toBool(), true);
        QCOMPARE(settings.value("tool/text").toString(), QString("stored"));
        QCOMPARE(settings.value("tool/value").toInt(), 5);
    }
};

QTEST_MAIN(TestWidgetBinding)
#include "tst_widgetbinding.moc"
