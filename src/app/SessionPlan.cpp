/*
 * Writes a dry-run plan of a conversion session without loading rows. For each item it configures
 * the session and says whether the target would be created, written to a script file, is missing,
 * or already exists with triggers that would fire. It then lists the load type, the source row
 * count and the column pairs. Tables the run would create are recorded instead of executed, and
 * the recorded statements are tried on an in-memory SQLite database or checked against Oracle's
 * rules. Schema warnings logged meanwhile are caught by a memory appender and printed at the end.
 */
#include "app/SessionPlan.h"

#include <sqlite3.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/CmdLineMessages.h"
#include "app/CopyMessages.h"
#include "db/DBDictionary.h"
#include "kinds/oracle/OracleDdlCheck.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "schema/Messages.h"
#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "db/DBHelper.h"
#include "pipeline/UniDBWriter.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// Each line of a statement, indented.
void WriteStatement(std::ostream& out, const std::string& statement) {
  // CRLF becomes LF first so that no stray '\r' ends a printed line; lines holding only blanks are
  // dropped.
  std::string text = ReplaceAll(statement, "\r\n", "\n");
  size_t start = 0;
  // The <= lets a last line without a newline be printed; a text ending in '\n' yields one empty
  // piece, which is skipped before the loop breaks.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!Trim(line).empty()) out << "    " << line << "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int64_t SourceRowCount(const TSourceOptions& source) {
  const TSessionSides& sides = source.Sides();
  // -1 means no count could be taken: there is no open source, or the source is neither a table
  // nor a query.
  if (!sides.Source || !sides.Source->GetConnection()) return -1;
  std::string sql;
  if (auto* table = dynamic_cast<const TTableSourceOptions*>(&source)) {
    sql = sides.Source->GetDictionary()->GetCountSql(table->Schema.SourceSchema, table->Table.SourceTable);
  } else if (auto* query = dynamic_cast<const TQuerySourceOptions*>(&source)) {
    // A query source is counted by wrapping its converted SQL as a subquery, so any query the
    // source runs can be counted the same way.
    sql = "select count(1) from (" + query->Query.ConvertSql() + ")";
  } else {
    return -1;
  }
  TUniQuery q(sides.Source->GetConnection());
  q.SetSQL(sql);
  q.Open();
  // An empty result reads as "0"; the count arrives as text and is parsed with std::stoll.
  const std::string count = q.Eof() || q.FieldCount() == 0 ? std::string("0") : q.Fields(0).AsString();
  q.Close();
  return std::stoll(count);
}

// The source's column types (table sources; none for a query).
TNameValueList SourceColumnTypes(const TSourceOptions& source) {
  const TSessionSides& sides = source.Sides();
  auto* table = dynamic_cast<const TTableSourceOptions*>(&source);
  // Query sources and sources without a dictionary get an empty list, so their columns print
  // without a type.
  if (!table || !sides.Source || !sides.Source->GetDictionary()) return {};
  return sides.Source->GetDictionary()->GetDBFieldTypes(table->Schema.SourceSchema, table->Table.SourceTable);
}

void CheckSourceTable(const TSessionSides& sides, const std::string& schema, const std::string& table) {
  const TDBObjectFactory* source = sides.Source;
  // With no source or no dictionary the check is skipped; only a dictionary that answers "no such
  // table" raises the error.
  if (source && source->GetDictionary() && !source->GetDictionary()->TableExists(schema, table))
    throw Exception(copy_msg::SourceTableNotFound(table));
}

void CheckSourceTable(TSourceSetOptions& set, const std::string& table) {
  std::string schema;
  if (auto* n = dynamic_cast<TNItemSourceSetOptions*>(&set))
    if (auto* choice = dynamic_cast<TSchemaChoiceOptions*>(&n->Choice())) schema = choice->Schema.SourceSchema;
  CheckSourceTable(set.Sides(), schema, table);
}

bool TargetTableExists(const TTableDestOptions& dest) {
  const TSessionSides& sides = dest.Sides();
  // Returns false whenever the target cannot be consulted: there is none, it is script-only, or it
  // has no dictionary.
  if (!sides.Target || sides.TargetScriptOnly || !sides.Target->GetDictionary()) return false;
  return sides.Target->GetDictionary()->TableExists(dest.Schema.DestSchema, Trim(dest.Table.DestTable));
}

// The triggers of an existing target table that fire during the load, and
// those the session holds.
void WriteTargetTriggers(std::ostream& out, const TTableDestOptions& dest) {
  const TSessionSides& sides = dest.Sides();
  if (!sides.Target || sides.TargetScriptOnly || !sides.Target->GetDictionary() || !sides.Target->GetConnection()) return;
  const std::string sql =
      sides.Target->GetDictionary()->GetHelper().GetTableTriggersSql(dest.Schema.DestSchema, Trim(dest.Table.DestTable));
  if (sql.empty()) return;
  // Trigger names carried from the source go to HoldsTrigger along with the table's HoldTriggers
  // setting, which puts each trigger in exactly one of the two lists.
  const std::vector<std::string> carried = SourceTriggerNames(sides);
  std::vector<std::string> fire, held;
  TUniQuery q(sides.Target->GetConnection());
  q.SetSQL(sql);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string name = q.Fields(0).AsString();
    (TUniDBWriter::HoldsTrigger(dest.Table.HoldTriggers, carried, name) ? held : fire).push_back(name);
  }
  q.Close();
  if (!fire.empty()) out << copy_msg::kTriggersFire << JoinNames(fire) << "\n";
  if (!held.empty()) out << copy_msg::kTriggersHeld << JoinNames(held) << "\n";
}

std::string WithType(const std::string& name, const std::string& type) {
  return type.empty() ? name : name + " " + type;
}

// Runs the statements in order on an empty in-memory database; the first
// that fails is named with the database's reason ("" when all ran).
std::string FirstFailingStatement(const std::vector<std::string>& statements) {
  sqlite3* raw = nullptr;
  // sqlite3_open can return a handle even when it fails, so that handle is closed before
  // returning.
  if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    return copy_msg::PlanStatementFailed("", "no in-memory database");
  }
  // From here the unique_ptr closes the database on every return.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  for (const auto& sql : statements) {
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) continue;
    // The message from sqlite3_exec is preferred, and sqlite3_errmsg is used when none was set;
    // the first failure returns at once, so later statements are not tried.
    const std::string reason = error ? error : sqlite3_errmsg(db.get());
    sqlite3_free(error);
    return copy_msg::PlanStatementFailed(sql, reason);
  }
  // An empty list of statements also returns empty text.
  return {};
}

}  // namespace

int WriteSessionPlan(TConvertSession& session, const std::string& what, std::ostream& out) {
  const TSessionSides& sides = session.Sides();
  // What the targets' schemas would not get, said at the end.
  TMemoryLogAppender warnings(llWarn, 0);
  GlobalLogger().AddAppender(&warnings);
  // Detach removes the appender on every exit, exceptions included, so the logger keeps no pointer
  // to this local after return.
  struct Detach {
    TMemoryLogAppender& a;
    ~Detach() { GlobalLogger().RemoveAppender(&a); }
  } detach{warnings};
  out << copy_msg::PlanHeading(what, session.ConvertTypeOptions->ConvertType) << "\n";
  if (sides.Source && sides.Source->GetConnection())
    out << cmdmsg::SideUsed("source", sides.Source->GetDBType(), sides.Source->GetConnection()->Database) << "\n";
  if (sides.Target && sides.Target->GetConnection())
    out << cmdmsg::SideUsed("target", sides.Target->GetDBType(), sides.Target->GetConnection()->Database) << "\n";
  if (sides.TargetScriptOnly) out << copy_msg::kTargetNotOpened << "\n";

  // Tables the run would create are described, never made.
  TTableItemMapDestColumnOptions* creating = nullptr;
  if (auto* n = dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions)) {
    creating = dynamic_cast<TTableItemMapDestColumnOptions*>(&n->DestColumn());
    // RecordOnly makes the creating options record their statements instead of running them, and
    // it stays set after the plan.
    if (creating) creating->RecordOnly = true;
  }
  const int count = session.ItemCount();
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    out << "\n";
    // Statements recorded before this item are skipped when printing, so each item shows only its
    // own.
    const size_t recordedBefore = creating ? creating->RecordedStatements().size() : 0;
    // headed records whether the item's heading has been written, so a failure before that point
    // prints a fallback heading with "?" as the target.
    bool headed = false;
    std::string sourceName = "?";
    try {
      if (auto* n = dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions)) {
        // GetOriginIndex maps run position i to the item's index in Items.
        const TItemMapItem& item = n->Items[static_cast<size_t>(n->GetOriginIndex(i))];
        sourceName = item.SourceItem;
        for (const std::string* name : {&item.SourceItem, &item.DestItem})
          if (IsAwkwardTableName(*name)) throw Exception(msg::AwkwardTableNamesRefused("\"" + *name + "\""));
        CheckSourceTable(*session.SourceSetOptions, sourceName);
      } else if (const std::string problem = AwkwardTableNamesProblem(session); !problem.empty()) {
        throw Exception(problem);
      }
      // ConfigItem(i) must come first, since the source and destination item options read next
      // describe item i only after it.
      session.ItemMapOptions->ConfigItem(i);
      TSourceOptions& source = session.SourceSetOptions->ItemOptions();
      TDestOptions& dest = session.DestSetOptions->ItemOptions();
      const bool created = creating && creating->Created;
      // With RecordOnly set, AfterRun only records the index statements.
      if (created) session.ItemMapOptions->AfterRun();  // the index statements, recorded
      out << copy_msg::PlanItem(i + 1, count, session.GetSourceName(), session.GetDestName()) << "\n";
      headed = true;
      auto* table = dynamic_cast<TTableDestOptions*>(&dest);
      if (auto* tableSource = dynamic_cast<TTableSourceOptions*>(&source))
        CheckSourceTable(session.Sides(), tableSource->Schema.SourceSchema, tableSource->Table.SourceTable);
      // The branches are tried in order: a created table, a script file, a missing table (which
      // prints its line and then fails the item), and otherwise an existing table.
      if (created) {
        out << copy_msg::kTargetCreated << "\n";
        const auto& statements = creating->RecordedStatements();
        for (size_t k = recordedBefore; k < statements.size(); ++k) WriteStatement(out, statements[k]);
      } else if (table && !table->Table.SaveToSqlFile.empty()) {
        out << copy_msg::kScriptFile << table->Table.SaveToSqlFile << "\n";
      } else if (table && !TargetTableExists(*table)) {
        out << copy_msg::kTargetMissing << "\n";
        throw Exception(msg::TargetTableNotFound(table->Schema.DestSchema, Trim(table->Table.DestTable)));
      } else {
        out << copy_msg::kTargetExists << "\n";
        if (table) WriteTargetTriggers(out, *table);
      }
      if (table) {
        out << copy_msg::kLoadType << table->Table.LoadType << "\n";
        // Only update and upsert loads print the update key.
        if (SameText(table->Table.LoadType, kLoadUpdate) || SameText(table->Table.LoadType, kLoadUpsert))
          out << copy_msg::kUpdateKey << table->Table.UpdateKey << "\n";
      }
      out << copy_msg::kSourceRows << SourceRowCount(source) << "\n";
      out << copy_msg::kColumns << "\n";
      const TNameValueList sourceTypes = SourceColumnTypes(source);
      for (size_t k = 0; k < dest.FieldNames.size(); ++k) {
        // Source names are paired with target fields by position. With three target fields and two
        // selected names, the third field takes AllColumnNames[2], or "?" if that is absent too.
        std::string from = k < source.SelectedNames.size() ? source.SelectedNames[k]
                           : k < source.AllColumnNames.size() ? source.AllColumnNames[k]
                                                               : std::string("?");
        const std::string& field = dest.FieldNames[k];
        out << "    " << WithType(from, sourceTypes.Value(from)) << " -> "
            << WithType(field, table ? table->FieldDBTypes.Value(field) : std::string());
        const std::string format = dest.FieldFormats.Value(field);
        if (!format.empty()) out << " " << copy_msg::kFormat << format;
        out << "\n";
      }
      if (!source.LeftOutColumns.empty()) out << copy_msg::kLeftOut << JoinNames(source.LeftOutColumns) << "\n";
    } catch (const std::exception& e) {
      // A failing item is counted, and the loop moves on to the next item.
      ++failed;
      if (!headed) out << copy_msg::PlanItem(i + 1, count, sourceName, "?") << "\n";
      out << copy_msg::kCannotPlan << e.what() << "\n";
    }
  }
  if (creating) {
    // Statements recorded after this point come from AfterRunAll, the relations between tables,
    // and are printed under their own heading.
    const size_t before = creating->RecordedStatements().size();
    try {
      session.ItemMapOptions->AfterRunAll();
    } catch (const std::exception& e) {
      ++failed;
      out << copy_msg::kCannotPlan << e.what() << "\n";
    }
    const auto& statements = creating->RecordedStatements();
    if (statements.size() > before) {
      out << "\n" << copy_msg::kRelations << "\n";
      for (size_t k = before; k < statements.size(); ++k) WriteStatement(out, statements[k]);
    }
    // An SQLite target: what the run would execute is tried on an empty
    // database, so a statement the target would refuse fails the plan.
    if (sides.Target && SameText(sides.Target->GetDBType(), "Sqlite")) {
      // Every statement recorded during the plan is tried in order, items and relations alike, and
      // only the first failure counts.
      const std::string error = FirstFailingStatement(statements);
      if (!error.empty()) {
        ++failed;
        out << "\n" << error << "\n";
      }
    }
    // An Oracle target: the statements against the server's rules of table
    // creation (names, types, keys and indexes).
    if (sides.Target && SameText(sides.Target->GetDBType(), "Oracle") && creating->IdentifierLimit() > 0) {
      // Each refusal counts as one failure, and r.Statement indexes into statements; one failed
      // item plus two refusals ends with failed at 3.
      for (const TOracleDdlRefusal& r : CheckOracleDdl(statements, creating->IdentifierLimit(), creating->MaxKeyBytes())) {
        ++failed;
        out << "\n" << copy_msg::PlanStatementRefusedByOracle(statements[r.Statement], r.Reason) << "\n";
      }
    }
  }
  const std::string schemaLine = std::string(LogLevelTag(llWarn)) + schema_msg::kSchemaWarningPrefix;
  bool headed = false;
  for (const auto& line : warnings.Lines) {
    // Kept lines are "time<TAB>tag text".
    const size_t at = line.find(schemaLine);
    // Lines without the warning tag followed by the schema prefix are skipped.
    if (at == std::string::npos) continue;
    if (!headed) out << "\n" << copy_msg::kSchemaReport << "\n";
    headed = true;
    // The substring starts after the tag, so each printed line begins at the schema prefix.
    out << "    " << line.substr(at + std::string(LogLevelTag(llWarn)).size()) << "\n";
  }
  out << "\n" << copy_msg::PlanEnd(count, failed) << "\n";
  // The result counts failures, not items: each failed item, a failing AfterRunAll, a failing
  // SQLite trial and each Oracle refusal adds one.
  return failed;
}

// Collects only the schema warnings by running a full plan into a discarded stream. The probe
// session is left configured and in record-only mode, as WriteSessionPlan leaves it.
std::vector<std::string> SessionSchemaReport(TConvertSession& probe) {
  // This appender is separate from the one WriteSessionPlan attaches, and it stays attached for
  // the whole plan.
  TMemoryLogAppender warnings(llWarn, 0);
  GlobalLogger().AddAppender(&warnings);
  struct Detach {
    TMemoryLogAppender& a;
    ~Detach() { GlobalLogger().RemoveAppender(&a); }
  } detach{warnings};
  std::ostringstream discard;
  WriteSessionPlan(probe, copy_msg::kCopyRun, discard);
  std::vector<std::string> lines;
  const std::string schemaLine = std::string(LogLevelTag(llWarn)) + schema_msg::kSchemaWarningPrefix;
  for (const auto& line : warnings.Lines)
    if (const size_t at = line.find(schemaLine); at != std::string::npos)
      lines.push_back(line.substr(at + std::string(LogLevelTag(llWarn)).size()));
  return lines;
}

std::string SessionPlanText(TConvertSession& session) {
  std::ostringstream out;
  // A session without a file name is planned as "this session".
  WriteSessionPlan(session, session.FileName.empty() ? std::string("this session") : session.FileName, out);
  return out.str();
}

}  // namespace qm
