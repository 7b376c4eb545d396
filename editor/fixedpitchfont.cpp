#include "editor/fixedpitchfont.h"

#include <QFontDatabase>
#include <QFontInfo>

QFont FixedPitchFont::font(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFixedPitch(true);
    font.setPointSize(pointSize);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("monospace"), pointSize);
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        font.setFixedPitch(true);
    }
    return font;
}
