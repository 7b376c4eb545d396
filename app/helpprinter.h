#ifndef HELPPRINTER_H
#define HELPPRINTER_H

#include <QByteArray>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QModelIndex;
class QPagedPaintDevice;
class QTextDocument;

// Prints the help collection as one document: every contents entry's page in contents order,
// headings one level lower, wide pictures scaled to the text width, each printed page with a
// header and a page number.
class HelpPrinter
{
public:
    // The bytes of an entry's page; empty when there are none.
    using PageBytes = std::function<QByteArray(const QModelIndex &)>;

    // The title line, then each entry's page in depth-first pre-order, each followed by "<hr>".
    static QString document(const QAbstractItemModel &contents, const PageBytes &pageBytes);
    // A page's HTML with its headings lowered one level and its picture paths made relative to
    // the document; the text ends at the first NUL byte.
    static QString printablePage(QByteArray page);
    // Pictures whose width (given after their height) exceeds the text width are scaled to it.
    static QString scaleImages(const QString &html, qreal textWidth);
    // Lays out the HTML in the document for the device's pages and paints every page.
    static void paint(const QString &html, QTextDocument *document, QPagedPaintDevice *device);
};

#endif // HELPPRINTER_H
