/*
 * Offers records to a TopTable one at a time and checks which ones it keeps and in what order.
 * Each case lists the offers and the ranks they should leave; RecordOf turns an offer into a full
 * log record, and a fresh table takes them in turn. The checks come at two points: around an offer
 * that does not beat the threshold, and rank by rank after the last offer.
 */
#include "rank/top_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_record.h"

namespace diz {
namespace {

struct Offered {
  Cps cps;
  std::string alias;
};

struct TableCase {
  const char* name;
  std::vector<Offered> offers;
  // Ranks 1 to n; the ranks after them must be empty.
  std::vector<Offered> ranks;
};

// Every string of a record is told apart by its alias, so a row that moves with only some of
// its fields, or takes them from the wrong record, shows.
LogRecord RecordOf(const Offered& offer) {
  LogRecord record;
  record.field1.Assign("F1" + offer.alias);
  record.alias.Assign(offer.alias);
  record.date.Assign("date " + offer.alias);
  record.time.Assign("time " + offer.alias);
  record.fileName.Assign("file " + offer.alias);
  record.protocol.Assign("prot " + offer.alias);
  record.field7.Assign("F7" + offer.alias);
  record.cps = offer.cps;
  return record;
}

// With (700, 50) and ten ranks the rows run from R1 at 700 to R10 at 700 - 9 * 50 = 250. They are
// already in rank order, so one list serves both as offers and as expected ranks.
std::vector<Offered> TenFrom(Cps highest, Cps step) {
  std::vector<Offered> rows;
  for (int k = 0; k < TopTable::kRanks; ++k) {
    rows.push_back({static_cast<Cps>(highest - k * step), "R" + std::to_string(k + 1)});
  }
  return rows;
}

// Takes rows by value, so the caller's list stays as it was and full can go into several cases.
std::vector<Offered> Plus(std::vector<Offered> rows, const std::vector<Offered>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

TEST(TopTable, KeepsTheTenFastestInOrderAfterEveryOffer) {
  const std::vector<Offered> full = TenFrom(700, 50);  // 700 down to 250
  // Twelve speeds for ten places: the first ten offers fill the table with 10 in last place, 20
  // then pushes out 10, and 1500 pushes out 20.
  std::vector<Offered> twelve;
  for (const int cps : {40, 1200, 90, 3000, 10, 700, 2500, 60, 4799, 333, 20, 1500}) {
    twelve.push_back({static_cast<Cps>(cps), "S" + std::to_string(cps)});
  }
  // 251 beats only R10's 250, so R10 leaves and the new row takes its place.
  std::vector<Offered> full_after_251(full.begin(), full.end() - 1);
  full_after_251.push_back({251, "new"});
  // 5000 beats all ten, so each row moves down one rank and R10 drops out.
  std::vector<Offered> full_after_fastest = {{5000, "new"}};
  full_after_fastest.insert(full_after_fastest.end(), full.begin(), full.end() - 1);

  const TableCase cases[] = {
      {"three", {{100, "a"}, {300, "b"}, {200, "c"}}, {{300, "b"}, {200, "c"}, {100, "a"}}},
      {"twelve distinct",
       twelve,
       {{4799, "S4799"},
        {3000, "S3000"},
        {2500, "S2500"},
        {1500, "S1500"},
        {1200, "S1200"},
        {700, "S700"},
        {333, "S333"},
        {90, "S90"},
        {60, "S60"},
        {40, "S40"}}},
      {"equal speeds", {{500, "A"}, {500, "B"}}, {{500, "A"}, {500, "B"}}},
      {"equal to rank 10", Plus(full, {{250, "new"}}), full},
      {"just above rank 10", Plus(full, {{251, "new"}}), full_after_251},
      {"beats rank 1", Plus(full, {{5000, "new"}}), full_after_fastest},
      {"speed 0", {{0, "zero"}, {0, "zero again"}}, {}},
      {"speed 0 among others",
       {{0, "zero"}, {120, "a"}, {0, "zero"}, {80, "b"}, {0, "zero"}},
       {{120, "a"}, {80, "b"}}},
      {"below 0", {{-1, "minus"}, {20, "a"}, {-32768, "minus"}}, {{20, "a"}}},
  };

  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TopTable table;
    for (const Offered& offer : c.offers) {
      // Copied before the offer, because the threshold that matters is the one the record met.
      const TopTable before = table;
      table.Offer(RecordOf(offer));
      // The reader skips copying the strings of a record that cannot beat the threshold, so
      // such a record must leave the table as it was.
      if (offer.cps <= before.threshold()) {
        for (int r = 1; r <= TopTable::kRanks; ++r) {
          EXPECT_EQ(table.rank(r).cps, before.rank(r).cps);
          EXPECT_EQ(table.rank(r).alias, before.rank(r).alias);
        }
      }
    }
    for (int r = 1; r <= TopTable::kRanks; ++r) {
      SCOPED_TRACE("rank " + std::to_string(r));
      const TopEntry& row = table.rank(r);
      // Ranks count from 1 and c.ranks from 0. This branch must leave the loop body before
      // c.ranks[r - 1] would run past the end; in the case "three" it handles ranks 4 to 10.
      if (static_cast<std::size_t>(r) > c.ranks.size()) {
        EXPECT_EQ(row.cps, 0);
        EXPECT_EQ(row.alias.view(), "");
        EXPECT_EQ(row.date.view(), "");
        EXPECT_EQ(row.time.view(), "");
        EXPECT_EQ(row.fileName.view(), "");
        EXPECT_EQ(row.protocol.view(), "");
        continue;
      }
      const Offered& want = c.ranks[r - 1];
      EXPECT_EQ(row.cps, want.cps);
      EXPECT_EQ(row.alias.view(), want.alias);
      EXPECT_EQ(row.date.view(), "date " + want.alias);
      EXPECT_EQ(row.time.view(), "time " + want.alias);
      EXPECT_EQ(row.fileName.view(), "file " + want.alias);
      EXPECT_EQ(row.protocol.view(), "prot " + want.alias);
    }
  }
}

}  // namespace
}  // namespace diz
