// The file tools against the plain text operation they are built on, taken in the same run.
#include "filetoolsbench.h"

#include "benchsupport.h"
#include "deckgenerator.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/save/filewriter.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "editor/editor.h"
#include "filetools/consolidatedialog.h"
#include "filetools/modifydialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const int cardCount = 1000000;

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

// The modify dialog set to card conversion alone, to large field.
void chooseLargeField(ModifyDialog &dialog)
{
    dialog.findChild<QCheckBox *>(QStringLiteral("cbConvertCards"))->setChecked(true);
    dialog.findChild<QComboBox *>(QStringLiteral("comboConvertTo"))->setCurrentIndex(2);
}

void benchModify(const QTemporaryDir &folder)
{
    const QString text = DeckGenerator(cardCount, DeckGenerator::Small).deck();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("modify.bdf"));
    ModifyDialog dialog(nullptr);
    chooseLargeField(dialog);

    // Three rounds of the three runs in turn, their medians compared: a single run swings with
    // how fresh the memory is that the system hands out.
    QVector<double> baseTimes, fileTimes, editorTimes;
    int converted = 0;
    for (int round = 0; round < 3; ++round) {
        // (a) The string conversion of the text in memory.
        baseTimes << seconds([&] {
            QString copy = text;
            converted = DUtilities::convertCards(copy, 2, false, false);
        });

        // (b) The folder scope's work on one file: read, convert, safe save.
        if (!DeckGenerator::writeFile(path, text)) {
            std::fprintf(stderr, "error: cannot write %s\n", qPrintable(path));
            return;
        }
        ModifyJob::Result modified;
        fileTimes << seconds([&] {
            QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
            modified = dialog.modifyText(file, false);
        });
        if (!modified.changed)
            std::fprintf(stderr, "error: the file was not changed: %s\n", qPrintable(modified.errorText));

        // (c) The active-file scope: the deck's document in an editor, one undo step, no save.
        QSharedPointer<DFile> open
            = DFileFactory::getFile(QDir(folder.path()).filePath(QStringLiteral("open%1.bdf").arg(round)), true);
        open->setText(text);
        Editor editor(open);
        bool edited = false;
        editorTimes << seconds([&] { edited = dialog.modifyDocument(&editor, false).changed; });
        if (!edited)
            std::fprintf(stderr, "error: the document was not changed\n");
    }
    const double baseTime = median(baseTimes);
    print("baseline: DUtilities::convertCards, text to large", converted / baseTime, "cards/s", 1.0, "", false);
    const double fileRatio = median(fileTimes) / baseTime;
    print("modify, folder scope: read, convert, safe save", cardCount / median(fileTimes), "cards/s", fileRatio,
          "time <= 1.5x", fileRatio <= 1.5);
    const double editorRatio = median(editorTimes) / baseTime;
    print("modify, active file in an editor (one undo step)", cardCount / median(editorTimes), "cards/s", editorRatio,
          "time <= 3x", editorRatio <= 3.0);
}

void benchConsolidate(const QTemporaryDir &folder)
{
    const QString modelFolder = QDir(folder.path()).filePath(QStringLiteral("model"));
    QDir().mkpath(modelFolder);
    QStringList parts;
    const QString modelPath = DeckGenerator::writeModel(modelFolder, cardCount, &parts);
    if (modelPath.isEmpty()) {
        std::fprintf(stderr, "error: cannot write the model\n");
        return;
    }
    const QString output = QDir(folder.path()).filePath(QStringLiteral("consolidated.bdf"));

    // The baseline: reading the nine files and one safe save of a text of the output's size.
    qint64 characters = 0;
    const QStringList files = parts + QStringList {modelPath};
    const double readTime = seconds([&] {
        characters = 0;
        for (const QString &path : files) {
            QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
            file->clearStream();
            file->stream();
            characters += file->streamText.size();
            file->clearStream();
        }
    });
    const QByteArray bytes(int(characters + characters / 50), 'x');
    const double writeTime = seconds([&] {
        QString error;
        FileWriter::write(output, bytes, &error);
    });
    const double baseTime = readTime + writeTime;
    print("baseline: DFile::stream of 9 files + FileWriter::write", cardCount / baseTime, "cards/s", 1.0, "", false);
    QFile::remove(output);

    // The dialog's run to a file: model scope, all levels, with tags.
    ConsolidateDialog dialog(nullptr);
    dialog.setModelFile(DFileFactory::getFile(modelPath, false));
    const bool peakKnown = resetPeakRss();
    const qint64 rssBefore = statusValue("VmRSS:");
    const double time = seconds([&] {
        QTimer::singleShot(0, &dialog, [&dialog, output]() {
            dialog.findChild<ScopeBox *>(QStringLiteral("scopeBox"))->setCurrentScope(ScopeBox::ModelFiles);
            dialog.findChild<QRadioButton *>(QStringLiteral("rbSaveFile"))->setChecked(true);
            dialog.findChild<QLineEdit *>(QStringLiteral("leFilePath"))->setText(output);
            dialog.findChild<QCheckBox *>(QStringLiteral("cbAddTags"))->setChecked(true);
            dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        });
        dialog.exec();
    });
    const qint64 peak = statusValue("VmHWM:") - rssBefore;
    if (QFileInfo(output).size() < characters)
        std::fprintf(stderr, "error: the output holds %lld bytes\n", QFileInfo(output).size());
    const double ratio = time / baseTime;
    print("consolidate 8-file model with tags to a file", cardCount / time, "cards/s", ratio, "time <= 2x",
          ratio <= 2.0);
    if (peakKnown)
        print("  peak memory rise of the run", peak / double(1 << 20), "MiB", peak / double(characters), "", false);
}

} // namespace

void runFileToolsBench()
{
    QTemporaryDir folder;
    benchModify(folder);
    benchConsolidate(folder);
}
