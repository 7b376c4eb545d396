/*
 * Answers the help and version options as text. answer looks at one argument and writes either the
 * banner or the version line; true tells the caller that the start was such a question, false that
 * it was not.
 */
#include "app/commandline.h"
#include "core/corvaleaddresses.h"

#include <QTextStream>

namespace {
const int boxWidth = 53;

QString boxLine(const QString &text)
{
    // The stars at both ends take 4 of the 53 columns, so the text is padded to 49. leftJustified
    // does not cut here: a longer text pushes the right-hand stars out.
    return QStringLiteral("**") + text.leftJustified(boxWidth - 4, QLatin1Char(' ')) + QStringLiteral("**");
}
} // namespace

QString CommandLine::banner()
{
    const QString stars(boxWidth, QLatin1Char('*'));
    const QStringList lines = {
        QString(),
        stars,
        boxLine(QString()),
        boxLine(QStringLiteral("    Corvale - a text editor for Nastran files    ")),
        boxLine(QString()),
        boxLine(QStringLiteral("    Go to '") + QLatin1String(CorvaleAddresses::webSite)
                + QStringLiteral("' for more information")),
        boxLine(QString()),
        stars,
        QString(),
        QStringLiteral("Usage: Corvale [filename 1, file name 2, etc.] - Launches GUI [and opens files]"),
        QStringLiteral("       Corvale [option] - Does NOT launch GUI if one of following options provided:"),
        QString(),
        QStringLiteral("  -h, --help                    Shows this help"),
        QStringLiteral("  -v, --version                 Outputs application version"),
    };
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

bool CommandLine::answer(const QStringList &arguments, const QString &version, QTextStream &out)
{
    // value gives an empty string when there is no argument, which matches no option.
    const QString first = arguments.value(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << banner();
    } else if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out << QStringLiteral("Corvale version %1 (portable) \n").arg(version);
    } else {
        return false;
    }
    // The stream may still hold the text in its buffer; it is written out before the caller goes
    // on.
    out.flush();
    return true;
}
