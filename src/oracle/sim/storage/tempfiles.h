#pragma once
// The temporary files of the simulated server (sim:memory databases, the seeded template
// and their file areas) live in a folder of the user's own, never in the shared temp
// folder itself, where other users can name files in advance:
//   - $XDG_RUNTIME_DIR/plsqled-sim when the runtime folder is there, is this user's and
//     is closed to others;
//   - else <temp folder>/plsqled-sim-<uid>, created 0700, used only while it is a folder
//     (not a link) that this user owns and nobody else may enter;
//   - else (another user took that name first) a new folder of this process made by
//     mkdtemp in the temp folder, removed when the process ends.
// Nothing found in the folder is followed through a link or used when another user owns
// it.
#include <QString>

namespace sim {

// The folder, created when missing. Throws ora::OracleError when none can be made.
QString temporaryFolder();

// Removes the file or folder at `path` with everything below it without following any
// link: a link is removed itself, never what it points to. A top that another user
// owns is left alone. Returns false when something stays.
bool removeTree(const QString& path);

// The file at `path` is a plain file (not a link) that this user owns.
bool isOwnPlainFile(const QString& path);

}  // namespace sim
