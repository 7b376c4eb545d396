/*
 * Runs scripts on one shared engine and converts between field texts and values, both for C++
 * callers and as native functions for scripts. An evaluation takes the recursive engine lock,
 * creates the engine if there is none, sets the captures as globals, runs a cached program and
 * clears an exception before it lets go of the lock. The natives are thin wrappers that read the
 * script's arguments and call the public conversions, which know Nastran's exponents without a
 * letter and its field widths. Cached programs, name handles and recorded functions are dropped
 * together with the engine.
 */
#include "core/regex/dscriptengine.h"

#include "core/regex/fieldformat.h"
#include "core/regex/idlist.h"

#include <QCoreApplication>
#include <QHash>
#include <QRecursiveMutex>
#include <QScriptProgram>
#include <QThread>

#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Held for every evaluation on the shared engine and by "check_id" for its cache. Recursive so that
// a native running inside an evaluation may take it again.
QRecursiveMutex &engineLock()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// The natives' names, in the order of DScriptEngine::Native.
const char *const nativeNames[] = {"get_int", "get_real", "get_char", "put_int", "put_real", "put_char", "check_id"};
// nativeNames[i], functions[i] in registerNatives and bit i of OwnNatives::held stand for the same
// native, so a new one must take the same place in each.
const int nativeCount = int(sizeof nativeNames / sizeof *nativeNames);

DScriptEngine *sharedEngine = nullptr;
// Compiled programs per distinct script text; guarded by the engine lock.
QHash<QString, QScriptProgram> programCache;
// Handles of the capture globals' names on the shared engine; guarded by the engine lock.
QVector<QScriptString> captureNames;

// The shared engine's own native functions, and which of them its global held when it was last
// looked at, after how many evaluations; guarded by the engine lock.
struct OwnNatives
{
    QVector<QScriptValue> functions;
    quint64 evaluations = 0;
    // Differs from evaluations at the start, so the first query does look at the global object.
    quint64 lookedAt = ~quint64(0);
    unsigned held = 0;
};
OwnNatives ownNatives;

// Runs as a post routine while the application object is being destroyed. Handles and script
// values go before the engine they belong to, and the reset of ownNatives lets a later call of
// engine() start afresh.
void destroySharedEngine()
{
    QMutexLocker locker(&engineLock());
    programCache.clear();
    captureNames.clear();
    ownNatives = OwnNatives();
    delete sharedEngine;
    sharedEngine = nullptr;
}

// Call with the engine lock held.
DScriptEngine *engine()
{
    if (!sharedEngine) {
        sharedEngine = new DScriptEngine;
        // The engine lives in the application's thread, whichever thread asks for it first.
        // moveToThread must be called from the object's current thread, which holds here because
        // the engine was just created. Without an application object it is neither moved nor
        // registered for deletion.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (sharedEngine->thread() != app->thread())
                sharedEngine->moveToThread(app->thread());
            qAddPostRoutine(destroySharedEngine);
        }
        const QScriptValue global = sharedEngine->globalObject();
        // Recorded before a script has run on this engine, so these are the registered functions
        // even if a script later assigns to one of the names.
        for (const char *name : nativeNames)
            ownNatives.functions.append(global.property(QLatin1String(name)));
    }
    return sharedEngine;
}

// Call with the engine lock held.
QScriptProgram program(const QString &source)
{
    auto it = programCache.constFind(source);
    if (it != programCache.constEnd())
        return it.value();
    // A full cache is emptied as a whole. Callers hold copies of the programs, which stay usable
    // after that.
    if (programCache.size() >= 4096)
        programCache.clear();
    return programCache.insert(source, QScriptProgram(source)).value();
}

// Evaluates a program on the shared engine; call with the engine lock held.
QScriptValue evaluateShared(DScriptEngine *shared, const QString &source)
{
    // Counted for each run, because the script may assign to a native's name; nativeIsOwn sees the
    // new count and looks again.
    ++ownNatives.evaluations;
    return shared->evaluate(program(source));
}

// The last list text of "check_id" and its list; guarded by the engine lock.
struct CheckIdCache
{
    QString text;
    IdList list;
    // True from the start, because an empty list text equals the initial text and is answered from
    // the default list without parsing.
    bool valid = true;
};

QScriptValue getInt(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::toInt(context->argument(0).toString());
}

// A missing argument arrives as undefined, whose integer value is 0, so get_real with a text alone
// does not round.
QScriptValue getReal(QScriptContext *context, QScriptEngine *)
{
    const int digits = DScriptEngine::toInt32(context->argument(1).toInteger());
    return DScriptEngine::toReal(context->argument(0).toString(), digits);
}

QScriptValue getChar(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::trimmed(context->argument(0).toString());
}

// Missing arguments count as false and 0: put_int(5) is aligned left in format 0.
QScriptValue putInt(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::formatInt(DScriptEngine::toInt32(context->argument(0).toInteger()),
                                    context->argument(1).toBool(),
                                    DScriptEngine::toInt32(context->argument(2).toInteger()));
}

QScriptValue putReal(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::formatReal(context->argument(0).toNumber(), context->argument(1).toBool(),
                                     DScriptEngine::toInt32(context->argument(2).toInteger()));
}

QScriptValue putChar(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::formatChar(context->argument(0).toString(), context->argument(1).toBool(),
                                     DScriptEngine::toInt32(context->argument(2).toInteger()));
}

QScriptValue checkIdNative(QScriptContext *context, QScriptEngine *)
{
    return DScriptEngine::checkId(DScriptEngine::toInt32(context->argument(0).toInteger()),
                                  context->argument(1).toString());
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// The result is a view into the caller's text and must not outlive it. A text of white space alone
// gives an empty view.
QStringView trimmedView(QStringView text)
{
    int begin = 0, end = int(text.size());
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Reads a decimal number of the C locale: optional sign, digits with an optional point, an optional
// exponent introduced by e or E. No white space inside.
bool readDecimal(QStringView text, double *value)
{
    const int size = int(text.size());
    // An input character adds at most one character to the buffer, so 400 of them fit into 408.
    if (size == 0 || size > 400)
        return false;
    char buffer[408];
    int i = 0, out = 0;
    // Gives 0 past the end, which is neither digit, sign nor point, so the loops below stop there
    // without a bounds check of their own.
    const auto at = [&](int k) { return k < size ? text.at(k).unicode() : char16_t(0); };
    const auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
    // A leading "+" is dropped because from_chars does not accept one; in the exponent it does, so
    // there the sign is copied.
    if (at(i) == '+' || at(i) == '-') {
        if (at(i) == '-')
            buffer[out++] = '-';
        ++i;
    }
    int digits = 0;
    while (isDigit(at(i))) {
        buffer[out++] = char(at(i++));
        ++digits;
    }
    if (at(i) == '.') {
        buffer[out++] = '.';
        ++i;
        while (isDigit(at(i))) {
            buffer[out++] = char(at(i++));
            ++digits;
        }
    }
    // "5." and ".5" have a digit and pass, "." alone does not.
    if (digits == 0)
        return false;
    if (at(i) == 'e' || at(i) == 'E') {
        buffer[out++] = 'e';
        ++i;
        if (at(i) == '+' || at(i) == '-')
            buffer[out++] = char(at(i++));
        if (!isDigit(at(i)))
            return false;
        while (isDigit(at(i)))
            buffer[out++] = char(at(i++));
    }
    if (i != size)
        return false;
    double result = 0;
    // from_chars does not depend on the locale. A number out of range, such as 1e999, is an error
    // and makes the text invalid.
    const auto [end, error] = std::from_chars(buffer, buffer + out, result);
    if (end != buffer + out || error != std::errc())
        return false;
    *value = result;
    return true;
}

long double powerOfTen(int exponent)
{
    // 10^27 is the last power of ten that a 64-bit significand holds exactly: 5^27 is about 7.5e18
    // and below 2^64, 5^28 is about 3.7e19 and above it.
    static const long double exact[]
        = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
           1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    if (exponent >= 0 && exponent <= 27)
        return exact[exponent];
    return std::pow(10.0L, static_cast<long double>(exponent));
}

// |value| × 10^exponent, dividing by exact powers of ten where that is more precise.
long double scaled(long double value, int exponent)
{
    if (exponent >= 0)
        return value * powerOfTen(exponent);
    // 10^-3 has no exact binary form but 10^3 has, so dividing rounds once where multiplying would
    // round twice.
    return value / powerOfTen(-exponent);
}

// Appends the decimal digits of a non-negative integer.
int writeDigits(char *out, unsigned long long value)
{
    char reversed[24];
    int count = 0;
    // The loop runs at least once, so 0 gives "0". The text is not terminated; the caller goes by
    // the returned count.
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

QString padded(QString text, int width, bool rightAlign)
{
    // A text longer than the width comes back uncut.
    const int blanks = width - text.size();
    if (blanks <= 0)
        return text;
    return rightAlign ? QString(blanks, QLatin1Char(' ')) + text : text + QString(blanks, QLatin1Char(' '));
}

// The Nastran real text of a finite, non-zero value; g is the lowest exponent written in exponent
// form for h >= 0, maxDigits caps the significant digits.
QString nastranReal(double value, bool maxPrecision, int format, int g, int maxDigits)
{
    // h is the decimal exponent, n the number of significant digits that fit, and digits the value
    // rounded to n digits, as an integer. Take 1234567 with width 8, g = 6 and no maxPrecision: h
    // = 6, "+6" takes 2 characters, n = 8 - 2 - 2 = 4, x = 1234.567 and digits = 1235, which gives
    // " 1.235+6".
    const int width = FieldFormat::fieldWidth(format);
    const bool negative = value < 0;
    // A positive value does not need the sign column, and maxPrecision spends it on one more
    // digit. A negative value needs it for the "-".
    const int f = (!negative && maxPrecision) ? 1 : 0;
    const long double magnitude = std::fabs(static_cast<long double>(value));

    // log10 is rounded and can land on the wrong side of a power of ten, so h is checked against
    // the powers next to it until 10^h <= magnitude < 10^(h + 1). Zero and infinity have no such
    // h, which is why specialReal must take them out first.
    int h = int(std::floor(std::log10(magnitude)));
    if (scaled(1.0L, h) > magnitude)
        --h;
    else if (scaled(1.0L, h + 1) <= magnitude)
        ++h;

    bool exponentForm = false;
    char exponentText[8];
    int exponentLength = 0;
    int n = 0;
    unsigned long long digits = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The form is chosen again in each pass, as a carry can change it. With width 8, g = 6 and
        // no maxPrecision, 999999.7 first has h = 5 and rounds to 1000000, seven digits for n = 6;
        // then h = 6 needs the exponent form and gives " 1.+6".
        exponentForm = h >= g || h < -3;
        exponentLength = 0;
        if (exponentForm) {
            exponentText[exponentLength++] = h > 0 ? '+' : '-';
            exponentLength += writeDigits(exponentText + exponentLength, unsigned(h > 0 ? h : -h));
            n = width - 2 + f - exponentLength;
        } else {
            // From 1 upwards the sign column and the point take two places. Below 1 no digit
            // stands before the point, but -h - 1 zeros follow it: 0.0123 at width 8 has h = -2
            // and n = 8 - 1 - 2 = 5, which fills the field as " .012300" before the zeros at the
            // end are cut.
            n = h >= 0 ? width - 2 + f : width - 1 + f + h;
        }
        n = std::min(n, maxDigits);
        const long double x = scaled(magnitude, n - 1 - h);
        digits = static_cast<unsigned long long>(std::floor(x + 0.5L));
        const auto limit = static_cast<unsigned long long>(powerOfTen(n));
        if (digits >= limit) {
            ++h; // the rounding carried into a further digit
            continue;
        }
        // Only the first pass may lower h, so that this step cannot undo a carry and go back and
        // forth between two exponents.
        if (digits < limit / 10 && attempt == 0) {
            --h; // the exponent was taken one too high
            continue;
        }
        break;
    }

    char digitText[24];
    const int digitCount = writeDigits(digitText, digits);
    char text[48];
    int length = 0;
    if (negative)
        text[length++] = '-';
    else if (!f)
        text[length++] = ' ';
    int pointAt = 0;
    if (exponentForm) {
        text[length++] = digitText[0];
        pointAt = length;
        text[length++] = '.';
        for (int i = 1; i < digitCount; ++i)
            text[length++] = digitText[i];
    } else if (h >= 0) {
        for (int i = 0; i <= h; ++i)
            text[length++] = digitText[i];
        pointAt = length;
        text[length++] = '.';
        for (int i = h + 1; i < digitCount; ++i)
            text[length++] = digitText[i];
    } else {
        pointAt = length;
        text[length++] = '.';
        for (int i = 0; i < -h - 1; ++i)
            text[length++] = '0';
        for (int i = 0; i < digitCount; ++i)
            text[length++] = digitText[i];
    }
    // Zeros are cut back to the point, which itself stays: 100 becomes "100.". This comes before
    // the exponent is appended, so the zero of "+10" is not lost.
    while (length - 1 > pointAt && text[length - 1] == '0')
        --length;
    if (exponentForm) {
        for (int i = 0; i < exponentLength; ++i)
            text[length++] = exponentText[i];
    }
    if (!FieldFormat::isFree(format)) {
        while (length < width)
            text[length++] = ' ';
    }
    return QString::fromLatin1(text, length);
}

// The texts of infinity, NaN and zero, or a null string for any other value.
QString specialReal(double value, int format)
{
    // The blank in front fills the sign column. Negative zero also equals 0 and gives " 0.". The
    // null text for an ordinary value tells formatReal to go on with nastranReal.
    QString text;
    if (std::isinf(value))
        text = QStringLiteral(" INF");
    else if (std::isnan(value))
        text = QStringLiteral(" NaN");
    else if (value == 0)
        text = QStringLiteral(" 0.");
    else
        return QString();
    return FieldFormat::isFree(format) ? text : padded(text, FieldFormat::fieldWidth(format), false);
}

} // namespace

DScriptEngine::DScriptEngine()
{
    registerNatives();
}

DScriptEngine::DScriptEngine(QObject *parent) : QScriptEngine(parent)
{
    registerNatives();
}

void DScriptEngine::registerNatives()
{
    const FunctionSignature functions[] = {getInt, getReal, getChar, putInt, putReal, putChar, checkIdNative};
    // This checks the count alone; the order has to be kept by hand.
    static_assert(sizeof functions / sizeof *functions == nativeCount, "one function per native name");
    QScriptValue global = globalObject();
    for (int i = 0; i < nativeCount; ++i)
        global.setProperty(QLatin1String(nativeNames[i]), newFunction(functions[i], 0),
                           QScriptValue::KeepExistingFlags);
}

bool DScriptEngine::nativeIsOwn(Native native)
{
    QMutexLocker locker(&engineLock());
    // A new engine registers them all.
    if (!sharedEngine)
        return true;
    OwnNatives &own = ownNatives;
    // The global object is looked at once per evaluation count, and further queries are answered
    // from the bits in held.
    if (own.lookedAt != own.evaluations) {
        own.held = 0;
        const QScriptValue global = sharedEngine->globalObject();
        for (int i = 0; i < nativeCount; ++i) {
            const QString name = QLatin1String(nativeNames[i]);
            // Flags first: reading an accessor would run a script.
            const auto accessor = QScriptValue::PropertyGetter | QScriptValue::PropertySetter;
            // For functions strictlyEquals compares identity, so a script function put under the
            // same name does not pass, even if it does the same.
            if (!(global.propertyFlags(name) & accessor) && global.property(name).strictlyEquals(own.functions.at(i)))
                own.held |= 1u << i;
        }
        own.lookedAt = own.evaluations;
    }
    return own.held & (1u << int(native));
}

bool DScriptEngine::checkId(int value, const QString &list)
{
    // A script calling check_id gets here with the lock already held by its thread, which the
    // recursive mutex allows. An invalid list is remembered too: it is parsed once and gives false
    // until another text comes.
    QMutexLocker locker(&engineLock());
    static CheckIdCache cache;
    if (list != cache.text) {
        cache.text = list;
        cache.valid = cache.list.setText(list);
    }
    return cache.valid && cache.list.contains(value);
}

namespace {

// Sets the captures as globals of the shared engine; call with the engine lock held.
void setCaptures(DScriptEngine *shared, const QVector<DScriptEngine::Capture> &captures)
{
    QVector<QScriptString> &names = captureNames;
    // Handles are made once and kept, the first being "__capture0". A call with fewer captures
    // leaves the higher globals of an earlier call in place, so a script may read only the names
    // it was given captures for.
    while (names.size() < captures.size())
        names.append(shared->toStringHandle(QStringLiteral("__capture%1").arg(names.size())));
    QScriptValue global = shared->globalObject();
    for (int i = 0; i < captures.size(); ++i) {
        const DScriptEngine::Capture &capture = captures.at(i);
        global.setProperty(names.at(i), capture.isNumber ? QScriptValue(capture.number) : QScriptValue(capture.text));
    }
}

} // namespace

bool DScriptEngine::evaluateCondition(const QString &source)
{
    return evaluateCondition(source, {});
}

bool DScriptEngine::evaluateCondition(const QString &source, const QVector<Capture> &captures)
{
    // Held from setting the captures to reading the result, as another thread's captures would use
    // the same globals.
    QMutexLocker locker(&engineLock());
    DScriptEngine *shared = engine();
    if (!captures.isEmpty())
        setCaptures(shared, captures);
    const QScriptValue result = evaluateShared(shared, source);
    if (shared->hasUncaughtException()) {
        // An exception left on the shared engine would make a later evaluation look failed.
        shared->clearExceptions();
        return false;
    }
    // Other types are not converted: a script that gives 1 or "true" counts as false.
    return result.isBool() && result.toBool();
}

QString DScriptEngine::evaluateText(const QString &source, bool *ok)
{
    return evaluateText(source, {}, ok);
}

QString DScriptEngine::evaluateText(const QString &source, const QVector<Capture> &captures, bool *ok)
{
    QMutexLocker locker(&engineLock());
    DScriptEngine *shared = engine();
    if (!captures.isEmpty())
        setCaptures(shared, captures);
    const QScriptValue result = evaluateShared(shared, source);
    const bool failed = shared->hasUncaughtException();
    // After an uncaught exception the result is the thrown value, so this is the error text that
    // the caller gets along with ok set to false.
    const QString text = result.toString();
    if (failed)
        shared->clearExceptions();
    if (ok)
        *ok = !failed;
    return text;
}

// A plain cast is undefined out of range, so the cases are fixed here: NaN gives 0, 3e9 and
// infinity give INT_MIN, and -2.9 is cut to -2.
int DScriptEngine::toInt32(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (!(value >= double(INT_MIN) && value <= double(INT_MAX)))
        return INT_MIN;
    return int(value);
}

int DScriptEngine::toInt(QStringView text, bool *ok)
{
    const QStringView number = trimmedView(text);
    int i = 0;
    bool negative = false;
    if (!number.isEmpty() && (number.at(0) == QLatin1Char('+') || number.at(0) == QLatin1Char('-'))) {
        negative = number.at(0) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // An empty text or a lone sign has no digit left at this point and is invalid.
    bool valid = i < number.size();
    for (; valid && i < number.size(); ++i) {
        const char16_t c = number.at(i).unicode();
        // The bound is INT_MAX + 1 so that "-2147483648" can be read. It also stops long inputs
        // before the 64-bit value could overflow; the exact range is checked after the sign is
        // applied.
        if (c < '0' || c > '9' || value > qint64(INT_MAX) + 1)
            valid = false;
        else
            value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    valid = valid && value >= INT_MIN && value <= INT_MAX;
    if (ok)
        *ok = valid;
    return valid ? int(value) : 0;
}

double DScriptEngine::toReal(QStringView text, int digits, bool *ok)
{
    double value = 0;
    bool valid = readDecimal(trimmedView(text), &value);
    if (!valid) {
        // Nastran writes exponents without a letter: insert "e" before the exponent's sign.
        const QString latin = QString::fromLatin1(text.toLatin1()).trimmed();
        // The search starts at 1 to pass over the number's own sign: "-1.5+3" has its exponent
        // sign at 4 and becomes "-1.5e+3", that is -1500.
        int sign = latin.indexOf(QLatin1Char('-'), 1);
        if (sign < 0)
            sign = latin.indexOf(QLatin1Char('+'), 1);
        if (sign > 0) {
            const QString withLetter = latin.left(sign) + QLatin1Char('e') + latin.mid(sign);
            valid = readDecimal(withLetter, &value);
        }
    }
    if (!valid) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (digits > 0 && value != 0 && std::isfinite(value)) {
        // A double holds at most 17 significant digits. The scaling runs in long double, whose range
        // holds every factor a double's exponent asks for, so that nothing overflows.
        const int kept = qMin(digits, 17);
        // e is the number of digits before the point, and p the decimal places to keep. With 3
        // digits, 1234.5 has e = 4 and p = -1, so 123.45 is rounded to 123 and gives 1230;
        // 0.012345 has e = -1 and p = 4 and gives 0.0123.
        const int e = int(std::ceil(std::log10(std::fabs(value))));
        const int p = kept - e;
        const long double factor = std::pow(10.0L, std::abs(p));
        const long double scaled = p >= 0 ? std::round(value * factor) / factor : std::round(value / factor) * factor;
        // Rounding up near the largest double can leave its range; the unrounded value is kept
        // then.
        if (std::isfinite(double(scaled)))
            value = double(scaled);
    }
    if (ok)
        *ok = true;
    return value;
}

QString DScriptEngine::trimmed(const QString &text)
{
    return text.trimmed();
}

QString DScriptEngine::formatInt(int value, bool rightAlign, int format, bool *ok)
{
    QString text = QString::number(value);
    // An int takes at most 11 characters, as in "-2147483648", so only the small layout is
    // checked. -12345678 has 9 and becomes "########".
    const bool fits = FieldFormat::layout(format) != FieldFormat::SmallField || text.size() <= 8;
    if (ok)
        *ok = fits;
    if (!fits)
        text = QStringLiteral("########");
    if (FieldFormat::isFree(format))
        return text;
    return padded(text, FieldFormat::fieldWidth(format), rightAlign);
}

QString DScriptEngine::formatReal(double value, bool maxPrecision, int format)
{
    const QString special = specialReal(value, format);
    if (!special.isNull())
        return special;
    const int width = FieldFormat::fieldWidth(format);
    // Must agree with f in nastranReal, since g follows from it. The fixed form is used as long as
    // the digits before the point fit: at width 8 without maxPrecision g is 6, and 123456 still
    // gives " 123456.".
    const int f = (value > 0 && maxPrecision) ? 1 : 0;
    return nastranReal(value, maxPrecision, format, width - 2 + f, 17);
}

QString DScriptEngine::formatReal(float value, bool maxPrecision, int format)
{
    const QString special = specialReal(value, format);
    if (!special.isNull())
        return special;
    const bool wide = FieldFormat::isLarge(format);
    const int f = (value > 0 && maxPrecision) ? 1 : 0;
    // g must not exceed the digits nastranReal works out, or places before the point would have
    // none. Width 8 leaves 8 - 2 = 6, or 7 with f; wide fields are capped by the 7 passed below.
    // That cap also hides the tail of a float: 0.1f is 0.100000001... as a double and still prints
    // as .1.
    const int g = f ? 7 : (wide ? 7 : 6);
    return nastranReal(value, maxPrecision, format, g, 7);
}

QString DScriptEngine::formatChar(const QString &text, bool rightAlign, int format, bool *ok)
{
    // A text that is too long is not cut but replaced by a full field of "*", in free format too;
    // one of exactly the field's width fits.
    const int limit = FieldFormat::fieldWidth(format);
    const bool fits = text.size() <= limit;
    if (ok)
        *ok = fits;
    if (!fits)
        return QString(limit, QLatin1Char('*'));
    if (FieldFormat::isFree(format))
        return text;
    return padded(text, limit, rightAlign);
}

// Counts digits from the first non-zero one up to the exponent letter. Zeros at the end count only
// if a point or an exponent letter is present: "1200" gives 2, "1200." gives 4, "0.0120" gives 3
// and "1.50e10" gives 3. A text of zeros alone gives 0.
int significantDigits(const QString &text)
{
    int end = int(text.size());
    const int lastE = std::max(text.lastIndexOf(QLatin1Char('e')), text.lastIndexOf(QLatin1Char('E')));
    if (lastE >= 0) {
        end = lastE;
    } else if (!text.contains(QLatin1Char('.'))) {
        while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
            --end;
    }
    int count = 0;
    bool leading = true;
    for (int i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (!c.isDigit())
            continue;
        if (leading && c.digitValue() == 0)
            continue;
        leading = false;
        ++count;
    }
    return count;
}
