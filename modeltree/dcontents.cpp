/*
 * Searches a file's text for a profile's expressions on the thread pool and merges the matches
 * into one list ordered by where they end. refresh empties the list, copies the profile and starts
 * a search; addResults then takes the matches of one expression at a time, and onFinished closes
 * the search. Because the document can change meanwhile, edits are recorded and match positions
 * are mapped through them before cursors are made. fold and unfold turn the list into groups and
 * back, and send no signals themselves, so callers put them inside a model reset.
 */
#include "modeltree/dcontents.h"

#include "core/file/dfile.h"
#include "core/regex/dregularexpressionreplacer.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"
#include "modeltree/contentsitem.h"
#include "modeltree/findall.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// The text of a document range as the plain text has it: line breaks as "\n", no-break spaces as blanks.
QString plainText(const QTextCursor &cursor)
{
    // selectedText separates blocks with U+2029, not a newline. Unreplaced, a match over several
    // lines would never equal its captured text in addResults.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

} // namespace

// The file is the QObject parent, so the model goes with it. The signals are connected before the
// first refresh.
DContents::DContents(DFile *file) : QAbstractItemModel(file), file(file), watcher(new QFutureWatcher<Matches>(this))
{
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, &DContents::addResults);
    connect(watcher, &QFutureWatcherBase::finished, this, &DContents::onFinished);
    // The pool tasks stop between two matches; a notice left over from an earlier search is ignored.
    connect(watcher, &QFutureWatcherBase::canceled, this, [this] {
        // refresh replaces both stop and future, so a late notice finds the new future, not
        // cancelled, and leaves the new search's flag alone.
        if (stop && future.isCanceled())
            stop->storeRelaxed(1);
    });
    // No profile is set yet: this call just creates the empty root, which item() hands out for an
    // invalid index.
    refresh();
}

DContents::~DContents()
{
    if (stop)
        stop->storeRelaxed(1);
    future.cancel();
    delete root;
}

void DContents::refresh()
{
    // The old entries are deleted inside the reset, because the views' indexes hold pointers to
    // them.
    beginResetModel();
    delete root;
    root = new ContentsItem;
    endResetModel();

    // A search still running is of no more use.
    if (stop)
        stop->storeRelaxed(1);
    future.cancel();
    // Edits recorded for the earlier text must not shift matches of the new one.
    stopRecording();
    arrivals = 0;
    // Stays true on the early returns below: without a profile or a document the empty list counts
    // as complete.
    complete = true;
    if (profileName.isEmpty())
        return;

    DDocument *document = file->document();
    if (!document)
        return;
    QVector<DRegularExpression> expressions;
    expressions.reserve(patterns.size());
    for (const QString &pattern : qAsConst(patterns))
        expressions.append(DRegularExpression(pattern, QRegularExpression::MultilineOption));
    // The search keeps its own copies, since the profile members may be rewritten while it runs;
    // result i must still meet label, colour and pattern i.
    searchLabels = labels;
    searchColors = colors;
    searchPatterns = patterns;
    delivered = QVector<bool>(expressions.size(), false);

    // Recording begins together with the taking of the text. An edit missed in between would leave
    // the later matches at wrong positions.
    searchedDocument = document;
    editConnection = connect(document, &QTextDocument::contentsChange, this, &DContents::recordEdit);
    stop = QSharedPointer<QAtomicInt>::create(0);
    complete = false;
    future = WorkPool::global().mapped(expressions, FindAll(document->text(), stop));
    watcher->setFuture(future);
}

void DContents::addResults(int index)
{
    // Notices of an earlier search, and results taken already, are passed over.
    if (index < 0 || index >= delivered.size() || delivered.at(index) || !future.isResultReadyAt(index))
        return;
    // A stale notice may carry an index whose new result happens to be ready. It is then taken
    // here, and its own notice finds this mark and does nothing.
    delivered[index] = true;
    const Matches matches = future.resultAt(index);
    QTextDocument *document = file->document();
    if (matches.isEmpty() || !document || document != searchedDocument)
        return;

    const DRegularExpressionReplacer replacer(searchLabels.value(index), matches.first().expression);
    const QString colorName = searchColors.value(index);
    // characterCount includes the final paragraph separator: the text "abc" counts 4, and 3 is the
    // last position a cursor can take.
    const int lastPosition = document->characterCount() - 1;

    // The new entries with the rows of the present list they go before, in text order.
    QVector<QPair<int, ContentsItem *>> placed;
    placed.reserve(matches.size());
    // An entry's cursor has its position at the end of the match, so lower_bound finds the first
    // entry that does not end before the new one.
    const auto endsBefore = [](const ContentsItem *entry, int position) { return entry->cursor.position() < position; };
    for (const DRegularExpressionMatch &match : matches) {
        if (match.limitReached()) {
            // Where the expression's matching stopped at a limit: an entry that says so.
            int position = match.limitOffset;
            // A limit is a point, mapped as an empty range; the second bound and the returned flag
            // are not needed.
            int unused = position;
            if (!edits.isEmpty())
                mapRange(position, unused);
            position = qBound(0, position, lastPosition);
            const int line = DRegularExpression::limitLine(file->document()->text(), position);
            // Lines count from 1 and blocks from 0. The entry is placed by the start of that line.
            const QTextCursor cursor(document->findBlockByNumber(line - 1));
            const QString name = file->fileInfo.fileName();
            const QString report = match.limitStopped
                ? DRegularExpression::limitReport(name, line, searchPatterns.value(index))
                : DRegularExpression::limitSkipReport(name, line, searchPatterns.value(index));
            auto *entry = new ContentsItem(cursor, match, report, QStringLiteral("red"), root);
            entry->arrival = ++arrivals;
            const auto at
                = std::lower_bound(root->children.cbegin(), root->children.cend(), cursor.position(), endsBefore);
            placed.append({int(at - root->children.cbegin()), entry});
            continue;
        }
        int start = match.capturedStart();
        int end = match.capturedEnd();
        const bool exact = edits.isEmpty() || mapRange(start, end);
        if (start < 0 || end < start || end > lastPosition)
            continue;
        // Anchor at the start, position at the end: the order of the list rests on position()
        // being the end.
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        if (!exact && plainText(cursor) != match.capturedRef(0))
            continue; // the matched text was edited meanwhile
        auto *entry = new ContentsItem(cursor, match, replacer.getReplaceText(match), colorName, root);
        entry->arrival = ++arrivals;
        const auto at = std::lower_bound(root->children.cbegin(), root->children.cend(), end, endsBefore);
        placed.append({int(at - root->children.cbegin()), entry});
    }

    // One insertion per run of entries that go before the same row. Inserted one by one, each
    // entry would go before the entries of its run that end where it ends: equal ends are reversed.
    int inserted = 0;
    // Rows in placed refer to the list before this result. With entries ending at 10 and 20 and
    // new ones at 5, 15, 15 and 30, placed holds rows 0, 1, 1, 2, and the runs go in at 0, 1+1=2
    // and 2+3=5.
    for (int first = 0; first < placed.size();) {
        int last = first;
        while (last + 1 < placed.size() && placed.at(last + 1).first == placed.at(first).first)
            ++last;
        QList<ContentsItem *> run;
        run.reserve(last - first + 1);
        for (int i = first; i <= last;) {
            int tie = i;
            while (tie + 1 <= last
                   && placed.at(tie + 1).second->cursor.position() == placed.at(i).second->cursor.position())
                ++tie;
            for (int k = tie; k >= i; --k)
                run.append(placed.at(k).second);
            i = tie + 1;
        }
        const int row = placed.at(first).first + inserted;
        beginInsertRows(QModelIndex(), row, row + run.size() - 1);
        // A run inside the list is joined in by one rebuild, instead of shifting the tail once per
        // entry.
        if (row == root->children.size())
            root->children.append(run);
        else if (run.size() == 1)
            root->children.insert(row, run.first());
        else
            root->children = root->children.mid(0, row) + run + root->children.mid(row);
        endInsertRows();
        inserted += run.size();
        first = last + 1;
    }
}

void DContents::onFinished()
{
    if (!future.isFinished())
        return; // the end of an earlier search
    // From here on the entries' cursors follow edits by themselves, so the record is no longer
    // needed.
    stopRecording();
    complete = !future.isCanceled();
    if (!groupConsecutive)
        return;
    // Entries that arrived while folded were placed among the group heads: the folding of the
    // final list is made from the list in text order.
    beginResetModel();
    unfold();
    // Equal ends are ordered by falling arrival, as addResults places them in a flat list: of
    // arrivals 3 and 7 ending at the same position, 7 comes first.
    std::stable_sort(root->children.begin(), root->children.end(), [](const ContentsItem *a, const ContentsItem *b) {
        const int left = a->cursor.position();
        const int right = b->cursor.position();
        return left < right || (left == right && a->arrival > b->arrival);
    });
    fold();
    endResetModel();
}

void DContents::setGroupConsecutive(bool on)
{
    if (on == groupConsecutive)
        return;
    groupConsecutive = on;
    beginResetModel();
    if (on)
        fold();
    else
        unfold();
    endResetModel();
}

// Needs a flat list. Labels A, A, B, A become the heads A, B, A, the second A a child of the
// first; a label that returns later starts a new head.
void DContents::fold()
{
    QList<ContentsItem *> heads;
    heads.reserve(root->children.size());
    for (ContentsItem *entry : qAsConst(root->children)) {
        ContentsItem *head = heads.isEmpty() ? nullptr : heads.last();
        if (head && head->label == entry->label) {
            entry->setParentItem(head);
            head->appendChild(entry);
        } else {
            heads.append(entry);
        }
    }
    root->children = heads;
}

// Puts the children right behind their head. Clearing a head's list drops pointers only; the
// entries live on under the root.
void DContents::unfold()
{
    QList<ContentsItem *> entries;
    entries.reserve(root->children.size());
    for (ContentsItem *head : qAsConst(root->children)) {
        entries.append(head);
        for (ContentsItem *child : qAsConst(head->children)) {
            child->setParentItem(root);
            entries.append(child);
        }
        head->children.clear();
    }
    root->children = entries;
}

// Edits are applied in the order they happened, each position being relative to the text after the
// ones before. A match 10 to 14 becomes 13 to 17 when 3 characters are inserted at 4, and is still
// exact; removing one character at 12 gives 10 to 13, to be checked.
bool DContents::mapRange(int &start, int &end) const
{
    bool exact = true;
    const bool empty = start == end;
    for (const Edit &edit : edits) {
        const int editEnd = edit.position + edit.removed;
        const int delta = edit.added - edit.removed;
        if (start < editEnd && end > edit.position)
            exact = false;
        // A start inside removed text moves to the edit, one after it moves with the text; text
        // inserted right at the start goes before the match.
        if (start >= editEnd)
            start += delta;
        else if (start > edit.position)
            start = edit.position;
        // Text inserted right at the end goes after the match.
        if (end > editEnd || (end == editEnd && edit.removed > 0))
            end += delta;
        else if (end > edit.position)
            end = edit.position + edit.added;
        // Text inserted right at an empty match moves its start but not its end; the end must
        // follow or it would lie before the start.
        if (empty)
            end = start;
    }
    return exact;
}

void DContents::recordEdit(int position, int removed, int added)
{
    edits.append({position, removed, added});
}

// Clearing searchedDocument also makes addResults turn away results that come later.
void DContents::stopRecording()
{
    disconnect(editConnection);
    edits.clear();
    searchedDocument.clear();
}

ContentsItem *DContents::item(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ContentsItem *>(index.internalPointer()) : root;
}

QModelIndex DContents::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks the row and column against rowCount and columnCount.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    ContentsItem *child = item(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DContents::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    // Top-level entries have the root as parent, which views know only as the invalid index.
    ContentsItem *parentItem = item(index)->parentItem();
    if (!parentItem || parentItem == root)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int DContents::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return item(parent)->childCount();
}

int DContents::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DContents::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ContentsItem *entry = item(index);
    if (role == Qt::DisplayRole)
        return entry->label;
    // Without a valid colour no value is returned, and the view uses its own text colour.
    if (role == Qt::ForegroundRole && entry->color.isValid())
        return entry->color;
    return QVariant();
}

QVariant DContents::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("[%1]").arg(file->fileInfo.fileName());
    return QVariant();
}

Qt::ItemFlags DContents::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}
