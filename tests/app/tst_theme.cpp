/*
 * Checks how a theme number turns into a style name and a dark flag, and which style sheet and
 * palette the dark look gets. The mapping is driven by a table of rows. The other slots pass fixed
 * colors in and compare what comes back, and the class keeps no state between slots.
 */
#include "app/theme.h"

#include <QtTest>

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<bool>("dark");
        // A number below the list gives the light look without a style name, the same as 0.
        QTest::newRow("-1") << -1 << "" << false;
        QTest::newRow("0 Default") << 0 << "" << false;
        QTest::newRow("1 Windows") << 1 << "windows" << false;
        QTest::newRow("2 Fusion") << 2 << "fusion" << false;
        QTest::newRow("3 Default - Dark") << 3 << "" << true;
        QTest::newRow("4 Windows - Dark") << 4 << "windows" << true;
        QTest::newRow("5 Fusion - Dark") << 5 << "fusion" << true;
        // A number above the list, 7, has no style name but still counts as dark.
        QTest::newRow("7") << 7 << "" << true;
    }

    void choice()
    {
        QFETCH(int, theme);
        QFETCH(QString, styleName);
        QFETCH(bool, dark);
        const Theme::Choice choice = Theme::choice(theme);
        QCOMPARE(choice.styleName, styleName);
        QCOMPARE(choice.dark, dark);
    }

    void darkStyleSheet()
    {
        QCOMPARE(Theme::darkStyleSheet(QColor(0x30, 0x8c, 0xc6)),
                 QString("* {color: #c0c0c0;}*:disabled {color: #707070; font-style: normal;}"
                         "QMenu, QRadioButton, QCheckBox, QPushButton {background: #404040;}"
                         "QWidget::item:selected {background: #308cc6;}"
                         "QWidget::item:disabled:selected {background: #505050;}"));
    }

    void darkPalette()
    {
        QPalette base;
        base.setColor(QPalette::Link, QColor(0x00, 0x00, 0x80));
        base.setColor(QPalette::Text, QColor(0x11, 0x22, 0x33));
        const QPalette dark = Theme::darkPalette(base);
        QCOMPARE(dark.color(QPalette::Inactive, QPalette::AlternateBase).name(), QString("#303030"));
        QCOMPARE(dark.color(QPalette::Disabled, QPalette::Window).name(), QString("#606060"));
        QCOMPARE(dark.color(QPalette::Active, QPalette::Window).name(), QString("#404040"));
        QCOMPARE(dark.color(QPalette::Disabled, QPalette::WindowText).name(), QString("#707070"));
        // lighter(150) multiplies the HSV value by 1.5, so the link color #000080 is expected to
        // become #0000c0.
        QCOMPARE(dark.color(QPalette::Link), QColor(0x00, 0x00, 0x80).lighter(150));
        // The text color must come through from the base palette unchanged.
        QCOMPARE(dark.color(QPalette::Text), QColor(0x11, 0x22, 0x33));
    }
};

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
