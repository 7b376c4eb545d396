#include "app/darkiconstyle.h"
#include "app/theme.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QtTest>

namespace {

// A 16 x 16 picture: a filled square of one colour, with a border of another when given.
QImage square(const QColor &fill, const QColor &border = QColor(), int borderWidth = 0)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(2, 2, 12, 12), border.isValid() ? border : fill);
    if (border.isValid())
        painter.fillRect(QRect(2 + borderWidth, 2 + borderWidth, 12 - 2 * borderWidth, 12 - 2 * borderWidth), fill);
    return image;
}

// The lightest pixel of an area of an image.
qreal lightest(const QImage &image, const QRect &area)
{
    qreal found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            found = qMax(found, QColor(image.pixel(x, y)).lightnessF());
    return found;
}

} // namespace

class TestDarkIconStyle : public QObject
{
    Q_OBJECT

private slots:
    void isDark_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("dark");
        QTest::newRow("black symbol") << square(Qt::black) << true;
        QTest::newRow("dark grey symbol") << square(QColor(0x40, 0x40, 0x40)) << true;
        QTest::newRow("coloured") << square(QColor(0x20, 0x80, 0x20)) << false;
        QTest::newRow("coloured with a dark outline") << square(Qt::green, Qt::black, 2) << false;
        QTest::newRow("light") << square(Qt::white) << false;
        QImage empty(16, 16, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        QTest::newRow("transparent") << empty << false;
    }

    void isDark()
    {
        QFETCH(QImage, image);
        QFETCH(bool, dark);
        QCOMPARE(DarkIconStyle::isDark(image), dark);
    }

    // On a dark background a black symbol is drawn light, its transparency kept; a coloured
    // picture is drawn as it is.
    void drawnPictures_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("drawn");
        QTest::newRow("black") << QColor(Qt::black) << QColor::fromHslF(0, 0, 0.8);
        QTest::newRow("green") << QColor(0x20, 0x80, 0x20) << QColor(0x20, 0x80, 0x20);
    }

    void drawnPictures()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, drawn);
        DarkIconStyle style(QStyleFactory::create("fusion"));
        QImage canvas(32, 32, QImage::Format_ARGB32);
        canvas.fill(QColor(0x40, 0x40, 0x40));
        QPainter painter(&canvas);
        style.drawItemPixmap(&painter, QRect(8, 8, 16, 16), Qt::AlignCenter, QPixmap::fromImage(square(colour)));
        painter.end();
        QCOMPARE(QColor(canvas.pixel(16, 16)).name(), drawn.name());
        QCOMPARE(QColor(canvas.pixel(9, 9)).name(), QString("#404040"));
    }

    // A coloured picture drawn with dark grey strokes has them drawn light, and its dark colours
    // lighter, hues kept; a dark coloured picture without them is drawn as it is.
    void strokes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("strokes");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("inside");
        const QString grey = QColor::fromHslF(0, 0, 0.8).name();
        QTest::newRow("green with black strokes") << square(Qt::green, Qt::black, 2) << true << grey << "#00ff00";
        QTest::newRow("dark blue with black strokes")
            << square(QColor(0x20, 0x40, 0xa0), Qt::black, 2) << true << grey
            << QColor::fromHslF(QColor(0x20, 0x40, 0xa0).hslHueF(), QColor(0x20, 0x40, 0xa0).hslSaturationF(),
                                0.8 * (1 - QColor(0x20, 0x40, 0xa0).lightnessF()))
                   .name();
        QTest::newRow("dark colour alone") << square(QColor(0x20, 0x80, 0x20)) << false << "#208020"
                                           << "#208020";
    }

    void strokes()
    {
        QFETCH(QImage, image);
        QFETCH(bool, strokes);
        QCOMPARE(DarkIconStyle::hasDarkStrokes(image), strokes);
        const QImage shown = DarkIconStyle::shown(QPixmap::fromImage(image)).toImage();
        QTEST(QColor(shown.pixel(2, 2)).name(), "border");
        QTEST(QColor(shown.pixel(8, 8)).name(), "inside");
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    }

    // The tool bar's Find and Word Wrap pictures stand out on the dark palette's background: most
    // of each differs from it in lightness by a fifth or more.
    void findAndWordWrapStandOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("find") << "find.png";
        QTest::newRow("word wrap") << "wordwrap.png";
    }

    void findAndWordWrapStandOut()
    {
        QFETCH(QString, name);
        const QImage picture(QDir(QStringLiteral(CORVALE_SOURCE_DIR)).filePath("resources/icons/" + name));
        QVERIFY(!picture.isNull());
        const QImage shown = DarkIconStyle::shown(QPixmap::fromImage(picture)).toImage();
        const qreal background = Theme::darkPalette(QPalette()).color(QPalette::Button).lightnessF();
        qreal apart = 0;
        qreal weight = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor colour = QColor::fromRgba(shown.pixel(x, y));
                weight += colour.alphaF();
                if (qAbs(colour.lightnessF() - background) >= 0.2)
                    apart += colour.alphaF();
            }
        }
        QVERIFY2(apart / weight >= 0.75, qPrintable(QString::number(apart / weight)));
    }

    // Qt's own dark symbols, drawn as tool buttons and menus draw them.
    void styleSymbolsAndMenus()
    {
        DarkIconStyle style(QStyleFactory::create("fusion"));
        const QPixmap extension = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16);
        QVERIFY(DarkIconStyle::isDark(extension.toImage()));
        QVERIFY(!DarkIconStyle::isDark(DarkIconStyle::shown(extension).toImage()));

        QMenu menu;
        menu.setStyle(&style);
        menu.setPalette(Theme::darkPalette(style.standardPalette()));
        menu.addAction(QIcon(QPixmap::fromImage(square(Qt::black))), QString());
        const QImage shown = menu.grab().toImage();
        const QRect icon = menu.actionGeometry(menu.actions().first());
        QVERIFY2(lightest(shown, icon) > 0.7, qPrintable(QString::number(lightest(shown, icon))));
    }
};

QTEST_MAIN(TestDarkIconStyle)
#include "tst_darkiconstyle.moc"
