#pragma once
// The user's comments: the text file "sqlComm.txt" in the comment folder of the
// settings (CURR_COMMENT_DIR), read in any encoding and line ends, written as UTF-8
// with CR LF line ends.
#include <QString>
#include <optional>

namespace usercomm {

// The file in the comment folder (a Windows or local folder; a separator is put between
// them when the folder does not end with one).
QString commentsFile(const QString& folder);
// The text with LF line ends; nothing when the file cannot be read.
std::optional<QString> readComments(const QString& file);
// Writes the text's lines, each ended by CR LF. False when the file cannot be written.
bool writeComments(const QString& file, const QString& text);

}  // namespace usercomm
