// The bulletin: the "Top 10 Cps" table as 17 lines of text laced with the BBS's @-codes for
// colour, column position, clear screen and page pause, which the BBS expands when it shows
// the file to a caller. Values go in byte for byte, unpadded and unescaped.
//
// Only a bulletin is ever overwritten: a path put on the wrong line of the configuration, or a
// standard stream redirected to the wrong file, must not cost the sysop the transfer log or any
// other file. The checks below end the run with 5 (access denied) before anything is written.
#ifndef DIZ10OVA_OUTPUT_BULLETIN_H_
#define DIZ10OVA_OUTPUT_BULLETIN_H_

#include "platform/env.h"
#include "platform/output_file.h"
#include "rank/top_table.h"

namespace diz {

// Writes the whole bulletin for `table` to `out`, which is already created.
void WriteBulletin(OutputFile& out, const TopTable& table);

// Ends the run when standard output or standard error is the log at `log_path` (standard input
// when empty), as `diz10ova >>XFER.LOG` makes it: the run's messages would go into the log. Its
// own message goes only to a standard stream that is not the log. Done before the log is read
// and before any notice is written.
void CheckStreamsAreNotLog(Env& env, const char* log_path);

// Ends the run when the bulletin at `bulletin_path` is the file `log` reads: the same regular
// file by the system's identity, whatever the names.
void CheckBulletinIsNotLog(Env& env, const char* bulletin_path, Handle log);

// Ends the run when the file `out` has open, locked and not cut yet, is a regular file that
// does not look like a bulletin. Standard output, devices and FIFOs are never read for this.
void CheckBulletinMayBeReplaced(Env& env, const OutputFile& out);

// Ends the run, as CheckBulletinMayBeReplaced would at the bulletin point, when `path` names a
// regular file that does not look like a bulletin; said before the log is read from the
// keyboard. Looks only: nothing is created, locked or written.
void CheckPathMayBeReplaced(Env& env, const char* path);

}  // namespace diz

#endif  // DIZ10OVA_OUTPUT_BULLETIN_H_
