/*
 * Shows help pages in a text browser whose own link handling is off: a clicked link is resolved
 * against the current page and, by its scheme, opened here or handed to the desktop.
 */
#include "app/helpbrowser.h"

#include <QDesktopServices>
#include <QHelpEngine>

HelpBrowser::HelpBrowser(QWidget *parent) : HelpBrowser(nullptr, parent) { }

HelpBrowser::HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), helpEngine(engine)
{
    // Otherwise QTextBrowser would open clicked links itself, web addresses included.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    if (helpEngine && name.scheme() == QLatin1String("qthelp"))
        return helpEngine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

void HelpBrowser::followLink(const QUrl &link)
{
    // Links arrive as the page wrote them.
    const QUrl target = source().resolved(link);
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("qthelp") || scheme == QLatin1String("file") || scheme == QLatin1String("qrc"))
        setSource(target);
    else
        QDesktopServices::openUrl(target);
}
