// The core benchmark: generates decks into a temporary folder and prints one line per measure.
#include "benchsupport.h"
#include "deckgenerator.h"

#include "core/cardlibrary.h"
#include "core/dcard.h"
#include "core/dfile.h"
#include "core/dfilecard.h"
#include "core/dfilefactory.h"
#include "core/dregularexpression.h"
#include "core/dsettings.h"
#include "core/dutilities.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <numeric>

namespace {

struct Measure
{
    QString name;
    double value;
    QString unit;
    double ratio;
    QString baseline;
};

void print(const Measure &m)
{
    std::printf("%-46s %14.1f %-8s %8.3gx  %s\n", qPrintable(m.name), m.value, qPrintable(m.unit), m.ratio,
                qPrintable(m.baseline));
    std::fflush(stdout);
}

void writeFile(const QString &path, const QString &text)
{
    if (!DeckGenerator::writeFile(path, text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

qint64 chunkedRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 n; (n = file.read(chunk.data(), chunk.size())) > 0;)
        total += n;
    return total;
}

// A fresh file object for a path, with its text read.
QSharedPointer<DFile> freshFile(const QString &path)
{
    QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    file->stream();
    return file;
}

qint64 statusValue(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenByDefault();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvale core benchmark"));
    parser.addHelpOption();
    const QCommandLineOption huge(QStringLiteral("2m"), QStringLiteral("Also measure a 2M-card deck."));
    parser.addOption(huge);
    parser.process(app);

    if (!loadCardLibrary())
        std::fprintf(stderr, "warning: no card library loaded; every card is unknown\n");

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QDir dir(folder.path());
    const int large = 1000000;
    const int small = 100000;
    QList<int> sizes {small, large};
    if (parser.isSet(huge))
        sizes << 2 * large;

    std::printf("Corvale core benchmark: %d threads, library %s\n", QThread::idealThreadCount(),
                qPrintable(CardLibrary::isLoaded() ? CardLibrary::description() : QStringLiteral("none")));
    std::printf("%-46s %14s %-8s %9s  %s\n", "measure", "value", "unit", "ratio", "baseline");

    // Decks: every format at every size.
    QHash<QString, QString> paths;
    for (int size : sizes) {
        for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
            const QString key = DeckGenerator::formatName(format) + QString::number(size);
            paths[key] = dir.filePath(key + QStringLiteral(".bdf"));
            writeFile(paths[key], DeckGenerator(size, format).deck());
        }
    }
    // The 8-file model: a main deck of INCLUDE lines, each part one eighth of the 1M cards.
    QStringList partPaths;
    const QString modelPath = DeckGenerator::writeModel(folder.path(), large, &partPaths);
    if (modelPath.isEmpty()) {
        std::fprintf(stderr, "cannot write the 8-file model\n");
        return 1;
    }

    const QString reference = paths.value(QStringLiteral("small1000000"));
    const double bytes = QFileInfo(reference).size();
    const double mib = bytes / (1 << 20);

    // 1. Reading the bytes.
    chunkedRead(reference); // warm the page cache
    const double readTime = seconds([&] { chunkedRead(reference); }, 3);
    const double readRate = mib / readTime;
    print({QStringLiteral("1 read bytes, 1 MiB chunks (1M small)"), readRate, QStringLiteral("MiB/s"), 1.0,
           QStringLiteral("itself")});

    // 2. Decoding to text.
    const double streamTime = seconds(
        [&] {
            QSharedPointer<DFile> file = DFileFactory::getFile(reference, false);
            file->stream();
        },
        3);
    print({QStringLiteral("2 DFile::stream (1M small)"), mib / streamTime, QStringLiteral("MiB/s"),
           readTime / streamTime, QStringLiteral("1 read")});

    // 3. The index of one file on one thread.
    double oneFileRate = 0;
    for (int size : sizes) {
        for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
            const QString key = DeckGenerator::formatName(format) + QString::number(size);
            QSharedPointer<DFile> file = freshFile(paths[key]);
            int cards = 0;
            const double time = seconds([&] { cards = file->cards(true)->size(); }, size <= small ? 3 : 1);
            const double rate = cards / time;
            if (key == QLatin1String("small1000000"))
                oneFileRate = rate;
            const double fileBytes = QFileInfo(paths[key]).size();
            print({QStringLiteral("3 DFile::cards, 1 thread (%1 %2)").arg(size).arg(DeckGenerator::formatName(format)),
                   rate, QStringLiteral("cards/s"), (readTime * fileBytes / bytes) / time, QStringLiteral("1 read")});
        }
    }

    // 4. The index of the 8-file model, built in parallel.
    {
        QList<QSharedPointer<DFile>> files {freshFile(modelPath)};
        for (const QString &path : partPaths)
            files << freshFile(path);
        int cards = 0;
        const double time = seconds([&] {
            const QList<int> counts = QtConcurrent::blockingMapped(
                files, std::function<int(const QSharedPointer<DFile> &)>([](const QSharedPointer<DFile> &file) {
                    return file->cards(true)->size();
                }));
            cards = std::accumulate(counts.begin(), counts.end(), 0);
        });
        const double rate = cards / time;
        print({QStringLiteral("4 model of 8 INCLUDE files, parallel (1M)"), rate, QStringLiteral("cards/s"),
               rate / oneFileRate, QStringLiteral("3 one file")});
    }

    // 5. Parsing and writing single cards.
    for (DeckGenerator::Format format : {DeckGenerator::Small, DeckGenerator::Large, DeckGenerator::Free}) {
        const DeckGenerator deck(small, format);
        QStringList texts;
        for (int k = 0; k < deck.cardCount(); ++k)
            texts << deck.card(k);
        qint64 written = 0;
        const double time = seconds([&] {
            DCard card;
            for (const QString &text : qAsConst(texts)) {
                card.parse(QStringRef(&text));
                written += card.toText(format).size();
            }
        });
        print({QStringLiteral("5 DCard::parse + toText (%1)").arg(DeckGenerator::formatName(format)),
               texts.size() / time, QStringLiteral("cards/s"), texts.size() / time / oneFileRate,
               QStringLiteral("3 one file")});
    }

    // 6. Converting a whole text.
    for (DeckGenerator::Format target : {DeckGenerator::Large, DeckGenerator::Free}) {
        QSharedPointer<DFile> file = freshFile(reference);
        QString text = file->text(true);
        int cards = 0;
        const double time = seconds([&] { cards = DUtilities::convertCards(text, target, false, false); });
        print({QStringLiteral("6 DUtilities::convertCards small -> %1 (1M)").arg(DeckGenerator::formatName(target)),
               cards / time, QStringLiteral("cards/s"), readTime / time, QStringLiteral("1 read")});
    }

    // 7. A conditional search and the same search without its condition.
    {
        QSharedPointer<DFile> file = freshFile(paths.value(QStringLiteral("small100000")));
        const QString text = file->text(true);
        const QString plainPattern = QStringLiteral("^GRID    (?<x>.{8})");
        const QString conditionPattern = QStringLiteral("^GRID    (?<x>~get_int('x')%100==0~.{8})");
        int plainCount = 0;
        const double plainTime = seconds(
            [&] {
                plainCount = 0;
                QRegularExpression expression(plainPattern, QRegularExpression::MultilineOption);
                for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
                    ++plainCount;
            },
            3);
        int conditionCount = 0;
        const double conditionTime = seconds([&] {
            DRegularExpression expression(conditionPattern, QRegularExpression::MultilineOption);
            for (DRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
                ++conditionCount;
        });
        print({QStringLiteral("7 plain search, %1 GRID candidates (100k)").arg(plainCount), plainCount / plainTime,
               QStringLiteral("match/s"), 1.0, QStringLiteral("itself")});
        print({QStringLiteral("7 conditional search, %1 of them hold (100k)").arg(conditionCount),
               plainCount / conditionTime, QStringLiteral("cand/s"), plainTime / conditionTime,
               QStringLiteral("7 plain")});
    }

    // 8. Memory of the 1M-card index.
    {
        QSharedPointer<DFile> file = freshFile(reference);
        file->text(true);
        malloc_trim(0);
        const qint64 heapBefore = heapInUse();
        const qint64 rssBefore = statusValue("VmRSS:");
        const bool peakKnown = resetPeakRss();
        QSharedPointer<QVector<DFileCard>> index = file->cards(true);
        const qint64 peak = statusValue("VmHWM:") - rssBefore;
        const qint64 retained = heapInUse() - heapBefore;
        const double cards = index->size();
        if (peakKnown)
            print({QStringLiteral("8 peak memory of the 1M index"), peak / cards, QStringLiteral("B/card"),
                   peak / bytes, QStringLiteral("file bytes")});
        print({QStringLiteral("8 heap held by the 1M index"), retained / cards, QStringLiteral("B/card"),
               retained / bytes, QStringLiteral("file bytes")});
    }
    return 0;
}
