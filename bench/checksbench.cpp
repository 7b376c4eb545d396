// The checking tools against the card index build of the same text, taken in the same run.
#include "checksbench.h"

#include "benchsupport.h"
#include "deckgenerator.h"

#include "checks/syntaxcheck.h"
#include "core/cardlibrary.h"
#include "core/dfile.h"
#include "core/dfilecard.h"
#include "core/dfilefactory.h"
#include "editor/output.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int cardCount = 1000000;

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

QSharedPointer<DFile> textFile(const QTemporaryDir &folder, const QString &name, const QString &text)
{
    QSharedPointer<DFile> file = DFileFactory::getFile(QDir(folder.path()).filePath(name), true);
    file->setText(text);
    return file;
}

void benchSyntaxCheck(const QTemporaryDir &folder)
{
    const QString text = DeckGenerator(cardCount, DeckGenerator::Small).deck();
    QSharedPointer<DFile> file = textFile(folder, QStringLiteral("syntax.bdf"), text);
    int indexed = 0;
    const double indexTime = seconds([&] { indexed = file->cards(true)->size(); });
    print("baseline: DFile::cards(true), 1 thread (1M small)", indexed / indexTime, "cards/s", 1.0, "", false);

    SyntaxCheck::Counts counts;
    int findings = 0;
    const double checkTime = seconds([&] {
        findings = 0;
        counts = SyntaxCheck::checkText(text, false, [&findings](const QString &, int, int) { ++findings; });
    });
    const double ratio = checkTime / indexTime;
    print("syntax check, file walk (1M small, clean)", counts.cards / checkTime, "cards/s", ratio, "time <= 1.5x",
          ratio <= 1.5);
    if (findings)
        std::printf("  (%d findings on the clean deck)\n", findings);

    // A warning on every tenth card, its lines going into an output dock.
    const QString warned
        = smallDeckText(cardCount, [](int line) { return line % 10 == 9 ? QStringLiteral("XCARD   1\n") : QString(); });
    Output output;
    const double warnedTime = seconds([&] {
        counts = SyntaxCheck::checkText(warned, false, [&output](const QString &line, int position, int length) {
            output.appendFilePosition(QStringLiteral("warned.bdf"), line, position, length);
        });
    });
    std::printf("  (%d cards, %d warnings)\n", counts.cards, counts.warnings);
    print("  the same, a warning every 10th card into an Output", counts.cards / warnedTime, "cards/s",
          warnedTime / indexTime, "", false);
}

} // namespace

void runChecksBench()
{
    if (!CardLibrary::isLoaded() && !loadCardLibrary()) {
        std::printf("checking tools: no card library, skipped\n");
        return;
    }
    QTemporaryDir folder;
    benchSyntaxCheck(folder);
}
