#ifndef DSCRIPTENGINE_H
#define DSCRIPTENGINE_H

#include <QScriptEngine>
#include <QString>
#include <QStringView>
#include <QVector>

// The script engine of search conditions and replacement templates, with the natives "get_int",
// "get_real", "get_char", "put_int", "put_real", "put_char" and "check_id", and the Nastran field
// formatters and readers behind them.
//
// There is one engine in the process. Scripts are evaluated only through evaluateCondition() and
// evaluateText(): both create the engine on first use and hold one process-wide lock for the whole
// evaluation, so evaluations from several threads never overlap. The "check_id" cache is guarded
// by the same lock.
//
// Format words: the bits of FieldFormat, 1 free field and 2 large field (16 columns); a card's
// format may be passed whole, maximum precision is the separate argument of formatReal().
class DScriptEngine : public QScriptEngine
{
    Q_OBJECT

public:
    DScriptEngine();
    explicit DScriptEngine(QObject *parent);

    // Evaluates a program as global code of the shared engine; true only when the result is the
    // boolean true (a number, string, undefined or error object is false).
    static bool evaluateCondition(const QString &program);
    // Evaluates a program as global code of the shared engine and returns its result as a string.
    // When the program does not parse or throws, ok is set false and the error's text is returned.
    static QString evaluateText(const QString &program, bool *ok = nullptr);

    // A value that a program reads as the global "__capture" followed by its index.
    struct Capture
    {
        QString text;
        double number = 0;
        bool isNumber = false;
    };
    // The same evaluations with the captures set as globals first, under the same lock.
    static bool evaluateCondition(const QString &program, const QVector<Capture> &captures);
    static QString evaluateText(const QString &program, const QVector<Capture> &captures, bool *ok = nullptr);

    // The natives, in the order in which they are registered.
    enum class Native { GetInt, GetReal, GetChar, PutInt, PutReal, PutChar, CheckId };
    // Whether the shared engine's global still holds its own function under the native's name: a
    // script may replace or delete it, or put an accessor in its place. Looked up again only after
    // a script ran.
    static bool nativeIsOwn(Native native);
    // "check_id": whether value belongs to the ID list that the text describes; false when the
    // text does not parse. The list of the last text is kept, under the engine lock.
    static bool checkId(int value, const QString &list);

    // A decimal integer in the C locale with optional white space around it and an optional sign;
    // 0 with ok false for anything else, also for a value beyond 32 bits.
    static int toInt(QStringView text, bool *ok = nullptr);
    // A decimal real, also in the Nastran form without exponent letter ("1.5-3"), rounded to
    // digits significant digits when digits > 0; 0 with ok false when it does not read.
    static double toReal(QStringView text, int digits = 0, bool *ok = nullptr);
    // The text without leading and trailing white space (Unicode sense).
    static QString trimmed(const QString &text);

    // The field text of an integer: 8 columns, 16 in large field, unpadded in free field; padded
    // with blanks before the text when rightAlign is true, after it otherwise. A value whose text
    // does not fit its field (more than 8 characters in small field) gives "########" and sets ok
    // false; large and free field hold every 32-bit value.
    static QString formatInt(int value, bool rightAlign, int format, bool *ok = nullptr);
    // The field text of a real: a Nastran real with a point, no leading zero, an exponent without
    // letter and as many significant digits as the field holds; exactly 8 or 16 characters in fixed
    // fields, unpadded in free field. Infinite values give " INF", NaN " NaN", zero " 0.".
    static QString formatReal(double value, bool maxPrecision, int format);
    // The same for a float value: at most 7 significant digits.
    static QString formatReal(float value, bool maxPrecision, int format);
    // The field text of a character value: up to 8 characters, 16 in large field (also in free
    // field); a longer text gives a row of "*" as long as that limit and sets ok false.
    static QString formatChar(const QString &text, bool rightAlign, int format, bool *ok = nullptr);

    // A script number converted to an integer: NaN gives 0, other values are cut toward zero, and
    // an infinite value or one outside the 32-bit range gives INT_MIN.
    static int toInt32(double value);

private:
    void registerNatives();
};

// The number of significant digits of a number's text ("0.0012" 2, "1200" 2, "1200." 4).
int significantDigits(const QString &text);

#endif // DSCRIPTENGINE_H
