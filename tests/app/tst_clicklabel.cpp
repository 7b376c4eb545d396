/*
 * Checks ClickLabel through its public face: the state from isActive(), the values carried by
 * triggered, and the colour in the style sheet. The application palette is set once, before a
 * label exists, and the expected style sheets are built from the same two constants. One test
 * drives labels by double clicks, the other by setActive(), which must change state and colour
 * without a signal.
 */
#include "app/clicklabel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

// Labels under an application palette whose active and disabled text colours differ.
class TestClickLabel : public QObject
{
    Q_OBJECT

private:
    // Compared as text within the style sheet, so the spelling counts, lower case included.
    static constexpr const char *activeColour = "#123456";
    static constexpr const char *inactiveColour = "#a0b0c0";

private slots:
    void initTestCase()
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(activeColour));
        // Same colour as the Active group, so the result does not depend on whether a window has
        // the focus.
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(activeColour));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(inactiveColour));
        QApplication::setPalette(palette);
    }

    void doubleClicks_data()
    {
        QTest::addColumn<bool>("toggles");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("toggling, none") << true << 0 << false << QList<bool> {};
        QTest::newRow("toggling, one") << true << 1 << true << QList<bool> {true};
        QTest::newRow("toggling, two") << true << 2 << false << QList<bool> {true, false};
        // A label that does not toggle stays inactive, yet each double click still emits, with
        // false: two clicks give false, false, where a toggling label gives true, false.
        QTest::newRow("fixed, one") << false << 1 << false << QList<bool> {false};
        QTest::newRow("fixed, two") << false << 2 << false << QList<bool> {false, false};
    }

    void doubleClicks()
    {
        QFETCH(bool, toggles);
        QFETCH(int, clicks);
        QFETCH(bool, active);
        QFETCH(QList<bool>, emitted);
        ClickLabel label(" INS  ", toggles);
        QCOMPARE(label.text(), " INS  ");
        QVERIFY(!label.parent());
        QSignalSpy triggered(&label, &ClickLabel::triggered);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseDClick(&label, Qt::LeftButton);
        QCOMPARE(label.isActive(), active);
        QList<bool> values;
        for (const QList<QVariant> &arguments : triggered)
            values << arguments.at(0).toBool();
        QCOMPARE(values, emitted);
        QCOMPARE(label.styleSheet(), QString("color : ") + (active ? activeColour : inactiveColour));
    }

    // Showing a state is silent and repaints the colour of that state.
    void setActive()
    {
        ClickLabel label(" CAP  ", true);
        QSignalSpy triggered(&label, &ClickLabel::triggered);
        label.setActive(true);
        QVERIFY(label.isActive());
        QCOMPARE(label.styleSheet(), QString("color : ") + activeColour);
        label.setActive(false);
        QCOMPARE(label.styleSheet(), QString("color : ") + inactiveColour);
        // Counted after both calls, so neither switching on nor switching off may emit.
        QCOMPARE(triggered.count(), 0);
    }
};

QTEST_MAIN(TestClickLabel)
#include "tst_clicklabel.moc"
