#ifndef FIXEDPITCHFONT_H
#define FIXEDPITCHFONT_H

#include <QFont>

// The font of text views that count columns: the system fixed font, or the family "monospace"
// where that font is not of fixed pitch (as under the offscreen platform).
class FixedPitchFont
{
public:
    static QFont font(int pointSize);
};

#endif // FIXEDPITCHFONT_H
