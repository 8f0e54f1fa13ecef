// The documents against the failure table: the README's two tables of
// failures, both manual pages and the page's sentences name every kind that
// their program meets, and no other; the README gives every message.

#include "base/failure_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Document(const char* name) {
  std::ifstream file(std::filesystem::path(SOURCE_DIR) / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file) << "cannot read " << name;
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> KindsOf(unsigned program) {
  std::set<std::string> kinds;
  for (const auto& row : FailureTable)
    if (row.Programs & program) kinds.insert(row.Kind);
  return kinds;
}

// A message as the documents write it, its parts to fill in without braces.
std::string Shown(const FailureKind& row) {
  std::string text = row.Message;
  std::erase_if(text, [](char c) { return c == '{' || c == '}'; });
  return text;
}

struct TableRow {
  std::set<std::string> Kinds;
  std::string Message;
};

// The rows of each table of the README with the columns failure, kind and
// message, in order.
std::vector<std::vector<TableRow>> ReadmeFailureTables() {
  const std::regex cells(R"(^\|([^|]*)\|([^|]*)\|([^|]*)\|$)");
  const std::regex quoted("`([^`]*)`");
  std::vector<std::vector<TableRow>> tables;
  bool inTable = false;
  for (const auto& line : Lines(Document("README.md"))) {
    std::smatch row;
    if (!std::regex_match(line, row, cells)) {
      inTable = false;
    } else if (row[1] == " failure " && row[2] == " kind " && row[3] == " message ") {
      tables.emplace_back();
      inTable = true;
    } else if (inTable && row[1] != "---") {
      TableRow entry;
      const std::string kinds = row[2];
      for (std::sregex_iterator kind(kinds.begin(), kinds.end(), quoted), end; kind != end; ++kind)
        entry.Kinds.insert((*kind)[1]);
      entry.Message = row[3].str().substr(1, row[3].length() - 2);
      tables.back().push_back(entry);
    }
  }
  return tables;
}

TEST(FailureTable, EveryKindAndMessageStandsInTheReadmeTableOfItsProgram) {
  const auto tables = ReadmeFailureTables();
  ASSERT_EQ(tables.size(), 2u) << "a table of spr2bmp's failures, then one of bmp2spr's";
  const unsigned programs[] = {InSpr2bmp, InBmp2spr};
  for (std::size_t table = 0; table < 2; ++table) {
    const unsigned program = programs[table];
    std::set<std::string> named;
    for (const auto& row : tables[table]) named.insert(row.Kinds.begin(), row.Kinds.end());
    EXPECT_EQ(named, KindsOf(program)) << "README table " << table + 1;
    for (const auto& kind : FailureTable) {
      if (!(kind.Programs & program)) continue;
      bool found = false;
      for (const auto& row : tables[table])
        found |= row.Kinds == std::set<std::string>{kind.Kind} && row.Message == Shown(kind);
      EXPECT_TRUE(found) << "README table " << table + 1 << " has no row of " << kind.Kind << " alone with \""
                         << Shown(kind) << "\"";
    }
  }
}

// The kinds that a manual page's DIAGNOSTICS section lists, each as a
// tagged paragraph led by its name in bold.
std::set<std::string> ManualKinds(const char* page) {
  std::set<std::string> kinds;
  bool inDiagnostics = false, tagged = false;
  for (const auto& line : Lines(Document(page))) {
    if (line.starts_with(".SH ")) inDiagnostics = line == ".SH DIAGNOSTICS";
    if (inDiagnostics && tagged && line.starts_with(".B E")) kinds.insert(line.substr(3));
    tagged = line == ".TP";
  }
  return kinds;
}

TEST(FailureTable, EveryKindHasItsParagraphInTheManualPageOfItsProgram) {
  EXPECT_EQ(ManualKinds("man/spr2bmp.1.in"), KindsOf(InSpr2bmp));
  EXPECT_EQ(ManualKinds("man/bmp2spr.1.in"), KindsOf(InBmp2spr));
}

// The page says in a sentence of its own what each kind of failure that it
// meets was about: spr2bmp's in page/page.js, bmp2spr's in page/pack.js.
TEST(FailureTable, EveryKindThatThePageMeetsHasItsSentenceOnThePage) {
  const std::string page = Document("web/page/page.js") + Document("web/page/pack.js");
  const std::regex kindLike(R"(\bE[A-Z]\w*[a-z]\w*)");
  std::set<std::string> named;
  for (std::sregex_iterator word(page.begin(), page.end(), kindLike), end; word != end; ++word)
    named.insert(word->str());
  EXPECT_EQ(named, KindsOf(InPage));
}

TEST(FailureTable, FillsTheMessageInOrder) {
  EXPECT_EQ(FailureMessage(Failure::FOpen, {"a.pal"}), "Cannot open file a.pal");
  EXPECT_EQ(FailureMessage(Failure::FOpen, {""}), "Cannot open file ");
  EXPECT_EQ(FailureMessage(Failure::Read, {}), "Stream read error");
  // A part that looks like a part to fill in is taken as it stands.
  EXPECT_EQ(FailureMessage(Failure::PictureFormat, {"{x}.bmp", "a {REASON}"}),
            "Cannot read picture {x}.bmp: a {REASON}");
  EXPECT_EQ(FailureMessage(Failure::PictureNotFirstSize, {"a_1.bmp", "3", "4", "5", "6", "a_0.bmp"}),
            "Picture a_1.bmp is 3 x 4, not 5 x 6 as a_0.bmp");
}

}  // namespace
