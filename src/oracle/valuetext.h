#pragma once
// Values as the access layer shows and reads them: the text of a cell in a grid and the
// value a typed text stands for, numbers the Oracle way and dates in the session's
// NLS_DATE_FORMAT.
#include "oracle/common/value.h"

namespace oracle {

// The display text of a value of a column of type `type`; NULL gives an empty text.
QString valueText(const ora::Value& value, ora::Type type, const QString& dateFormat);

// The value a text stands for in a column or variable of type `type`: an empty text is
// NULL; numbers and dates are converted (ORA-01722, ORA-018xx for text that is none),
// other types keep the text.
ora::Value textValue(const QString& text, ora::Type type, const QString& dateFormat);

// A date format that shows the time of day: the format itself when it has hours, else the
// format followed by " HH24:MI:SS" ("DD.MM.YYYY" -> "DD.MM.YYYY HH24:MI:SS").
QString withTimeOfDay(const QString& dateFormat);

// The value converted to `type` where the conversion is plain (text to number or date,
// number to text, ...); a value that does not convert comes back unchanged, for the
// server to judge.
ora::Value coerceValue(const ora::Value& value, ora::Type type, const QString& dateFormat);

}  // namespace oracle
