#ifndef NATIVECONDITION_H
#define NATIVECONDITION_H

#include "core/regex/dscriptengine.h"

#include <QString>
#include <QStringView>

// A condition that reads one captured text with one native and compares the result with a
// literal, in the forms the card search writes: "get_int('x')==5", "get_real('x')==1.5",
// "get_real('x',3)==1.25", "get_char('x')=='\u0041'" and "check_id('x', '1:10')" ("===" too,
// blanks between the parts). It is decided without running a script while the shared engine's
// global still holds its own native; when a script replaced it, or the captured text is one whose
// script reading this class does not repeat, the engine decides.
class NativeCondition
{
public:
    NativeCondition() = default;
    // The condition of a script whose only capture reference takes the characters from
    // referenceStart on (positions in the script); invalid unless it has one of those forms with
    // the reference as the whole of the native's quoted first argument.
    NativeCondition(QStringView script, int referenceStart, int referenceLength);

    bool isValid() const { return kind != Kind::None; }
    // Decides the condition for the text captured by the reference; decided is false when the
    // script engine has to evaluate it.
    bool holds(QStringView captured, bool *decided) const;

private:
    enum class Kind { None, GetInt, GetReal, GetChar, CheckId };
    DScriptEngine::Native native() const;

    Kind kind = Kind::None;
    int digits = 0; // get_real's second argument
    double number = 0; // the literal compared with a number
    QString text; // the literal compared with a text, or check_id's list
};

#endif // NATIVECONDITION_H
