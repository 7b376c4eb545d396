/*
 * Asks for the system's fixed font first and falls back on a list of families, judging each by the
 * face that was really matched.
 */
#include "editor/fixedpitchfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QFont FixedPitchFont::font(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFixedPitch(true);
    font.setPointSize(pointSize);
    // QFontInfo describes the font matched; the QFont itself would only echo the request.
    if (QFontInfo(font).fixedPitch())
        return font;
    // "monospace" may resolve to a font that fontconfig does not mark fixed-pitch: known families first.
    const QStringList families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")};
    for (const QString &family : families) {
        font = QFont(family, pointSize);
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        font.setFixedPitch(true);
        if (QFontInfo(font).fixedPitch())
            break;
    }
    // If no family passes, this is the last one tried, "monospace".
    return font;
}
