#pragma once
// Writes of a window on the shared session that the window commits at once (a posted
// row, a copy of rows). Committing the session also commits whatever other windows left
// uncommitted on it, and rolling it back would lose that work; so before such a write
// the window asks, when the session already holds an open transaction, whether to
// commit it first. Yes commits it, and the window's own write then starts a transaction
// of its own; No leaves the session as it is and the write must not happen.
#include <QString>

class OracleSession;

namespace shell {

// True when the write may go on (no open transaction, or it was committed on Yes). The
// question goes through the own message dialog (notice, Yes and No).
bool commitOpenWorkFirst(OracleSession& session, const QString& question);

// The question alone, for a write made on a worker, which commits the open work itself
// before it starts when the answer was Yes.
enum class OpenWork { None, CommitFirst, Refused };
OpenWork askAboutOpenWork(OracleSession& session, const QString& question);

}  // namespace shell
