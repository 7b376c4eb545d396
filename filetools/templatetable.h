#ifndef TEMPLATETABLE_H
#define TEMPLATETABLE_H

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class DFile;
class QTextStream;

// The parts of "Files from Template" without widgets: reading the CSV table, checking its tags
// against the template, resolving its file names against the output folder, and making table
// text safe to hand to the search engine.
class TemplateTable
{
public:
    // One data record: the output file name and the values of the tags, in column order.
    struct Row
    {
        QString name;
        QStringList values;
    };

    // The tags (first record, after its first field) and the data rows.
    struct Table
    {
        QStringList tags;
        QVector<Row> rows;
    };

    // Reads the table; returns "OK" or the "Error: ..." status. On an error the rows read before
    // the failing record are kept.
    static QString read(const QString &path, Table *table);
    static QString read(QTextStream &stream, Table *table);

    // "OK" or the "Error: ..." status of the tags: none, an empty one, an invalid expression (in
    // regular-expression mode), duplicates, or none of them in the template (always looked for as
    // plain text, case-insensitively).
    static QString check(const QStringList &tags, const QSharedPointer<DFile> &templateFile, bool regularExpression);

    // Table text as the engine gets it in regular-expression mode: every "~" without a backslash
    // before it gets one, so no cell ever reaches the script engine; "\~" is a literal "~" both in
    // an expression and in a replacement.
    static QString scriptSafe(const QString &text);

    // What a row's file name resolves to.
    enum class NameState { Ok, Invalid, TemplateItself, Duplicate };

    struct Name
    {
        NameState state = NameState::Ok;
        QString absolutePath; // cleaned, '/' separators
        bool exists = false; // a file is there already
        bool outside = false; // not below the output folder's canonical path
        int duplicateOf = -1; // the last earlier row with the same path
    };

    // Resolves the names against the output folder, in row order; templatePath is the template's
    // file on disk (empty for a new file).
    static QVector<Name> resolve(const QStringList &names, const QString &folder, const QString &templatePath);
    // The rule of a valid name: a base name before the first '.', a suffix after the last '.', and
    // no folder at the resolved path.
    static bool isValidName(const QString &name, const QString &absolutePath);
    static QString absolutePath(const QString &name, const QString &folder);
};

#endif // TEMPLATETABLE_H
