/*
 * Turns CSV text into tags and rows, checks those tags against a template, and resolves the rows'
 * file names to paths with a state each. Reading by path opens the file and hands it to the stream
 * version, which takes the first record with fields as the header and the later ones as rows. The
 * reading and checking steps report through a status string, "OK" or a translated error, and stop
 * at the first problem. No state is kept between calls, so results travel only through the
 * arguments and return values.
 */
#include "filetools/templatetable.h"

#include "core/file/dfile.h"
#include "core/regex/dregularexpression.h"
#include "core/text/dutilities.h"
#include "search/search.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TemplateDialog", text);
}

const QLatin1Char tilde('~');
const QLatin1Char backslash('\\');
const QLatin1Char slash('/');

// The path with its deepest existing folder replaced by that folder's canonical path, so that a
// link on the way is followed even where the rest does not exist yet.
QString canonicalized(const QString &path)
{
    QString head = path;
    QString tail;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const int cut = head.lastIndexOf(slash);
        if (cut < 0)
            return path;
        tail.prepend(head.mid(cut));
        head = head.left(cut);
    }
    // The head is empty when the last cut fell on the leading slash, so the root stands in for it.
    const QString canonical = QFileInfo(head.isEmpty() ? QStringLiteral("/") : head).canonicalFilePath();
    if (canonical.isEmpty())
        return path;
    // A canonical root already ends in a slash, so the tail's own is dropped to avoid a double
    // one.
    return canonical.endsWith(slash) && tail.startsWith(slash) ? canonical + tail.mid(1) : canonical + tail;
}

// The position in the text of a position in scriptSafe(text).
int unescapedPosition(const QString &text, int safePosition)
{
    // Repeats the walk of scriptSafe and counts the characters it would have written. For "a~(",
    // written as "a\~(", position 3 leads back to 2; positions 1 and 2, the added backslash and
    // the tilde, both lead to 1.
    int safe = 0;
    QChar previous;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == tilde && previous != backslash)
            ++safe;
        if (safe >= safePosition)
            return i;
        ++safe;
        previous = text.at(i);
    }
    return text.size();
}

} // namespace

QString TemplateTable::read(const QString &path, Table *table)
{
    table->tags.clear();
    table->rows.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return tr("Error: The CSV file path is invalid.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tr("Error: ") + file.errorString();
    QTextStream stream(&file);
    return read(stream, table);
}

QString TemplateTable::read(QTextStream &stream, Table *table)
{
    table->tags.clear();
    table->rows.clear();
    bool header = true;
    int line = 1;
    QStringList fields;
    while (!stream.atEnd()) {
        const int start = line;
        fields.clear();
        const bool closed = DUtilities::readCsvRecord(stream, fields);
        for (const QString &field : qAsConst(fields))
            line += field.count(QLatin1Char('\n'));
        ++line;
        if (!closed)
            return tr("Error: End-of-file found while inside quotes.") + tr(" (record starting on line %1)").arg(start);
        // Skipped only after its line was counted, so later line numbers stay right; the code
        // below needs at least one field.
        if (fields.isEmpty())
            continue;
        if (header) {
            table->tags = fields.mid(1);
            header = false;
            continue;
        }
        Row row {fields.first(), fields.mid(1)};
        const int columns = table->tags.size();
        // Only filled cells beyond the tags are an error. With two tags, the values 1, 2 and an
        // empty third pass, while 1, 2, x fail.
        for (int i = columns; i < row.values.size(); ++i) {
            if (!row.values.at(i).isEmpty())
                return tr("Error: Row %1 ('%2') has more values than there are tag names.")
                    .arg(table->rows.size() + 1)
                    .arg(row.name);
        }
        // Extra empty fields are dropped, missing ones are empty values.
        row.values = row.values.mid(0, columns);
        while (row.values.size() < columns)
            row.values << QString();
        table->rows << row;
    }
    return QStringLiteral("OK");
}

QString TemplateTable::check(const QStringList &tags, const QSharedPointer<DFile> &templateFile, bool regularExpression)
{
    if (tags.isEmpty())
        return tr("Error: There are no columns (tag names) specified in the table.");
    for (int i = 0; i < tags.size(); ++i) {
        // An empty tag would match between every two characters.
        if (tags.at(i).isEmpty())
            return tr("Error: The tag name of column %1 is empty.").arg(i + 1);
    }
    if (regularExpression) {
        for (int i = 0; i < tags.size(); ++i) {
            const QString &tag = tags.at(i);
            // Checked in the escaped form, so the error offset refers to that form and is mapped
            // back to the tag as typed.
            const DRegularExpression expression(scriptSafe(tag));
            if (!expression.isValid())
                return tr("Error: The tag '%1' in column %2 is not a valid regular expression: %3 (position %4).")
                    .arg(tag)
                    .arg(i + 1)
                    .arg(expression.errorString())
                    .arg(unescapedPosition(tag, expression.patternErrorOffset()));
        }
    }

    // Looked for as plain text, case-insensitively, whatever the options say.
    Search search(nullptr);
    search.setOptions(Search::Replace);
    bool found = false;
    QStringList collected;
    QStringList duplicates;
    for (const QString &tag : tags) {
        // One tag found is enough, so the template is not searched again after the first hit; the
        // loop goes on for the duplicates.
        if (!found) {
            search.setFindText(tag);
            found = search.matchesFile(templateFile, true);
        }
        // This comparison is case-sensitive, unlike the search: "Tag" and "tag" are no duplicates.
        if (collected.contains(tag))
            duplicates << tag;
        else
            collected << tag;
    }
    if (!duplicates.isEmpty())
        return tr("Error: One or more duplicate tag names exist in the table (%1).")
            .arg(duplicates.join(QLatin1Char(';')));
    if (!found)
        return tr("Error: There were no tags found in the template.");
    return QStringLiteral("OK");
}

QString TemplateTable::scriptSafe(const QString &text)
{
    if (!text.contains(tilde))
        return text;
    QString safe;
    safe.reserve(text.size() + 8);
    QChar previous;
    for (const QChar c : text) {
        // Looks at the character before in the source, not in the output, so "~~" becomes "\~\~"
        // and an existing "\~" stays as it is.
        if (c == tilde && previous != backslash)
            safe += backslash;
        safe += c;
        previous = c;
    }
    return safe;
}

QString TemplateTable::absolutePath(const QString &name, const QString &folder)
{
    // An absolute name ignores the folder, and ".." parts can climb out of it; resolve marks such
    // results as outside.
    return QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(QDir::fromNativeSeparators(name)));
}

bool TemplateTable::isValidName(const QString &name, const QString &absolutePath)
{
    const QFileInfo info(QDir::fromNativeSeparators(name));
    // For example, ".txt" fails for lack of a base name and "report" for lack of a suffix.
    return !name.isEmpty() && !info.baseName().isEmpty() && !info.suffix().isEmpty()
        && !QFileInfo(absolutePath).isDir();
}

QVector<TemplateTable::Name> TemplateTable::resolve(const QStringList &names, const QString &folder,
                                                    const QString &templatePath)
{
    QString root = QFileInfo(QDir::fromNativeSeparators(folder)).canonicalFilePath();
    // With the closing slash, the prefix test below does not take /out2/a.txt for a file under
    // /out.
    if (!root.endsWith(slash))
        root += slash;
    const QString templateCanonical = templatePath.isEmpty()
        ? QString()
        : canonicalized(QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(templatePath)).absoluteFilePath()));
    QHash<QString, int> rowOfPath;
    QVector<Name> resolved;
    resolved.reserve(names.size());
    for (int row = 0; row < names.size(); ++row) {
        Name name;
        name.absolutePath = absolutePath(names.at(row), folder);
        const QString canonical = canonicalized(name.absolutePath);
        // The first state that applies wins; exists and outside keep their defaults for an invalid
        // name or the template itself.
        if (!isValidName(names.at(row), name.absolutePath)) {
            name.state = NameState::Invalid;
        } else if (!templateCanonical.isEmpty() && canonical == templateCanonical) {
            name.state = NameState::TemplateItself;
        } else {
            const auto earlier = rowOfPath.constFind(name.absolutePath);
            if (earlier != rowOfPath.constEnd()) {
                name.state = NameState::Duplicate;
                name.duplicateOf = earlier.value();
            }
            name.exists = QFileInfo::exists(name.absolutePath);
            name.outside = !canonical.startsWith(root);
        }
        // Replaces the earlier row of the same path, so with rows 0, 1 and 2 alike, row 2 points
        // to row 1, not to row 0.
        rowOfPath.insert(name.absolutePath, row);
        resolved << name;
    }
    return resolved;
}
