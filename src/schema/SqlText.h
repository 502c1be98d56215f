#pragma once
// Reading and renaming inside the CREATE statements an SQLite database keeps
// for its tables, indexes, views and triggers. The text is split into tokens
// (words, quoted names, string literals, comments, punctuation) so that a
// name is only ever replaced where the statement names an object, never
// inside a literal or a comment.
#include <string>
#include <utility>
#include <vector>

namespace qm {

struct TSqlToken {
  enum class TKind { Word, QuotedName, String, Number, Punct, Comment, Space };
  TKind Kind = TKind::Space;
  size_t Begin = 0, End = 0;  // byte range in the statement
  std::string Text;           // the name without its quotes (words and quoted names), else the source text
};

// Every token of the statement, in order.
std::vector<TSqlToken> SqlTokens(const std::string& sql);

// The statement with the object it creates named newName (already quoted):
// the name after CREATE [TEMP] [VIRTUAL] TABLE|VIEW|INDEX|TRIGGER
// [IF NOT EXISTS], with its schema prefix. Unchanged when no name is found
// or when the statement already names it name (without a schema prefix).
std::string RenameCreatedObject(const std::string& sql, const std::string& name, const std::string& newName);

// CREATE INDEX ... ON table and CREATE TRIGGER ... ON table: the statement
// with the table after its first ON named newTable (already quoted);
// unchanged when it already names table.
std::string RenameOnTable(const std::string& sql, const std::string& table, const std::string& newTable);

// Every name token (a word or a quoted name, with an optional schema prefix)
// equal without regard to case to a "from" name becomes its "to" text
// (already quoted). With referencesOnly only the names right after
// REFERENCES are renamed. The object the statement creates keeps its name.
std::string RenameTables(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& renames,
                         bool referencesOnly);

// A CREATE TABLE statement without the foreign keys that refer to table
// (without regard to case, with or without a schema prefix): a table
// constraint "[CONSTRAINT name] FOREIGN KEY (...) REFERENCES table ..." goes
// with the comma before it, a column constraint "[CONSTRAINT name]
// REFERENCES table ..." alone; each with its column list and its ON, MATCH
// and DEFERRABLE clauses. Every other byte stays as it was.
std::string RemoveReferencesTo(const std::string& sql, const std::string& table);

// The names a statement mentions (words and quoted names), without keywords
// filtered out; used to tell which tables a view reads.
std::vector<std::string> SqlNames(const std::string& sql);

}  // namespace qm
