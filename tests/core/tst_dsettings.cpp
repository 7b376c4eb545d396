/*
 * Checks the settings store from the outside: an INI file beside the executable, empty values for
 * absent keys, and values that outlive the object that wrote them. That file is removed before
 * each test, so no test reads keys left by another.
 */
#include "core/settings/dsettings.h"

#include <QColor>
#include <QFile>
#include <QtTest>

class TestDSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(DSettings::settingsFilePath()); }

    void fileBesideExecutable()
    {
        DSettings settings;
        QCOMPARE(settings.fileName(), QCoreApplication::applicationDirPath() + "/Corvale.ini");
        QCOMPARE(settings.format(), QSettings::IniFormat);
    }

    void missingKeysReadAsEmpty()
    {
        DSettings settings;
        QCOMPARE(settings.value("file/saveMode").toInt(), 0);
        QCOMPARE(settings.value("view/gridLines").toBool(), false);
        QCOMPARE(settings.value("rezave/tagStr").toString(), QString());
        QCOMPARE(settings.value("rezave/fileFilterModel").toStringList(), QStringList());
        QVERIFY(!settings.value("view/currentLineShading").value<QColor>().isValid());
        QCOMPARE(settings.value("editor/tabStop", 8).toInt(), 8);
    }

    void writeSeenByLaterInstance()
    {
        {
            // The inner scope ends the writer before the reader is made, so the values must come
            // from the store. The 0 written must win over the reader's default of 8.
            DSettings writer;
            writer.setValue("rezave/fileFilterModel", QStringList {"*.nas", "*.dat"});
            writer.setValue("editor/tabStop", 0);
            writer.setValue("view/currentLineShading", QColor("#e8e8ff"));
        }
        DSettings reader;
        QCOMPARE(reader.value("rezave/fileFilterModel").toStringList(), (QStringList {"*.nas", "*.dat"}));
        QCOMPARE(reader.value("editor/tabStop", 8).toInt(), 0);
        QCOMPARE(reader.value("view/currentLineShading").value<QColor>(), QColor("#e8e8ff"));
    }
};

QTEST_GUILESS_MAIN(TestDSettings)
#include "tst_dsettings.moc"
