/*
 * Runs the drawing scripts of the source tree and compares what they draw with the pictures in
 * resources/icons. The data function makes one row per script; the test function runs that script
 * with a scratch folder as its argument and compares the PNG files it finds there.
 */
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtTest>

// The icon scripts draw exactly the committed pictures.
class TestIcons : public QObject
{
    Q_OBJECT

    static QString sourcePath(const QString &relative)
    {
        return QDir(QStringLiteral(CORVALE_SOURCE_DIR)).filePath(relative);
    }

private slots:
    void scriptsDrawCommittedIcons_data()
    {
        QTest::addColumn<QString>("script");
        const QDir scripts(sourcePath(QStringLiteral("scripts")));
        const QStringList names = scripts.entryList({QStringLiteral("draw-*.py")}, QDir::Files, QDir::Name);
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << scripts.filePath(name);
    }

    void scriptsDrawCommittedIcons()
    {
        QFETCH(QString, script);
        ScratchFolder folder;
        // The system interpreter, which has the Pillow the scripts draw with.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
            ? QStringLiteral("/usr/bin/python3")
            : QStringLiteral("python3");
        QProcess process;
        // With stderr merged into stdout, the readAll() below also returns a Python traceback as
        // the failure message.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(python, {script, folder.path()});
        // Also false when the interpreter could not be started, which errorString() then tells
        // apart from a run of over two minutes.
        QVERIFY2(process.waitForFinished(120000), qPrintable(process.errorString()));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAll().constData());

        const QStringList drawn = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QVERIFY(!drawn.isEmpty());
        const QDir committed(sourcePath(QStringLiteral("resources/icons")));
        for (const QString &name : drawn) {
            const QImage expected(committed.filePath(name));
            QVERIFY2(!expected.isNull(), qPrintable(name + QStringLiteral(" is not committed")));
            const QImage image(QDir(folder.path()).filePath(name));
            // Images of different formats may compare unequal despite equal pixels, so both are
            // brought to one format first.
            QVERIFY2(image.convertToFormat(QImage::Format_ARGB32) == expected.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(name + QStringLiteral(" differs from the committed picture")));
        }
    }
};

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
