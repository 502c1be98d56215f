// "quernmill copy" of whole SQLite schemas into a new SQLite file through
// the real executable: a table of source schemas, each holding the column
// rules, keys, indexes, virtual tables, views and triggers people use; the
// target must match the source by SQLite's own pragmas and sqlite_master,
// and hold the same rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/CmdLineMessages.h"
#include "app/CopyMessages.h"
#include "e2e/RunExe.h"
#include "schema/Messages.h"
#include "session/Messages.h"
#include "script/Messages.h"
#include "support/MiniJson.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ProcResult;
using test::ReadFileBytes;
using Db = test::SqliteFile;

struct SchemaCase {
  const char* name;
  const char* sql;
};

// Shapes taken from public sample schemas (a shop with orders and order
// lines, a music store, a film rental) and from SQLite's own features.
const SchemaCase kCorpus[] = {
    {"shop: bare NUMERIC and DECIMAL, defaults, composite key with more indexes, a view", R"(
create table Categories (CategoryID integer primary key, CategoryName text not null, Description text, Picture blob);
create table Products (
  ProductID integer primary key autoincrement,
  ProductName varchar(40) not null,
  CategoryID integer references Categories (CategoryID) on delete set null on update cascade,
  QuantityPerUnit nvarchar(20),
  UnitPrice numeric default 0,
  UnitsInStock smallint default (0),
  Discount decimal default 0.0,
  Discontinued bit not null default '0',
  Added datetime default current_timestamp,
  Stamp text default (datetime('now')),
  Two integer default (1+1),
  Yes boolean default true,
  Epoch integer default (strftime('%s','now')),
  check (UnitPrice >= 0));
create index ProductName on Products (ProductName);
create table "Order Details" (
  OrderID integer not null,
  ProductID integer not null references Products (ProductID) on delete cascade,
  UnitPrice numeric not null default 0,
  Quantity smallint not null default 1 check (Quantity > 0),
  Discount real not null default 0,
  primary key (OrderID, ProductID));
create index "OrderDetails_ProductID" on "Order Details" (ProductID);
create index OrderDetails_OrderID on "Order Details" (OrderID desc);
insert into Categories values (1, 'Beverages', 'Soft drinks', x'0102'), (2, 'Condiments', null, null);
insert into Products (ProductName, CategoryID, UnitPrice, Discount) values ('Chai', 1, 18, 0.5), ('Syrup', 2, 10.25, 0);
delete from Products where ProductID = 2;
insert into Products (ProductName, CategoryID, UnitPrice) values ('Cajun', 2, 22);
insert into "Order Details" values (10248, 1, 14, 12, 0), (10248, 3, 9.8, 10, 0.15);
create view "Product Sales" as select p.ProductName, sum(d.UnitPrice * d.Quantity) as Total
  from Products p join "Order Details" d on d.ProductID = p.ProductID group by p.ProductName;
)"},
    {"rules: CHECK, COLLATE NOCASE, a case-insensitive unique index, untyped and unique columns with NULLs", R"(
create table people (
  id integer primary key,
  email text collate nocase,
  code,
  nick text unique,
  age int check (age between 0 and 150),
  kind text not null default 'user' check (kind in ('user', 'admin')),
  note text collate rtrim);
create unique index people_email on people (email collate nocase);
insert into people values (1, 'A@x.org', 7, null, 30, 'user', 'a'), (2, 'b@x.org', 'x', null, null, 'admin', null),
  (3, null, x'00', 'c', 40, 'user', 'b  ');
)"},
    {"features: generated columns, STRICT, WITHOUT ROWID, partial and expression indexes", R"(
create table lines (
  id integer primary key,
  qty integer not null,
  price real not null,
  total real generated always as (qty * price) virtual,
  label text generated always as ('#' || id) stored,
  deleted integer not null default 0);
create index lines_live on lines (qty) where deleted = 0;
create index lines_lower on lines (lower(label), qty * 2);
create table strict_t (id integer primary key, name text not null, amount real, raw any) strict;
create table kv (k text primary key, v blob, n int not null) without rowid;
create table both_t (k integer primary key, v text) strict, without rowid;
insert into lines (id, qty, price, deleted) values (1, 2, 1.5, 0), (2, 3, 2.0, 1);
insert into strict_t values (1, 'a', 1.5, x'01'), (2, 'b', null, 'text');
insert into kv values ('a', x'ff', 1), ('b', null, 2);
insert into both_t values (1, 'one');
)"},
    {"music store: composite keys keep their indexes, relations with actions, AUTOINCREMENT", R"(
create table Playlist (PlaylistId integer primary key autoincrement, Name nvarchar(120));
create table Track (TrackId integer primary key autoincrement, Name nvarchar(200) not null,
  Milliseconds integer not null, UnitPrice numeric(10,2) not null);
create table PlaylistTrack (
  PlaylistId integer not null, TrackId integer not null,
  constraint PK_PlaylistTrack primary key (PlaylistId, TrackId),
  foreign key (PlaylistId) references Playlist (PlaylistId) on delete no action on update no action,
  foreign key (TrackId) references Track (TrackId) on delete cascade on update restrict);
create index IFK_PlaylistTrackTrackId on PlaylistTrack (TrackId);
create unique index IPK_PlaylistTrack on PlaylistTrack (PlaylistId, TrackId);
insert into Playlist (Name) values ('Music'), ('Movies');
insert into Track (Name, Milliseconds, UnitPrice) values ('For Those About To Rock', 343719, 0.99), ('Balls', 342562, 0.99);
insert into PlaylistTrack values (1, 1), (1, 2), (2, 1);
update sqlite_sequence set seq = 40 where name = 'Track';
)"},
    {"film rental: timestamps, triggers keeping them, views over views, a trigger on a view", R"(
create table actor (actor_id integer primary key autoincrement, first_name varchar(45) not null,
  last_name varchar(45) not null, last_update timestamp not null default current_timestamp);
create index idx_actor_last_name on actor (last_name);
create table film (film_id integer primary key autoincrement, title varchar(255) not null,
  rental_rate decimal(4,2) not null default 4.99, length smallint default null,
  rating varchar(10) default 'G' check (rating in ('G','PG','PG-13','R','NC-17')),
  last_update timestamp not null default current_timestamp);
create table film_actor (actor_id int not null references actor (actor_id) on delete cascade on update cascade,
  film_id int not null references film (film_id) on delete cascade on update cascade,
  last_update timestamp not null default current_timestamp, primary key (actor_id, film_id));
create index idx_fk_film_actor_film on film_actor (film_id);
create trigger actor_trigger_au after update on actor for each row
  begin update actor set last_update = current_timestamp where actor_id = old.actor_id; end;
create view actor_info as select a.actor_id, a.first_name, a.last_name, count(fa.film_id) as films
  from actor a left join film_actor fa on fa.actor_id = a.actor_id group by a.actor_id;
create view busy_actors as select * from actor_info where films > 1;
create trigger busy_actors_insert instead of insert on busy_actors
  begin insert into actor (first_name, last_name) values (new.first_name, new.last_name); end;
insert into actor (first_name, last_name, last_update) values ('PENELOPE', 'GUINESS', '2006-02-15 04:34:33'),
  ('NICK', 'WAHLBERG', '2006-02-15 04:34:33.123');
insert into film (title, rental_rate, length, last_update) values ('ACADEMY DINOSAUR', 0.99, 86, '2006-02-15 05:03:42');
insert into film_actor values (1, 1, '2006-02-15 05:05:03'), (2, 1, '2006-02-15 05:05:03');
)"},
    {"virtual tables: FTS5 and R*Tree with their rows, shadow tables not copied as tables", R"(
create virtual table docs using fts5(title, body, tokenize = 'porter');
insert into docs values ('SQLite', 'a small fast database'), ('Oracle', 'a large server database');
create virtual table boxes using rtree(id, minx, maxx, miny, maxy);
insert into boxes values (1, 0, 10, 0, 5), (2, 5, 15, 1, 2);
create table plain (id integer primary key, doc_title text);
insert into plain values (1, 'SQLite');
)"},
};

class SchemaCopy : public testing::Test {
 protected:
  ProcResult Copy(const std::string& source, const std::string& target) {
    return test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + target}, dir.Path());
  }
  test::ScopedHome home;
  test::TempDir dir;
};

// Each table of the file with what SQLite reports of it.
std::vector<std::string> Describe(const std::string& file) {
  Db db(file);
  std::vector<std::string> out;
  auto add = [&](const std::string& head, const std::vector<std::string>& rows) {
    for (const auto& r : rows) out.push_back(head + ": " + r);
  };
  add("table_list", db.Rows("select name, type, ncol, wr, strict from pragma_table_list "
                            "where schema = 'main' order by name"));
  // Views and triggers are compared by their text; tables and indexes by
  // their pragmas below and by their statements without their names (the
  // target may quote a name otherwise).
  add("sqlite_master", db.Rows("select type, name, tbl_name, case when type in ('view', 'trigger') then sql end "
                               "from sqlite_master order by type, name"));
  // What no pragma shows (CHECK, a column's COLLATE, a generated column's
  // expression, an index's expressions and WHERE, a virtual table's module
  // arguments) is compared by the statement with the names cut out.
  static const std::regex head(R"(^(create\s+(unique\s+|virtual\s+)?(table|index)\s+)("[^"]*"|\[[^\]]*\]|`[^`]*`|[^\s(]+))",
                               std::regex::icase);
  static const std::regex on(R"(\bon\s+("[^"]*"|\[[^\]]*\]|`[^`]*`|\w+)\s*\()", std::regex::icase);
  for (const char* type : {"table", "index"}) {
    for (const auto& sql : db.Rows(std::string("select sql from sqlite_master where type = '") + type +
                                   "' and sql is not null order by name")) {
      std::string cut = std::regex_replace(sql, head, "$1N", std::regex_constants::format_first_only);
      if (std::string(type) == "index") cut = std::regex_replace(cut, on, "on T(", std::regex_constants::format_first_only);
      out.push_back(std::string(type) + " statement: " + cut);
    }
  }
  const std::vector<std::string> tables =
      db.Rows("select name from pragma_table_list where schema = 'main' and type in ('table', 'virtual') "
              "and name not like 'sqlite_%' order by name");
  for (const auto& t : tables) {
    const std::string q = "'" + t + "'";
    add(t + " table_xinfo", db.Rows("select cid, name, type, \"notnull\", dflt_value, pk, hidden "
                                    "from pragma_table_xinfo(" + q + ") order by cid"));
    add(t + " foreign_key_list", db.Rows("select id, seq, \"table\", \"from\", \"to\", on_update, on_delete, match "
                                         "from pragma_foreign_key_list(" + q + ") order by id, seq"));
    for (const auto& index : db.Rows("select name from pragma_index_list(" + q + ") order by name")) {
      add(t + " index_list", db.Rows("select name, \"unique\", origin, partial from pragma_index_list(" + q +
                                     ") where name = '" + index + "'"));
      add(index + " index_xinfo", db.Rows("select seqno, cid, name, desc, coll, key from pragma_index_xinfo('" +
                                          index + "') order by seqno"));
    }
    add(t + " rows", db.Rows("select * from \"" + t + "\" order by 1"));
  }
  if (!db.Rows("select 1 from sqlite_master where name = 'sqlite_sequence'").empty())
    add("sqlite_sequence", db.Rows("select name, seq from sqlite_sequence order by name"));
  return out;
}

TEST_F(SchemaCopy, ANewSqliteTargetMatchesTheSourceByEveryPragma) {
  // The corpus above, then whole sample schemas as published (a few rows each).
  std::vector<std::pair<std::string, std::string>> schemas;
  for (const auto& c : kCorpus) schemas.emplace_back(c.name, c.sql);
  for (const char* file : {"shop.sql", "music-store.sql", "film-rental.sql"})
    schemas.emplace_back(file, ReadFileBytes(std::string(QM_SCHEMAS_DIR) + "/" + file));
  int n = 0;
  for (const auto& [name, sql] : schemas) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(sql.empty());
    const std::string source = dir.Path() + "/source" + std::to_string(++n) + ".db";
    const std::string target = dir.Path() + "/target" + std::to_string(n) + ".db";
    Db(source).Exec(sql);
    const ProcResult r = Copy(source, target);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Describe(target), Describe(source));
  }
}

// What the copy made keeps working as the source does: the sequence goes on
// from the source's value, triggers fire, generated columns compute, NOCASE
// uniqueness holds and a unique column takes many NULLs.
TEST_F(SchemaCopy, TheCopiedSchemaBehavesAsTheSource) {
  struct Probe {
    int corpus;
    const char* statement;  // run on both files
    const char* query;      // must answer the same on both
  } probes[] = {
      {3, "insert into Track (Name, Milliseconds, UnitPrice) values ('New', 1, 1)", "select max(TrackId) from Track"},
      {4, "update actor set first_name = 'P' where actor_id = 1",
       "select last_update = '2006-02-15 04:34:33' from actor where actor_id = 1"},
      {2, "insert into lines (id, qty, price) values (3, 4, 0.5)", "select total, label from lines where id = 3"},
      {1, "insert or ignore into people (id, email) values (9, 'a@X.ORG')", "select count(*) from people"},
      {1, "insert into people (id, nick) values (10, null)", "select count(*) from people where nick is null"},
      {0, "delete from Products where ProductID = 1", "select count(*) from \"Order Details\""},
      {5, "insert into docs values ('x', 'databases everywhere')",
       "select count(*) from docs where docs match 'database'"},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.statement);
    const std::string source = dir.Path() + "/probe_source.db";
    const std::string target = dir.Path() + "/probe_target.db";
    std::filesystem::remove(source);
    std::filesystem::remove(target);
    Db(source).Exec(kCorpus[p.corpus].sql);
    ASSERT_EQ(Copy(source, target).status, 0);
    for (const auto& file : {source, target}) Db(file).Exec(std::string("pragma foreign_keys = on; ") + p.statement);
    EXPECT_EQ(Db(target).Rows(p.query), Db(source).Rows(p.query));
  }
}

// A copy of some tables only leaves out the views and triggers that need
// the others, and names each in the log.
TEST_F(SchemaCopy, ViewsAndTriggersOfTablesLeftOutAreNamed) {
  const std::string source = dir.Path() + "/rental.db";
  const std::string target = dir.Path() + "/actors.db";
  const std::string log = dir.Path() + "/run.log";
  Db(source).Exec(kCorpus[4].sql);
  const std::string summary = dir.Path() + "/summary.json";
  const ProcResult r = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "tables=actor",
                                     "logfile=" + log, "summary=" + summary, "quiet=1"},
                                    dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  // ... and in the summary, one entry each
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  ASSERT_EQ(json["schema_warnings"].items.size(), 3u) << ReadFileBytes(summary);
  EXPECT_EQ(json["schema_warnings"][0].Str().rfind(std::string(schema_msg::kSchemaWarningPrefix) + "actor_info: ", 0),
            0u)
      << ReadFileBytes(summary);
  EXPECT_EQ(Db(target).Rows("select type, name from sqlite_master where type in ('view', 'trigger') order by name"),
            (std::vector<std::string>{"trigger|actor_trigger_au"}));
  // In the log and on standard error, each with its source SQL.
  const std::string text = ReadFileBytes(log);
  for (const std::string& where : {text, r.err})
    for (const char* name : {"actor_info", "busy_actors", "busy_actors_insert"}) {
      const std::string line = schema_msg::kSchemaWarningPrefix + std::string(name) + ": the ";
      const size_t at = where.find(line);
      ASSERT_NE(at, std::string::npos) << name << "\n" << where;
      EXPECT_NE(where.find("| CREATE ", at), std::string::npos) << where;
    }
  // A plan says the same in its schema report.
  const ProcResult plan = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/p.db",
                                        "tables=actor", "plan=1"},
                                       dir.Path());
  EXPECT_EQ(plan.status, 0) << plan.err;
  const size_t heading = plan.out.find(copy_msg::kSchemaReport);
  ASSERT_NE(heading, std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find(std::string("    ") + schema_msg::kSchemaWarningPrefix + "actor_info: ", heading),
            std::string::npos)
      << plan.out;
  // Views and triggers over none of the copied tables are none of its
  // business: nothing is said of them.
  const ProcResult films = test::RunExe(
      {"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/films.db", "tables=film"}, dir.Path());
  ASSERT_EQ(films.status, 0) << films.err;
  EXPECT_EQ(films.err.find(schema_msg::kSchemaWarningPrefix), std::string::npos) << films.err;
}

// strict_schema=1 (copy, script) and StrictSchema=1 in a session's load
// options refuse a run whose targets would lose anything, before anything is
// written: no table, no new target file, no saved session, no script. A
// faithful run, and a session without the key, run as ever.
TEST_F(SchemaCopy, StrictSchemaRefusesALossyRunBeforeWriting) {
  const std::string source = dir.Path() + "/rental.db";
  Db(source).Exec(kCorpus[4].sql);
  const std::string plain = dir.Path() + "/plain.db";
  Db(plain).Exec("create table t (id integer primary key, name varchar(20) not null); insert into t values (1, 'a');");
  // A session that copies actor alone (its trigger stays behind), with and
  // without the key.
  const std::string lossy = dir.Path() + "/lossy.ula";
  ASSERT_EQ(test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/first.db",
                          "tables=actor", "save=" + lossy},
                         dir.Path())
                .status,
            0);
  std::string session = ReadFileBytes(lossy);
  ASSERT_EQ(session.find("StrictSchema"), std::string::npos) << session;
  const size_t load = session.find('\n', session.find("[Load]"));
  ASSERT_NE(load, std::string::npos) << session;
  const std::string strict = dir.Path() + "/strict.ula";
  test::WriteFileBytes(strict, session.substr(0, load + 1) + "StrictSchema=1\r\n" + session.substr(load + 1));

  struct Case {
    const char* what;
    std::vector<std::string> args;  // the target or script file is added
    bool script;
    int status;
    std::vector<std::string> tables;  // of the target, when one is written
    std::string err;                  // on standard error
  } cases[] = {
      {"copy, lossy", {"copy", "sqlite_database=" + source, "tables=actor", "strict_schema=1"}, false, 1, {},
       copy_msg::StrictSchemaRefused(3)},
      {"copy, lossy, save=", {"copy", "sqlite_database=" + source, "tables=actor", "strict_schema=1",
        "save=" + dir.Path() + "/never.ula"}, false, 1, {}, copy_msg::StrictSchemaRefused(3)},
      {"copy, faithful", {"copy", "sqlite_database=" + source, "strict_schema=1"}, false, 0,
       {"actor", "film", "film_actor", "sqlite_sequence"}, ""},
      {"session with the key", {"session=" + strict}, false, 1, {},
       cmdmsg::StrictSchemaRefused(strict, 3)},
      {"session without the key", {"session=" + lossy}, false, 0, {"actor", "sqlite_sequence"}, ""},
      {"script, lossy", {"script", "sqlite_database=" + source, "tables=actor", "strict_schema=1", "data=none"}, true, 1, {},
       "strict_schema=1: no script was written"},
      {"script, faithful", {"script", "sqlite_database=" + plain, "strict_schema=1"}, true, 0, {}, ""},
      {"script, lossy, not strict", {"script", "sqlite_database=" + source, "tables=actor", "strict_schema=0", "data=none"}, true,
       0, {}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.Path() + "/strict" + std::to_string(++n) + (c.script ? ".sql" : ".db");
    std::vector<std::string> args = c.args;
    args.push_back((c.script ? "script=" : "target_sqlite=") + out);
    const ProcResult r = test::RunExe(args, dir.Path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(std::filesystem::exists(out), c.status == 0) << r.err;
    if (!c.err.empty()) { EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err; }
    if (c.status == 1) { EXPECT_NE(r.err.find(schema_msg::kSchemaWarningPrefix), std::string::npos) << r.err; }
    if (c.status == 0 && !c.script) {
      EXPECT_EQ(Db(out).Rows("select name from sqlite_master where type = 'table' order by name"), c.tables);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/never.ula"));
}

// An Oracle script says in its header what its tables do not get, and on
// 12.2 names an AUTOINCREMENT key becomes an identity column going on after
// the source's last value.
TEST_F(SchemaCopy, AnOracleScriptNamesItsLossesInItsHeader) {
  const std::string source = dir.Path() + "/music.db";
  Db(source).Exec(kCorpus[3].sql);
  Db(source).Exec("create table notes (id integer primary key, body text check (length(body) < 100),"
                  " tag text check (tag like 'x%'), code text check (code glob 'x*'));");
  const std::string script = dir.Path() + "/music.sql";
  const ProcResult r = test::RunExe(
      {"script", "sqlite_database=" + source, "script=" + script, "data=none", "identifier_limit=128"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadFileBytes(script);
  const size_t header = text.find("-- schema report");
  const size_t firstStatement = text.find("create table");
  ASSERT_NE(header, std::string::npos) << text;
  EXPECT_LT(header, firstStatement) << text;
  EXPECT_NE(text.find("-- Schema: notes: a CHECK constraint, not carried: GLOB has no Oracle form of the same "
                      "meaning | check (code glob 'x*')"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CHECK (TRANSLATE(\"tag\", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') LIKE "
                      "'X%')"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CHECK (LENGTH(\"body\") < 100)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"TrackId\" number(19) GENERATED BY DEFAULT AS IDENTITY (START WITH 41) not null"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("on delete cascade"), std::string::npos) << text;
}

// plan tries what it shows on an empty SQLite database: a whole schema
// passes, a table the target cannot make (a collation only the source's
// program had) fails the plan with SQLite's reason and the statement.
TEST_F(SchemaCopy, PlanRunsItsStatementsOnAnEmptyDatabase) {
  const std::string shop = dir.Path() + "/shop.db";
  Db(shop).Exec(kCorpus[0].sql);
  const std::string odd = dir.Path() + "/odd.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(odd.c_str(), &db), SQLITE_OK);
    auto compare = [](void*, int n1, const void* a, int n2, const void* b) {
      return std::string(static_cast<const char*>(a), n1).compare(std::string(static_cast<const char*>(b), n2));
    };
    sqlite3_create_collation(db, "house", SQLITE_UTF8, nullptr, compare);
    ASSERT_EQ(sqlite3_exec(db, "create table t (a text collate house); insert into t values ('x');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  struct Case {
    std::string source;
    int status;
    const char* output;
  } cases[] = {
      {shop, 0, "CREATE VIEW \"Product Sales\""},
      {odd, 1, "statement refused by SQLite: no such collation sequence: house"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string target = dir.Path() + "/never.db";
    const ProcResult r = test::RunExe(
        {"copy", "sqlite_database=" + c.source, "target_sqlite=" + target, "plan=1"}, dir.Path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

// An existing target whose columns are generated (computed by the target)
// takes the rows into its other columns: a generated column mapped by name
// is left out of the field map, with a warning that names it.
TEST_F(SchemaCopy, GeneratedColumnsOfAnExistingTargetAreNotWritten) {
  const std::string source = dir.Path() + "/lines.db";
  Db(source).Exec("create table lines (id integer primary key, qty int, price real, total real);"
                  "insert into lines values (1, 2, 1.5, 99), (2, 3, 2.0, 99);");
  const std::string target = dir.Path() + "/target.db";
  Db(target).Exec("create table lines (id integer primary key, qty int, price real,"
                  " total real generated always as (qty * price) stored);");
  const std::string log = dir.Path() + "/run.log";
  const ProcResult r = test::RunExe(
      {"copy", "sqlite_database=" + source, "target_sqlite=" + target, "load=append", "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFileBytes(log).find("[warn]\t" + msg::GeneratedFieldLeftOut("lines", "total")), std::string::npos)
      << ReadFileBytes(log);
  EXPECT_EQ(Db(target).Rows("select id, qty, price, total from lines order by id"),
            (std::vector<std::string>{"1|2|1.5|3.0", "2|3|2.0|6.0"}));
}

#ifdef QM_FAKE_CLIENT
// plan with an Oracle target (the stand-in client) shows what the run would
// make and what it leaves out: a second index over a NOCASE column already
// indexed and an index over more bytes than an Oracle key holds are named in
// the schema report, and the statements it shows keep the server's rules.
TEST_F(SchemaCopy, OraclePlanKeepsTheServerRules) {
  const std::string appData = home.DataHome() + "/Quernmill";
  std::filesystem::create_directories(appData);
  test::WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
  test::ScopedEnv catalog("QM_FAKE_OCI_CATALOG", "1");  // the stand-in lists the tables it holds
  const std::string source = dir.Path() + "/people.db";
  Db(source).Exec(
      "create table people (id integer primary key, email text collate nocase unique, bio text, note text);"
      "create unique index people_email on people (email collate nocase);"
      "create index people_text on people (bio, note);"
      "insert into people values (1, 'a@x.org', substr(replace(hex(zeroblob(450)), '0', 'b'), 1, 900),"
      "  substr(replace(hex(zeroblob(450)), '0', 'n'), 1, 900));");
  const ProcResult r = test::RunExe({"copy", "sqlite_database=" + source, "oracle_username=scott",
                                     "oracle_password=tiger", "oracle_database=dbhost:1521:ORCL", "plan=1"},
                                    dir.Path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* part : {"(UPPER(\"email\"))", "unique index sqlite_autoindex_people_1 over the same columns as people_email",
                           "Schema: people: index people_text, not created: its columns may hold 8000 bytes"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  EXPECT_EQ(r.out.find("(\"bio\",\"note\")"), std::string::npos) << r.out;
  const size_t upper = r.out.find("(UPPER(\"email\"))");
  EXPECT_EQ(r.out.find("(UPPER(\"email\"))", upper + 1), std::string::npos) << "one index over the column\n" << r.out;
  EXPECT_EQ(r.out.find("refused by Oracle"), std::string::npos) << r.out;
}
#endif

}  // namespace
}  // namespace qm
