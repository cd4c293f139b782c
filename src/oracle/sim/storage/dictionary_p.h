#pragma once
// Inside the data dictionary: the catalog views and the storage that SYS owns.
#include "oracle/sim/storage/dictionary.h"

namespace sim {

// The dictionary views over the catalog and the V$ views.
const std::vector<DictView>& dictionaryViews();
// DUAL, the tablespaces with their data files and the rollback segments of a new database.
void installDictionaryStorage(SqliteDb& db, const QString& now);

}  // namespace sim
