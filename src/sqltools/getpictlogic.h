#pragma once
// What the BLOB viewer does with a large-object field of a result and with the file the
// user picks, apart from its window: which fields it shows and how, when a result may
// take a new value, reading a picture or text file into a value and putting the value
// into the current record.
#include "oracle/common/value.h"

#include <QString>

class OracleDataSet;
class OracleField;

namespace getpict {

enum class Shown { None, Picture, Text };

// BLOB and LONG RAW as a picture, CLOB and LONG as text, any other field not at all.
Shown shownAs(const OracleField& field);

// The field of the current record may take a value loaded from a file: the dataset
// keeps its changes as cached updates, writes to a table by ROWID, has a record, and the
// field is a column of that table.
bool canLoad(const OracleDataSet& dataSet, const OracleField& field);

// A file read as the field's new value, or the reason it cannot be one.
struct Loaded {
    ora::Value value;
    QString error;  // empty when value holds the file
    bool ok() const { return error.isEmpty(); }
};
// The bytes of the file, when they hold a picture that can be shown.
Loaded readPicture(const QString& path);
// The text of the file (UTF-8, else Windows-1250), line ends as they are.
Loaded readText(const QString& path);

// The value becomes the field's value in the current record, which is posted: the change
// waits in the dataset's cached updates for Commit or Rollback. Throws ora::OracleError.
void store(OracleDataSet& dataSet, const QString& fieldName, const ora::Value& value);

// The viewer as a window that opens it knows it (the worksheet creates "TfmGetPict"
// through the window registry): it shows a field of the dataset's current record as a
// picture or as text; editable: a file the user loads may replace the value.
class FieldViewer {
public:
    virtual ~FieldViewer() = default;
    virtual void viewField(OracleDataSet* dataSet, const QString& fieldName, bool picture, bool editable) = 0;
};

}  // namespace getpict
