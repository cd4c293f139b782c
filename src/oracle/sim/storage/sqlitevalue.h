#pragma once
// The bridge between SQLite's values and Oracle's for the server's own functions that
// SQL calls (the built-in ones of sqlfunctions.h, stored PL/SQL functions): an argument
// as an ora::Value, and a result back.
#include "oracle/common/value.h"

struct sqlite3_context;
struct sqlite3_value;

namespace sim {

// What becomes of a text argument in the form the server stores dates in
// ("YYYY-MM-DD HH24:MI:SS"): it stays text (the built-in functions read a date from
// their text arguments where they take one), or it is that DATE (the argument for a
// DATE parameter). Any other text stays text either way.
enum class IsoDateText { Text, Date };

// An argument: integers, reals, texts and blobs as they are, SQL NULL as NULL.
ora::Value sqliteArgument(sqlite3_value* v, IsoDateText dates = IsoDateText::Text);
// A result: '' and NULL are SQL NULL (as Oracle's empty string), exact decimals and
// dates their text, raw bytes a blob.
void setSqliteResult(sqlite3_context* ctx, const ora::Value& v);

}  // namespace sim
