// The small CSV files: header in any order, quoted cells, blank lines, a
// known column named twice, and a row's field and values as a change.
#include "estmod/cards/csv_table.h"

#include <gtest/gtest.h>

#include "estmod/cards/change_rows.h"

namespace estmod {
namespace {

// Every parse below gets this list. It decides which repeated header names are refused; names
// outside it, such as "note", may repeat.
constexpr std::string_view kKnown[] = {"field", "sections", "run", "slot", "factor"};

TEST(CsvTable, TakesColumnsByNameAndKeepsLineNumbers) {
  std::string why;
  const auto t = CsvTable::parse("\n run , field,sections\r\n\n2,KA,\"3-8\"\n*,\"K\"\"D\",*\n", kKnown, why);
  ASSERT_TRUE(t) << why;
  EXPECT_EQ(t->header_line(), 2);
  ASSERT_EQ(t->rows().size(), 2u);
  EXPECT_EQ(t->rows()[0].line, 4);
  EXPECT_EQ(t->cell(t->rows()[0], t->column("sections")), "3-8");
  EXPECT_EQ(t->cell(t->rows()[1], t->column("field")), "K\"D");
  EXPECT_EQ(t->column("value"), -1);
  // The row has three cells, so index 7 lies past its end and reads as empty text.
  EXPECT_EQ(t->cell(t->rows()[1], 7), "");
}

TEST(CsvTable, RefusesAKnownColumnNamedTwiceButNotAnOtherOne) {
  std::string why;
  EXPECT_FALSE(CsvTable::parse("field,run,field\nKA,1,KD\n", kKnown, why));
  EXPECT_EQ(why, "line 1: the column 'field' is named twice");
  EXPECT_TRUE(CsvTable::parse("field,note,note\nKA,a,b\n", kKnown, why));
  const auto blank = CsvTable::parse("\n  \n", kKnown, why);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->header_line(), 0);
}

TEST(ChangeColumns, WritesEachRowInTheSetNotation) {
  std::string why;
  const auto t = CsvTable::parse("field,sections,slot,run\nKA,3-8,,2\nQ,,2,\nT,,,\n", kKnown, why);
  ASSERT_TRUE(t);
  const ChangeColumns c(*t);
  EXPECT_EQ(c.change_text(t->rows()[0], "*", "0.8"), "KA(3-8)@2=*0.8");
  // With sections blank but slot 2 given, "*" fills the first place so that 2 stays second.
  EXPECT_EQ(c.change_text(t->rows()[1], "", "150"), "Q(*,2)=150");
  EXPECT_EQ(c.change_text(t->rows()[2], "", "20"), "T=20");
}

}  // namespace
}  // namespace estmod
