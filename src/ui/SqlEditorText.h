#pragma once
// What the SQL window's editor reads from the text typed: where the
// statement under the cursor begins and ends, which table an alias of a
// query stands for, and whether a statement changes the schema. No Qt: the
// text is UTF-8 and positions are byte offsets.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace qm::sqltext {

std::string Lower(std::string s);
std::string Trimmed(const std::string& s);
bool StartsWith(const std::string& s, const char* prefix);

// How statements of a script end.
enum class TStatementRule {
  // At ";" outside quotes and comments; CREATE [TEMP] TRIGGER ... BEGIN ...
  // END is one statement however many ";" its body holds (SQLite).
  Semicolon,
  // As Semicolon, and a line holding only "/" ends a statement too; a block
  // (BEGIN, DECLARE, CREATE [OR REPLACE] PROCEDURE / FUNCTION / PACKAGE
  // [BODY] / TRIGGER / TYPE [BODY]) ends only at such a line or at the end
  // of the text, and keeps its final "END;" (Oracle).
  SlashBlocks,
};

// The statement under byte position pos of text: its bounds [first, last)
// without blanks around it and without the ";" or "/" line that ends it. A
// position between statements, or after the last, takes the statement
// before it; its terminator and the place right after it belong to it.
// {0, 0} when the text holds no statement.
std::pair<size_t, size_t> StatementAt(std::string_view text, size_t pos,
                                      TStatementRule rule = TStatementRule::Semicolon);

// The table an alias (or a table's own name) stands for in the FROM and
// JOIN parts of a query: "select a. from t a", "from s.t as a", "join t
// a on ...", "from t a, u b". The table's name as the dictionary holds it
// (quotes removed, schema dropped); empty when the alias names none (also
// for the alias of a subquery). Case is ignored when comparing.
std::string TableForAlias(std::string_view statement, std::string_view alias);

// True for a statement that creates, drops, alters or renames something
// (its first word, comments before it skipped).
bool ChangesSchema(std::string_view statement);

}  // namespace qm::sqltext
