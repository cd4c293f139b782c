// The built-in scalar SQL functions take Oracle's numbers of arguments: ORA-00909 for
// one too few or one too many, never for a count Oracle takes.
#include "simtest.h"

using namespace simtest;

namespace {

// The accepted argument counts of one function, from min to max inclusive.
struct Arity {
    const char* name;
    int min;
    int max;  // 0 for "any number up to a large limit"
};

class BuiltinFunctions : public SimTest {};

TEST_F(BuiltinFunctions, TakeTheirNumbersOfArguments)
{
    const Arity functions[] = {
        {"NVL", 2, 2},          {"NVL2", 3, 3},          {"COALESCE", 2, 0},       {"NULLIF", 2, 2},
        {"DECODE", 3, 0},       {"GREATEST", 1, 0},      {"LEAST", 1, 0},          {"ABS", 1, 1},
        {"SIGN", 1, 1},         {"CEIL", 1, 1},          {"FLOOR", 1, 1},          {"SQRT", 1, 1},
        {"EXP", 1, 1},          {"LN", 1, 1},            {"LOG", 2, 2},            {"ROUND", 1, 2},
        {"TRUNC", 1, 2},        {"MOD", 2, 2},           {"REMAINDER", 2, 2},      {"POWER", 2, 2},
        {"BITAND", 2, 2},       {"TO_NUMBER", 1, 3},     {"TO_CHAR", 1, 3},        {"TO_DATE", 1, 3},
        {"TO_CLOB", 1, 1},      {"TO_NCHAR", 1, 3},      {"TO_SINGLE_BYTE", 1, 1}, {"TO_MULTI_BYTE", 1, 1},
        {"LENGTH", 1, 1},       {"LENGTHB", 1, 1},       {"SUBSTR", 2, 3},         {"SUBSTRB", 2, 3},
        {"INSTR", 2, 4},        {"INSTRB", 2, 4},        {"UPPER", 1, 1},          {"LOWER", 1, 1},
        {"NLS_UPPER", 1, 2},    {"NLS_LOWER", 1, 2},     {"INITCAP", 1, 1},        {"LPAD", 2, 3},
        {"RPAD", 2, 3},         {"LTRIM", 1, 2},         {"RTRIM", 1, 2},          {"REPLACE", 2, 3},
        {"TRANSLATE", 3, 3},    {"CHR", 1, 1},           {"ASCII", 1, 1},          {"CONCAT", 2, 2},
        {"ADD_MONTHS", 2, 2},   {"LAST_DAY", 1, 1},      {"MONTHS_BETWEEN", 2, 2}, {"NEXT_DAY", 2, 2},
        {"USERENV", 1, 1},      {"SYS_CONTEXT", 2, 3},   {"ROWIDTOCHAR", 1, 1},    {"CHARTOROWID", 1, 1},
        {"VSIZE", 1, 1},        {"SOUNDEX", 1, 1},       {"RAWTOHEX", 1, 1},       {"HEXTORAW", 1, 1},
        {"EMPTY_BLOB", 0, 0},   {"EMPTY_CLOB", 0, 0},    {"SYS_GUID", 0, 0},       {"DUMP", 1, 2},
        {"NANVL", 2, 2},        {"REGEXP_LIKE", 2, 3},   {"REGEXP_SUBSTR", 2, 5},  {"REGEXP_INSTR", 2, 6},
        {"REGEXP_REPLACE", 2, 6},
    };
    // Only this prefix counts as a refusal, so any other error the '1' arguments cause still
    // counts as an accepted count.
    const QString wrongCount = QStringLiteral("ORA-00909: invalid number of arguments");
    // Builds a call with `count` copies of '1', e.g. SUBSTR with 2 gives "select SUBSTR('1','1')
    // from dual", and returns what q reports for it.
    const auto call = [&](const Arity& f, int count) {
        QStringList args;
        for (int i = 0; i < count; ++i)
            args << QStringLiteral("'1'");
        const QString c = QStringLiteral("%1(%2)").arg(QLatin1String(f.name), args.join(QLatin1Char(',')));
        // REGEXP_LIKE is a condition.
        return q(QString::fromLatin1(f.name) == QLatin1String("REGEXP_LIKE")
                     ? QStringLiteral("select count(*) from dual where ") + c
                     : QStringLiteral("select ") + c + QStringLiteral(" from dual"));
    };
    for (const Arity& f : functions) {
        // Open-ended functions are tried at min, min+1 and min+2 only, e.g. DECODE at 3, 4 and 5,
        // and get no refusal check above.
        const bool any = f.max == 0 && f.min > 0;
        for (int n = f.min; n <= (any ? f.min + 2 : f.max); ++n) {
            EXPECT_FALSE(call(f, n).startsWith(wrongCount)) << f.name << " of " << n;
        }
        // A function with min 0 has no count below it to refuse.
        if (f.min > 0) {
            EXPECT_TRUE(call(f, f.min - 1).startsWith(wrongCount)) << f.name << " of " << f.min - 1;
        }
        // E.g. ROUND (1..2) must refuse 3 arguments, and EMPTY_BLOB (0..0) must refuse 1.
        if (!any) {
            EXPECT_TRUE(call(f, f.max + 1).startsWith(wrongCount)) << f.name << " of " << f.max + 1;
        }
    }
}

}  // namespace
