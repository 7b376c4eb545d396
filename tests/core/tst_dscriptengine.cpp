/*
 * Checks the conversion of numbers and text to and from fields of 8 or 16 characters, and the
 * script engine that offers these conversions as functions. The format, toInt, toReal and toInt32
 * slots call the static functions directly with rows from their _data slots, while natives()
 * reaches the same conversions through scripts. In the format argument, bit 1 drops the padding
 * and bit 2 selects the 16-character field. The evaluation slots rely on globals that persist
 * between calls, so a script that replaces a native uses an engine of its own.
 */
#include "core/regex/dscriptengine.h"

#include <QtTest>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>

class TestDScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    // Numbers are written with a point but without a leading zero, and the exponent follows its
    // sign directly, without a letter. Normally the first column is kept for the sign. Maximum
    // precision gives that column to a digit when the number is positive.
    void formatReal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<bool>("maxPrecision");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");

        // value, then the texts at width 8, width 8 max. precision, width 16, width 16 max. precision, free.
        const auto addRows = [](const char *name, double value, const QStringList &texts) {
            const struct
            {
                const char *column;
                bool maxPrecision;
                int format;
            } columns[]
                = {{"w8", false, 0}, {"w8 max", true, 0}, {"w16", false, 2}, {"w16 max", true, 2}, {"free", false, 1}};
            // Each call makes five rows, so the list of texts needs exactly one entry per column,
            // in the same order as the columns array.
            for (int i = 0; i < 5; ++i)
                QTest::addRow("%s %s", name, columns[i].column)
                    << value << false << columns[i].maxPrecision << columns[i].format << texts.at(i);
        };
        const double inf = std::numeric_limits<double>::infinity();
        addRows("1.0", 1.0, {" 1.     ", "1.      ", " 1.             ", "1.              ", " 1."});
        addRows("-1.0", -1.0, {"-1.     ", "-1.     ", "-1.             ", "-1.             ", "-1."});
        // Zero keeps its leading blank even at maximum precision, and so does infinity further
        // down.
        addRows("0.0", 0.0, {" 0.     ", " 0.     ", " 0.             ", " 0.             ", " 0."});
        addRows("1.5e-4", 1.5e-4, {" 1.5-4  ", "1.5-4   ", " 1.5-4          ", "1.5-4           ", " 1.5-4"});
        addRows("0.001234", 0.001234, {" .001234", ".001234 ", " .001234        ", ".001234         ", " .001234"});
        addRows("0.5", 0.5, {" .5     ", ".5      ", " .5             ", ".5              ", " .5"});
        // Eight characters hold a blank, the point and six digits. Using the blank column gives a
        // seventh digit, 3.141593. For -pi below, the sign needs that column, so maximum precision
        // gains nothing.
        addRows("pi", 3.14159265, {" 3.14159", "3.141593", " 3.14159265     ", "3.14159265      ", " 3.14159"});
        addRows("-pi", -3.14159265, {"-3.14159", "-3.14159", "-3.14159265     ", "-3.14159265     ", "-3.14159"});
        // Seven digits and the point fill eight characters. With the sign column reserved that is
        // one too many, so the narrow field falls back to the exponent form with four digits.
        addRows("1234567", 1234567.0, {" 1.235+6", "1234567.", " 1234567.       ", "1234567.        ", " 1.235+6"});
        addRows("123456789", 123456789.0, {" 1.235+8", "1.2346+8", " 123456789.     ", "123456789.      ", " 1.235+8"});
        addRows("1e10", 1.0e10, {" 1.+10  ", "1.+10   ", " 10000000000.   ", "10000000000.    ", " 1.+10"});
        addRows("1e-10", 1.0e-10, {" 1.-10  ", "1.-10   ", " 1.-10          ", "1.-10           ", " 1.-10"});
        // Rounding to the digits that fit carries into a new place: 9.9999999 becomes 10. in the
        // narrow field, while the wide one has room for all eight digits.
        addRows("9.9999999", 9.9999999, {" 10.    ", "10.     ", " 9.9999999      ", "9.9999999       ", " 10."});
        addRows("inf", inf, {" INF    ", " INF    ", " INF            ", " INF            ", " INF"});

        // The sign of negative infinity is dropped, so both infinities give the same text.
        QTest::newRow("-inf") << -inf << false << false << 0 << " INF    ";
        QTest::newRow("nan") << std::nan("") << false << false << 2 << " NaN            ";
        // Negative zero is written like plain zero, without a sign.
        QTest::newRow("-0.0") << -0.0 << false << true << 0 << " 0.     ";
        QTest::newRow("1e-310") << 1.0e-310 << false << false << 0 << " 1.-310 ";
        // Six digits and a point would fit behind the blank, but rounding to six digits yields
        // 1000000, which needs nine characters with blank and point. The form must therefore be
        // chosen after rounding, and 1.+6 results.
        QTest::newRow("999999.99 carries") << 999999.99 << false << false << 0 << " 1.+6   ";
        // With both bits set, the number gets the digits of the 16-character field but no padding.
        QTest::newRow("free large") << 3.14159265 << false << false << 3 << " 3.14159265";
        QTest::newRow("free large 1e10") << 1.0e10 << false << false << 3 << " 10000000000.";
        QTest::newRow("1e300") << 1.0e300 << false << false << 0 << " 1.+300 ";
        // The text fills the field exactly: a blank, ten digits with the point, and four
        // characters of exponent.
        QTest::newRow("max double") << std::numeric_limits<double>::max() << false << false << 2 << " 1.797693135+308";
        QTest::newRow("min denormal") << std::numeric_limits<double>::denorm_min() << false << false << 0 << " 4.9-324";

        // A float gets at most seven digits here even in the wide field, where the same value as a
        // double shows nine. More digits would only show the rounding error of the float.
        QTest::newRow("float pi w16") << 3.14159265 << true << false << 2 << " 3.141593       ";
        QTest::newRow("float 123456789 w16") << 123456789.0 << true << false << 2 << " 1.234568+8     ";
        QTest::newRow("float 1e10 w16") << 1.0e10 << true << false << 2 << " 1.+10          ";
        QTest::newRow("float pi w8") << 3.14159265 << true << false << 0 << " 3.14159";
        QTest::newRow("float pi w8 max") << 3.14159265 << true << true << 0 << "3.141593";
        QTest::newRow("float 1234567 w8") << 1234567.0 << true << false << 0 << " 1.235+6";
        QTest::newRow("float 1234567 w16 max") << 1234567.0 << true << true << 2 << "1234567.        ";
        QTest::newRow("float -inf") << -inf << true << false << 0 << " INF    ";
        QTest::newRow("float nan") << std::nan("") << true << false << 1 << " NaN";
    }

    void formatReal()
    {
        QFETCH(double, value);
        QFETCH(bool, isFloat);
        QFETCH(bool, maxPrecision);
        QFETCH(int, format);
        QFETCH(QString, text);

        // The cast selects the float overload. Without it the float rows would run through the
        // double version and show too many digits.
        const QString result = isFloat ? DScriptEngine::formatReal(float(value), maxPrecision, format)
                                       : DScriptEngine::formatReal(value, maxPrecision, format);
        QCOMPARE(result, text);
        // The width is fixed only while bit 1 is clear. Free formats have whatever length the
        // number needs.
        if (!(format & 1))
            QCOMPARE(result.size(), (format & 2) ? 16 : 8);
        QVERIFY(!result.contains(QLatin1Char('e')) && !result.contains(QLatin1Char('E')));
    }

    // Every fixed-field text is exactly as wide as its field and reads back close to the value.
    void formatRealSweep()
    {
        // Steps of 7 from -320 to 303 cover denormal numbers and exponents of one, two and three
        // digits, each of which leaves a different number of digits for the mantissa.
        for (int exponent = -320; exponent <= 307; exponent += 7) {
            // The mantissas stand for different cases: a short one, one with more digits than fit,
            // one that carries to the next power of ten when rounded, and a negative one that uses
            // the sign column.
            for (double mantissa : {1.0, 1.23456789012345, 9.99999999999, 5.5, -7.25}) {
                const double value = mantissa * std::pow(10.0, exponent);
                for (int format : {0, 2}) {
                    for (bool maxPrecision : {false, true}) {
                        const QString text = DScriptEngine::formatReal(value, maxPrecision, format);
                        QCOMPARE(text.size(), format ? 16 : 8);
                        bool ok = false;
                        const double back = DScriptEngine::toReal(text, 0, &ok);
                        QVERIFY2(ok, qPrintable(text));
                        // The tolerance has to be this wide because a three-digit negative
                        // exponent leaves only two digits in the narrow field. 1.2345 then becomes
                        // 1.2, which is almost 3 percent off.
                        QVERIFY2(std::fabs(back - value) <= std::fabs(value) * 5e-2, qPrintable(text));
                    }
                }
            }
        }
    }

    void formatInt_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("rightAlign");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");

        QTest::newRow("small left") << 42 << false << 0 << "42      " << true;
        QTest::newRow("small right") << -42 << true << 0 << "     -42" << true;
        QTest::newRow("large right") << 7 << true << 2 << "               7" << true;
        QTest::newRow("free") << 12345 << true << 1 << "12345" << true;
        QTest::newRow("8 digits fit small") << 12345678 << false << 0 << "12345678" << true;
        // A number that does not fit is never cut, since a shortened number would look valid. The
        // whole field is filled with # and the flag turns false.
        QTest::newRow("9 digits small") << 123456789 << false << 0 << "########" << false;
        QTest::newRow("9 digits large") << 123456789 << false << 2 << "123456789       " << true;
        // The free format lifts the limit for integers, so nine digits pass although the wide bit
        // is not set. Texts in formatChar() are treated differently.
        QTest::newRow("9 digits free") << 123456789 << false << 1 << "123456789" << true;
        // INT_MIN needs eleven characters with its sign, so five blanks go in front. It has no
        // positive counterpart in an int, so code that negates the value first would overflow.
        QTest::newRow("INT_MIN large") << INT_MIN << true << 2 << "     -2147483648" << true;
        QTest::newRow("INT_MIN free large") << INT_MIN << false << 3 << "-2147483648" << true;
    }

    void formatInt()
    {
        QFETCH(int, value);
        QFETCH(bool, rightAlign);
        QFETCH(int, format);
        QFETCH(QString, text);
        QFETCH(bool, fits);

        // Preset to the opposite of the expected value, so the comparison succeeds only if the
        // function really writes the flag, for success as well as for failure.
        bool ok = !fits;
        QCOMPARE(DScriptEngine::formatInt(value, rightAlign, format, &ok), text);
        QCOMPARE(ok, fits);
    }

    // A text that is too long is replaced by asterisks over the full width, not truncated. Case
    // and leading blanks are kept.
    void formatChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightAlign");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("fits");

        QTest::newRow("small left") << "ab c" << false << 0 << "ab c    " << true;
        QTest::newRow("small right kept case") << "Ab" << true << 0 << "      Ab" << true;
        QTest::newRow("free unpadded") << " x" << false << 1 << " x" << true;
        QTest::newRow("9 chars small") << "ABCDEFGHI" << false << 0 << "********" << false;
        // For texts the free format drops only the padding, not the limit. Nine characters still
        // fail unless the wide bit is set, which raises the limit to 16.
        QTest::newRow("9 chars free") << "ABCDEFGHI" << false << 1 << "********" << false;
        QTest::newRow("9 chars large") << "ABCDEFGHI" << false << 2 << "ABCDEFGHI       " << true;
        QTest::newRow("17 chars large") << "ABCDEFGHIJKLMNOPQ" << true << 3 << "****************" << false;
    }

    void formatChar()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightAlign);
        QFETCH(int, format);
        QFETCH(QString, result);
        QFETCH(bool, fits);

        bool ok = !fits;
        QCOMPARE(DScriptEngine::formatChar(text, rightAlign, format, &ok), result);
        QCOMPARE(ok, fits);
    }

    // The whole text has to be an integer, apart from blanks around it and a sign in front. A
    // refused text gives 0, so only the flag tells it from a real zero.
    void toInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");

        QTest::newRow("blanks") << " 12 " << 12 << true;
        QTest::newRow("plus") << "+7" << 7 << true;
        QTest::newRow("leading zeros") << "007" << 7 << true;
        QTest::newRow("point") << "1.0" << 0 << false;
        QTest::newRow("exponent") << "1e3" << 0 << false;
        QTest::newRow("inner blank") << "1 2" << 0 << false;
        QTest::newRow("sign only") << "-" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("INT_MAX") << "2147483647" << INT_MAX << true;
        QTest::newRow("INT_MIN") << "-2147483648" << INT_MIN << true;
        // One above INT_MAX is refused instead of wrapping around to a negative number.
        QTest::newRow("beyond 32 bits") << "2147483648" << 0 << false;
        QTest::newRow("far beyond") << "99999999999999999999999" << 0 << false;
        // These two characters are digits by Unicode, Arabic-Indic 1 and 2, yet they are refused.
        QTest::newRow("arabic digits") << QString::fromUtf8("\u0661\u0662") << 0 << false;
    }

    void toInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, ok);

        bool result = !ok;
        QCOMPARE(DScriptEngine::toInt(text, &result), value);
        QCOMPARE(result, ok);
    }

    // A digits value of 0 leaves the number unrounded. A positive one rounds it to that many
    // significant digits.
    void toReal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");

        QTest::newRow("plain") << " 2.5 " << 0 << 2.5 << true;
        QTest::newRow("letter exponent") << "1.5E+3" << 0 << 1500.0 << true;
        // A sign after the mantissa starts an exponent without a letter: 1.5-3 is 1.5 times 10 to
        // the power of -3. This is the form that formatReal() writes.
        QTest::newRow("nastran negative exponent") << "1.5-3" << 0 << 0.0015 << true;
        QTest::newRow("nastran with sign") << "-2.5+2" << 0 << -250.0 << true;
        QTest::newRow("nastran no leading digit") << ".5-1" << 0 << 0.05 << true;
        QTest::newRow("nastran in blanks") << " 1.5-3 " << 0 << 0.0015 << true;
        // Blanks are accepted around the number only. One in front of the exponent sign makes the
        // text invalid.
        QTest::newRow("blank before sign") << "1.5 -3" << 0 << 0.0 << false;
        QTest::newRow("D exponent") << "1.5D3" << 0 << 0.0 << false;
        QTest::newRow("word") << "abc" << 0 << 0.0 << false;
        QTest::newRow("point only") << "." << 0 << 0.0 << false;
        QTest::newRow("infinity word") << "inf" << 0 << 0.0 << false;
        QTest::newRow("3 digits") << "1.23456" << 3 << 1.23 << true;
        QTest::newRow("2 digits") << "123.456" << 2 << 120.0 << true;
        // Rounding half to even would give 2 here, and -200 instead of -300 in the next row.
        QTest::newRow("half away from zero") << "2.5" << 1 << 3.0 << true;
        QTest::newRow("negative 1 digit") << "-2.5+2" << 1 << -300.0 << true;
        // The digits are clamped to a double's 17, and no factor overflows.
        QTest::newRow("400 digits") << "7" << 400 << 7.0 << true;
        QTest::newRow("INT_MAX digits") << "0.1" << INT_MAX << 0.1 << true;
        // Scaling this value directly to 16 digits would need a factor of about 1e339, far beyond
        // the range of a double.
        QTest::newRow("tiny value") << "4.9e-324" << 16 << 4.9e-324 << true;
        // Rounded to one digit this would be 2e308, above the largest double of about 1.8e308. The
        // value is returned unrounded instead of becoming infinite.
        QTest::newRow("huge value past the range when rounded") << "1.7e308" << 1 << 1.7e308 << true;
    }

    void toReal()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(double, value);
        QFETCH(bool, ok);

        bool result = !ok;
        // QCOMPARE allows doubles a relative difference of about 1e-12, so a last-bit deviation
        // after scaling does not matter. An expected 0.0 must be met exactly.
        QCOMPARE(DScriptEngine::toReal(text, digits, &result), value);
        QCOMPARE(result, ok);
    }

    // Leading zeros do not count, and trailing zeros count only if there is a point: 1200 has two
    // digits, 1200. has four. Digits after an exponent letter are left out, so 1.20E+03 has three.
    void significantDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");

        QTest::newRow("leading zeros after point") << "0.0012" << 2;
        QTest::newRow("trailing zeros without point") << "1200" << 2;
        QTest::newRow("trailing zeros with point") << "1200." << 4;
        QTest::newRow("exponent") << "1.20E+03" << 3;
        QTest::newRow("sign") << "-0.5" << 1;
        QTest::newRow("zero") << "0" << 0;
        // Without a letter the exponent is not split off as in toReal(), so its digit is counted
        // along with 1 and 2.
        QTest::newRow("exponent without letter") << "1.2+3" << 3;
    }

    void significantDigits()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        // The leading :: is required because the slot of the same name hides the free function
        // inside this class.
        QCOMPARE(::significantDigits(text), digits);
    }

    // NaN gives 0, and fractions are cut toward zero. Values out of range give INT_MIN on either
    // side, unlike the conversion in ECMAScript, which wraps around and turns infinity into 0.
    void toInt32_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("result");

        QTest::newRow("nan") << std::nan("") << 0;
        QTest::newRow("cut toward zero") << -5.7 << -5;
        QTest::newRow("INT_MAX") << 2147483647.0 << INT_MAX;
        QTest::newRow("beyond") << 2147483648.0 << INT_MIN;
        QTest::newRow("below") << -2147483649.0 << INT_MIN;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << INT_MIN;
    }

    void toInt32()
    {
        QFETCH(double, value);
        QFETCH(int, result);
        QCOMPARE(DScriptEngine::toInt32(value), result);
    }

    // The natives report bad input through their return value, such as 0 or a filled field, and do
    // not throw. Missing arguments are accepted as well.
    void natives_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");

        QTest::newRow("get_int of a number") << "get_int(5)"
                                             << "5";
        // The result is 0, not 5, in line with toInt(), which refuses a text with a point.
        QTest::newRow("get_int of 5.7") << "get_int(5.7)"
                                        << "0";
        QTest::newRow("get_int of text") << "get_int('  12  ')"
                                         << "12";
        QTest::newRow("get_real nastran") << "get_real(' 1.5-3 ')"
                                          << "0.0015";
        QTest::newRow("get_real blank before sign") << "get_real('1.5 -3')"
                                                    << "0";
        QTest::newRow("get_real digits") << "get_real('123.456', 2)"
                                         << "120";
        QTest::newRow("get_real 400 digits") << "get_real('7', 400)"
                                             << "7";
        QTest::newRow("get_char") << "get_char('  AB C  ')"
                                  << "AB C";
        // A missing argument is undefined, which converts to NaN. As an integer that becomes 0,
        // while put_real() below writes it as NaN.
        QTest::newRow("put_int no arguments") << "put_int()"
                                              << "0       ";
        QTest::newRow("put_int right large") << "put_int(12, true, 2)"
                                             << "              12";
        QTest::newRow("put_int too long") << "put_int(123456789)"
                                          << "########";
        // 1/0 is infinity in a script and becomes INT_MIN through toInt32(). The free format is
        // needed to see it, since its eleven characters would overflow the narrow field.
        QTest::newRow("put_int infinite") << "put_int(1/0, false, 1)"
                                          << "-2147483648";
        QTest::newRow("put_real no arguments") << "put_real()"
                                               << " NaN    ";
        QTest::newRow("put_real negative max") << "put_real(-3.14159265, true)"
                                               << "-3.14159";
        QTest::newRow("put_real free") << "put_real(0.5, false, 1)"
                                       << " .5";
        QTest::newRow("put_char 9 chars") << "put_char('ABCDEFGHI', false, 1)"
                                          << "********";
        QTest::newRow("put_char large") << "put_char('ABCDEFGHI', false, 2)"
                                        << "ABCDEFGHI       ";
        QTest::newRow("check_id empty list") << "check_id(3, '')"
                                             << "false";
        QTest::newRow("check_id in range") << "check_id(5, '1:10')"
                                           << "true";
        // The list of the previous row is used again with another id. An answer remembered for the
        // list alone, without the id, would wrongly be true here.
        QTest::newRow("check_id same list other value") << "check_id(11, '1:10')"
                                                        << "false";
        QTest::newRow("check_id malformed") << "check_id(1, '1:x')"
                                            << "false";
        // Asking for the same malformed list twice makes sure that the second call does not take
        // it for a usable one.
        QTest::newRow("check_id malformed again") << "check_id(1, '1:x')"
                                                  << "false";
        // The list describes a billion odd numbers, and 1999999999 is 1 + 2*999999999. Expanding
        // it into single ids would take gigabytes, so the answer has to come from the bounds and
        // the step.
        QTest::newRow("check_id stepped") << "check_id(1999999999, '1:2000000000:2')"
                                          << "true";
        QTest::newRow("natives have length 0") << "get_int.length + check_id.length"
                                               << "0";
    }

    void natives()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        bool ok = false;
        QCOMPARE(DScriptEngine::evaluateText(script, &ok), result);
        // The flag concerns the script alone. It stays true for natives that return 0 or a filled
        // field after refusing their input.
        QVERIFY(ok);
    }

    // Only the boolean true fulfils a condition. The number 1 and the string 'true' evaluate
    // without error but do not count as true.
    void evaluationResults_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("condition");
        QTest::addColumn<bool>("ok");

        QTest::newRow("true") << "1 < 2" << true << true;
        QTest::newRow("number 1") << "1" << false << true;
        QTest::newRow("string true") << "'true'" << false << true;
        QTest::newRow("syntax error") << "1 +* 2" << false << false;
        // The thrown value is itself true, so a check of the value alone would accept it. The
        // exception has to be noticed first.
        QTest::newRow("throws") << "throw true" << false << false;
        QTest::newRow("undefined name") << "no_such_name" << false << false;
    }

    void evaluationResults()
    {
        QFETCH(QString, script);
        QFETCH(bool, condition);
        QFETCH(bool, ok);
        QCOMPARE(DScriptEngine::evaluateCondition(script), condition);
        bool textOk = !ok;
        DScriptEngine::evaluateText(script, &textOk);
        QCOMPARE(textOk, ok);
        // A failed evaluation leaves nothing behind for the next one.
        QVERIFY(DScriptEngine::evaluateCondition(QStringLiteral("true")));
    }

    void globalsPersist()
    {
        DScriptEngine::evaluateText(QStringLiteral("var persistedValue = 41"));
        QCOMPARE(DScriptEngine::evaluateText(QStringLiteral("persistedValue + 1")), QStringLiteral("42"));
    }

    // Each thread uses its own list and ids, so a result that slips from one thread to another
    // shows up as a wrong answer.
    void concurrentEvaluations()
    {
        constexpr int threadCount = 8;
        std::atomic<int> wrong {0};
        QVector<QThread *> threads;
        for (int t = 0; t < threadCount; ++t) {
            // t is captured by value because the loop goes on changing it. wrong is captured by
            // reference and has to outlive the threads, which the wait below ensures.
            threads.append(QThread::create([t, &wrong] {
                const QString list = QStringLiteral("%1:%2").arg(t * 1000).arg(t * 1000 + 500);
                for (int i = 0; i < 300; ++i) {
                    // Ids rise in steps of 3 up to 897 above the start of the list, whose end lies
                    // at 500. Up to i = 166 (498) they are inside, from i = 167 (501) outside, so
                    // both answers occur.
                    const int id = t * 1000 + i * 3;
                    const QString check = QStringLiteral("check_id(%1, '%2')").arg(id).arg(list);
                    // Errors are only counted here, because a failing QCOMPARE would merely return
                    // from the lambda. The total is compared once in the main thread.
                    if (DScriptEngine::evaluateCondition(check) != (id <= t * 1000 + 500))
                        ++wrong;
                    if (DScriptEngine::evaluateText(QStringLiteral("put_int(%1, true)").arg(id))
                        != DScriptEngine::formatInt(id, true, 0))
                        ++wrong;
                }
            }));
        }
        // The threads start in a second loop, after all of them have been created, so that their
        // evaluations overlap as much as possible.
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            // A QThread must have finished before it is deleted, as destroying a running one
            // aborts the program.
            thread->wait();
            delete thread;
        }
        QCOMPARE(wrong.load(), 0);
    }

    void nativeCanBeReplaced()
    {
        // A separate engine keeps the replaced get_int away from the scripts of the other slots.
        // The parent frees it if a failing comparison leaves the slot before the delete.
        QScriptEngine *engine = new DScriptEngine(this);
        // The sum is 4 only if get_int returns a number. A returned string would be joined with
        // the 1 to give 31.
        QCOMPARE(engine->evaluate(QStringLiteral("get_int('3') + 1")).toInt32(), 4);
        engine->evaluate(QStringLiteral("get_int = function() { return 10; }"));
        QCOMPARE(engine->evaluate(QStringLiteral("get_int('3')")).toInt32(), 10);
        delete engine;
    }
};

QTEST_GUILESS_MAIN(TestDScriptEngine)
#include "tst_dscriptengine.moc"
