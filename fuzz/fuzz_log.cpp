// The whole tool on a fuzzed transfer log, in memory: line count, record pass, table and
// bulletin. The input's first byte picks the read size, so that buffer ends fall anywhere, and
// whether the log comes from standard input and the bulletin goes to standard output; the rest
// is the log. Any run must end with exit code 0, leave the table in order, write the bulletin's
// 17 lines and no other line ends than those inside its values, and rank exactly what the
// plain byte reader of the tests reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/run.h"
#include "fake_env.h"
#include "reference_reader.h"

namespace diz {
namespace {

constexpr int kBulletinLines = 17;
constexpr char kLogPath[] = "XFER.LOG";
constexpr char kBulletinPath[] = "TOP10.BBS";

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_log: %s\n", what);
  std::abort();
}

struct Row {
  Cps cps = 0;
  std::string alias;
  std::string date;
  std::string time;
  std::string fileName;
  std::string protocol;
};

// The table by the rules: the first rank strictly slower takes the record, the rows below it
// move down one rank.
void Offer(Row (&rows)[TopTable::kRanks], const LogRecord& record) {
  int p = 0;
  while (p < TopTable::kRanks && rows[p].cps >= record.cps) ++p;
  if (p == TopTable::kRanks) return;
  for (int k = TopTable::kRanks - 1; k > p; --k) rows[k] = rows[k - 1];
  rows[p] = {record.cps,
             std::string(record.alias.view()),
             std::string(record.date.view()),
             std::string(record.time.view()),
             std::string(record.fileName.view()),
             std::string(record.protocol.view())};
}

std::size_t CrLfs(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// Line breaks as a viewer shows them: CR LF, a lone CR and a lone LF are one each.
std::size_t Breaks(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

void CheckTable(const TopTable& table) {
  for (int r = 1; r <= TopTable::kRanks; ++r) {
    const TopEntry& row = table.rank(r);
    Check(row.cps >= 0 && row.cps <= 4799, "a rank's cps is outside 0 to 4799");
    if (r > 1) Check(row.cps <= table.rank(r - 1).cps, "cps rises from one rank to the next");
    if (row.cps == 0) {
      Check(row.alias.size() + row.date.size() + row.time.size() + row.fileName.size() +
                    row.protocol.size() ==
                0,
            "an empty rank holds text");
    }
  }
}

void CheckAgainstReference(const std::string& log, const RunState& state) {
  ReferenceLog reference(log);
  Check(state.n == reference.CountLines(), "the line count differs from the plain reader's");
  Row rows[TopTable::kRanks];
  LogRecord record;
  for (std::int64_t i = 1; i <= state.n; ++i) {
    const bool complete = reference.ReadRecord(record);
    Offer(rows, record);
    if (!complete) break;
  }
  for (int r = 1; r <= TopTable::kRanks; ++r) {
    const TopEntry& got = state.table.rank(r);
    const Row& want = rows[r - 1];
    Check(got.cps == want.cps, "a rank's cps differs from the plain reader's");
    Check(got.alias.view() == want.alias && got.date.view() == want.date &&
              got.time.view() == want.time && got.fileName.view() == want.fileName &&
              got.protocol.view() == want.protocol,
          "a rank's text differs from the plain reader's");
  }
}

// Values are written unchanged between @-codes, so every CR LF, lone CR or lone LF inside one
// is a line end of its own, and it cannot join with the CR LF that ends the row.
void CheckBulletin(std::string_view bulletin, const TopTable& table) {
  std::size_t cr_lfs = kBulletinLines;
  std::size_t breaks = kBulletinLines;
  for (int r = 1; r <= TopTable::kRanks; ++r) {
    const TopEntry& row = table.rank(r);
    for (const BoundedString* value :
         {&row.alias, &row.date, &row.time, &row.fileName, &row.protocol}) {
      cr_lfs += CrLfs(value->view());
      breaks += Breaks(value->view());
    }
  }
  Check(CrLfs(bulletin) == cr_lfs, "the bulletin's CR LF count is off");
  Check(Breaks(bulletin) == breaks, "the bulletin's line count is off");
  constexpr std::string_view kEnd = "@PON@\r\n";
  Check(bulletin.size() >= kEnd.size() && bulletin.substr(bulletin.size() - kEnd.size()) == kEnd,
        "the bulletin does not end with its closing line");
}

}  // namespace
}  // namespace diz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diz;
  if (size == 0) return 0;
  const unsigned control = data[0];
  const std::string log(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool log_on_input = (control & 0x40) != 0;
  const bool bulletin_on_output = (control & 0x80) != 0;

  FakeEnv env;
  env.readChunk = (control & 0x3F) == 0 ? static_cast<std::size_t>(-1) : (control & 0x3F);
  env.files[kConfigFileName] = std::string(log_on_input ? "" : kLogPath) + "\r\n" +
                               (bulletin_on_output ? "" : kBulletinPath) + "\r\n";
  if (log_on_input) {
    env.standardInput = log;
  } else {
    env.files[kLogPath] = log;
  }

  // Run keeps its state for inspection afterwards; it is too big for the stack.
  auto state = std::make_unique_for_overwrite<RunState>();
  int code = -1;
  try {
    Run(env, *state);
  } catch (const ExitCalled& exit) {
    code = exit.code;
  }
  Check(code == 0, "the run did not end with exit code 0");
  CheckTable(state->table);
  CheckAgainstReference(log, *state);
  CheckBulletin(bulletin_on_output ? env.standardOutput : env.files[kBulletinPath], state->table);
  return 0;
}
