// The bulletin: the "Top 10 Cps" table as 17 lines of text laced with the BBS's @-codes for
// colour, column position, clear screen and page pause, which the BBS expands when it shows
// the file to a caller. Values go in byte for byte, unpadded and unescaped.
#ifndef DIZ10OVA_OUTPUT_BULLETIN_H_
#define DIZ10OVA_OUTPUT_BULLETIN_H_

#include "platform/output_file.h"
#include "rank/top_table.h"

namespace diz {

// Writes the whole bulletin for `table` to `out`, which is already created.
void WriteBulletin(OutputFile& out, const TopTable& table);

}  // namespace diz

#endif  // DIZ10OVA_OUTPUT_BULLETIN_H_
