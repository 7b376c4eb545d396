/*
 * Measures how long a file's contents outline takes to fill, relative to running the same regular
 * expressions over the same text in a plain loop. For each profile a CSV is read, a generated text
 * is written to the folder, and the file is opened through DFileFactory so that its own DContents
 * does the work. The plain scan supplies both the baseline time and the number of entries to
 * expect. Outline results arrive as watcher signals, so the timed loop must keep processing events
 * until the watcher has finished.
 */
#include "contentsbench.h"

#include "benchsupport.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/text/dutilities.h"
#include "modeltree/dcontents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Parallel lists: one index stands for one CSV record, so a record goes into all three or into
// none.
struct Profile
{
    QStringList patterns;
    QStringList labels;
    QStringList colors;
};

// An unreadable file gives an empty profile, which benchProfile takes as a failed set-up.
Profile readProfile(const QString &name)
{
    Profile profile;
    QFile csv(QCoreApplication::applicationDirPath() + "/profiles/" + name);
    if (!csv.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "error: cannot read %s\n", qPrintable(csv.fileName()));
        return profile;
    }
    QTextStream stream(&csv);
    stream.setCodec("UTF-8");
    QStringList fields;
    while (!stream.atEnd() && DUtilities::readCsvRecord(stream, fields)) {
        // A record without a pattern is dropped whole: an empty expression would match at every
        // position of the text.
        if (fields.isEmpty() || fields.first().isEmpty())
            continue;
        profile.patterns << fields.at(0);
        // value() yields an empty string for a missing column, so a short record still keeps the
        // lists equally long.
        profile.labels << fields.value(1);
        profile.colors << fields.value(2);
    }
    return profile;
}

// The result pages of the example's F06 (every page after the executive's first), repeated with
// renumbered pages and subcases to about lineCount lines, a warning message every 10,000 lines.
QString f06Text(int lineCount)
{
    QFile example(QStringLiteral(CORVALE_EXAMPLES_DIR "/plate.f06"));
    if (!example.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "error: cannot read %s\n", qPrintable(example.fileName()));
        return QString();
    }
    const QStringList lines = QString::fromUtf8(example.readAll()).split('\n');
    // A '1' in the first column starts a page. The search begins at the second line so that a page
    // starting on the first one is passed over.
    int firstResult = 1;
    while (firstResult < lines.size() && !lines.at(firstResult).startsWith('1'))
        ++firstResult;
    // The last page is found from the end; it stays out of the repeated pages and is appended once
    // after them.
    int endOfJob = lines.size() - 1;
    while (endOfJob > firstResult && !lines.at(endOfJob).startsWith('1'))
        --endOfJob;
    const QStringList pages = lines.mid(firstResult, endOfJob - firstResult);
    const QRegularExpression pageNumber(QStringLiteral("PAGE +\\d+$"));
    const QRegularExpression subcase(QStringLiteral("SUBCASE \\d+$"));

    QString text;
    text.reserve(lineCount * 100);
    int written = 0;
    int page = 1;
    for (int repeat = 0; written < lineCount; ++repeat) {
        // A copy of the pages is always finished, so the text can run somewhat past lineCount.
        for (QString line : pages) {
            // Page numbers run on from 2 across the copies. The first copy gets subcase 1 on lines
            // with TIP and 2 on the others, the second copy 3 and 4.
            if (line.startsWith('1'))
                line.replace(pageNumber, QStringLiteral("PAGE %1").arg(++page, 5));
            else if (line.startsWith('0'))
                line.replace(subcase, QStringLiteral("SUBCASE %1").arg(2 * repeat + (line.contains("TIP") ? 1 : 2)));
            text += line;
            text += '\n';
            if (++written % 10000 == 0) {
                text += QStringLiteral(" *** USER WARNING MESSAGE 4124 (IFS3P)\n");
                ++written;
            }
        }
    }
    for (int line = endOfJob; line < lines.size(); ++line)
        text += lines.at(line) + '\n';
    return text;
}

// Each pattern is scanned on its own, so text that two patterns match counts twice. Building the
// expressions is part of the measured time.
int plainScan(const Profile &profile, const QString &text)
{
    int count = 0;
    for (const QString &pattern : profile.patterns) {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
            ++count;
    }
    return count;
}

// Counts the top-level entries and their direct children; anything deeper would be missed.
int entryCount(const DContents *contents)
{
    const QModelIndex root;
    int count = 0;
    for (int row = 0; row < contents->rowCount(root); ++row)
        count += 1 + contents->rowCount(contents->index(row, 0, root));
    return count;
}

void benchProfile(const QTemporaryDir &folder, const QString &measure, const QString &profileName,
                  const QString &fileName, const QString &text)
{
    const Profile profile = readProfile(profileName);
    const QString path = folder.filePath(fileName);
    QFile out(path);
    if (profile.patterns.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "error: cannot set up %s\n", qPrintable(measure));
        return;
    }
    // Closing flushes the buffered text to disk before the file is opened again for loading.
    out.close();
    const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    if (!file->document()) {
        std::fprintf(stderr, "error: cannot load %s\n", qPrintable(path));
        return;
    }

    // The count is assigned rather than added up, so repeated scans still leave the matches of a
    // single one.
    int matches = 0;
    const double baseline = seconds([&] { matches = plainScan(profile, text); }, 3);

    DContents *contents = file->contents();
    // Placing entries is the outline's GUI-thread work: time each delivery of results.
    QObject::disconnect(contents->watcher, &QFutureWatcherBase::resultReadyAt, contents, &DContents::addResults);
    qint64 placing = 0;
    // Stands in for the connection cut above; with both in place each result would be added twice.
    QObject::connect(contents->watcher, &QFutureWatcherBase::resultReadyAt, contents, [&placing, contents](int index) {
        QElapsedTimer timer;
        timer.start();
        contents->addResults(index);
        placing += timer.nsecsElapsed();
    });
    QVector<double> times;
    for (int run = 0; run < 3; ++run) {
        // Starts again with each run, so the figure printed at the end is that of the last run,
        // while the total time is the median of three.
        placing = 0;
        contents->profileName = profileName;
        contents->patterns = profile.patterns;
        contents->labels = profile.labels;
        contents->colors = profile.colors;
        QElapsedTimer timer;
        timer.start();
        contents->refresh();
        while (!contents->watcher->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        // One more pass handles events still queued, so that their work falls inside the measured
        // time.
        QCoreApplication::processEvents();
        times << timer.nsecsElapsed() / 1e9;
    }
    const double value = median(times);
    const int entries = entryCount(contents);
    // A mismatch means the two sides did different work; the ratio is still printed after the
    // warning.
    if (entries != matches)
        std::printf("warning: %s has %d entries, the scan finds %d matches\n", qPrintable(measure), entries, matches);
    const double ratio = value / baseline;
    std::printf("%-44s %10.1f ms %10.1f ms %8.2fx  <= 1.5  %s\n", qPrintable(measure), value * 1e3, baseline * 1e3,
                ratio, ratio <= 1.5 ? "met" : "missed");
    std::printf("%-44s %10.1f ms, %d entries\n", "  of it placing entries on the GUI thread", placing / 1e6, entries);
    std::fflush(stdout);
}

} // namespace

void benchContents(const QTemporaryDir &folder, int lineCount)
{
    benchProfile(folder, QStringLiteral("contents, F06 profile (1M-line F06)"), QStringLiteral("defaultF06.csv"),
                 QStringLiteral("contents.f06"), f06Text(lineCount));
    benchProfile(folder, QStringLiteral("contents, BDF profile (1M small deck)"), QStringLiteral("defaultBDF.csv"),
                 QStringLiteral("contents.bdf"), smallDeckText(lineCount));
}
