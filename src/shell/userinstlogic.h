#pragma once
// The installation descriptions of ZAQI_UTIL.ZAQI_INST apart from their window: the
// LIKE pattern of its filter and the form of an empty operating-system description.
#include <QString>

namespace userinst {

// The pattern of a filter: the filter followed by "%" ("%" alone for an empty filter).
QString filterPattern(const QString& filter);

// What an empty INST_OS gets: the lines OS, HARD DISK and MEMORY with their colons,
// each ended by CR LF.
QString osTemplate();

}  // namespace userinst
