/*
 * Turns the help contents into one HTML text and paints it page by page. document() walks the
 * contents model and joins the adapted pages; paint() scales the pictures of such a text, lays it
 * out at the device's page size and draws one slice of the layout per printed page. The two share
 * no data of their own, so the text has to be handed from one to the other by the caller.
 */
#include "app/helpprinter.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace {

// The entry after index in depth-first pre-order; invalid after the last one.
QModelIndex nextEntry(const QAbstractItemModel &model, const QModelIndex &index)
{
    // Children come first, then the next sibling of the entry or of its nearest ancestor that has
    // one: with A holding A1 and A2, and B after A, the order is A, A1, A2, B.
    if (model.rowCount(index) > 0)
        return model.index(0, 0, index);
    for (QModelIndex entry = index; entry.isValid(); entry = entry.parent()) {
        const QModelIndex sibling = entry.sibling(entry.row() + 1, 0);
        if (sibling.isValid())
            return sibling;
    }
    return QModelIndex();
}

} // namespace

QString HelpPrinter::document(const QAbstractItemModel &contents, const PageBytes &pageBytes)
{
    QString html = QStringLiteral("<h1 align='center'>Corvale Help Documentation</h1><hr>");
    // An empty model gives an invalid first index, which leaves the title alone.
    for (QModelIndex entry = contents.index(0, 0); entry.isValid(); entry = nextEntry(contents, entry))
        html += printablePage(pageBytes(entry)) + QLatin1String("<hr>");
    return html;
}

// "../../lib" has to be replaced before "../lib", which also matches inside it and would leave
// "../lib" behind.
QString HelpPrinter::printablePage(QByteArray page)
{
    // Lowest level first, so that no heading is lowered twice.
    page.replace("<h3>", "<h4>")
        .replace("</h3>", "</h4>")
        .replace("<h2>", "<h3>")
        .replace("</h2>", "</h3>")
        .replace("<h1>", "<h2>")
        .replace("</h1>", "</h2>")
        .replace("../../lib", "lib")
        .replace("../lib", "lib");
    return QString::fromUtf8(page.constData());
}

QString HelpPrinter::scaleImages(const QString &html, qreal textWidth)
{
    static const QRegularExpression image(QStringLiteral("<img([^>]+)height=\"(\\d+)\" width=\"(\\d+)\""));
    QString scaled = html;
    // Matches hold positions in the unchanged input, so shift carries the length difference of
    // earlier replacements. At a text width of 600, height 400 and width 1200 become 200 and 600,
    // one character shorter, and shift drops by 1.
    int shift = 0;
    for (auto it = image.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qreal width = match.captured(3).toDouble();
        if (width <= textWidth)
            continue;
        const qreal height = match.captured(2).toDouble();
        const QString replacement = QStringLiteral("<img%1height=\"%2\" width=\"%3\"")
                                        .arg(match.captured(1))
                                        .arg(int(height * textWidth / width))
                                        .arg(QString::number(textWidth, 'g', 6));
        scaled.replace(match.capturedStart() + shift, match.capturedLength(), replacement);
        shift += replacement.size() - match.capturedLength();
    }
    return scaled;
}

void HelpPrinter::paint(const QString &html, QTextDocument *document, QPagedPaintDevice *device)
{
    const QPageLayout layout = device->pageLayout();
    const QRect page = layout.paintRectPixels(device->logicalDpiX());
    const qreal x = page.x();
    const qreal y = page.y();
    const qreal width = page.width();
    const qreal height = page.height();

    const QMargins margins = layout.marginsPoints();
    const qreal margin = std::max({margins.left(), margins.top(), margins.right(), margins.bottom(), 80});
    const qreal textWidth = width - 2 * margin;

    document->setHtml(scaleImages(html, textWidth));
    document->setPageSize(QSizeF(width, height));
    document->setDocumentMargin(margin);

    QPainter painter(device);
    const QRectF headerFooter(x + 0.7 * margin, y + 0.3 * margin, width - 1.4 * margin, height - 0.6 * margin);
    const QRectF content(x, y, width, height);
    const int pages = document->pageCount();
    const QString header = QCoreApplication::translate("Help", "Corvale Help Documentation");
    for (int index = 0; index < pages; ++index) {
        // The painter starts on the first page already.
        if (index > 0)
            device->newPage();

        // Page index of the document, moved into the content rectangle and cut to it.
        painter.save();
        // With a height of 1000, page index 2 is moved up by 2000, so the clip from 2000 to 3000
        // falls on the sheet.
        painter.translate(content.x(), content.y() - index * height);
        const QRectF shown(0, index * height, width, height);
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();

        // The restore above dropped the shift and the clip, so header and footer are placed in
        // page coordinates.
        painter.setFont(document->defaultFont());
        painter.drawText(headerFooter, Qt::AlignTop | Qt::AlignLeft, header);
        painter.drawText(headerFooter, Qt::AlignBottom | Qt::AlignRight,
                         QCoreApplication::translate("Help", "Page %1 of %2").arg(index + 1).arg(pages));
    }
}
