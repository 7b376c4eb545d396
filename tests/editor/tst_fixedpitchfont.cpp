/*
 * Checks that the fonts handed out for 8 and 10 points are fixed pitch, keep the size asked for
 * and set letters in equal columns.
 */
#include "editor/fixedpitchfont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

class TestFixedPitchFont : public QObject
{
    Q_OBJECT

private slots:
    void fixedPitchAtSize_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("output") << 8;
        QTest::newRow("editor") << 10;
    }

    // Under offscreen the system fixed font is proportional; the fallback must still give columns.
    void fixedPitchAtSize()
    {
        QFETCH(int, pointSize);
        const QFont font = FixedPitchFont::font(pointSize);
        QVERIFY(QFontInfo(font).fixedPitch());
        QCOMPARE(font.pointSize(), pointSize);
        const QFontMetrics metrics(font);
        // Measured as well as asked: four narrow letters must take the width of four wide ones.
        QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    }
};

QTEST_MAIN(TestFixedPitchFont)
#include "tst_fixedpitchfont.moc"
