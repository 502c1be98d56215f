/*
 * Holds the program's usage texts as fixed strings: a three-line short usage, and the full help
 * that "--help" prints. Neither function takes input or reads any state, so every call returns the
 * same text. The window runs shown here print the short text to standard error after a "quernmill:
 * message" line and then return 2. The full text is built once and shared by reference, so every
 * caller reads the same object.
 */
#include "app/help/HelpText.h"

namespace qm {

// Returns a pointer to a string literal, which has static storage, so callers may keep it for the
// whole run and must not free it. Each of its lines ends in a newline, so a caller can print it
// right after its own line without adding one. RunWindow's "quernmill: %s\n%s" format relies on
// this.
const char* ShortUsageText() {
  // The compiler joins the adjacent literals into one string. "usage: " is seven characters, and
  // the second line starts with seven blanks, so both "quernmill" words line up. The last line
  // sends the reader to --help instead of repeating it. The subcommands named here (copy, plan,
  // check, verify, script) match the full text's synopses, so adding a subcommand means editing
  // both texts.
  return "usage: quernmill [--help] [--version] [name=value ...]\n"
         "       quernmill copy|plan|check|verify|script [name=value ...]\n"
         "Run \"quernmill --help\" for the subcommands, arguments and exit statuses.\n";
}

// Returns a reference to a function-local static that is constructed only on the first call. Since
// C++11 that first construction is thread-safe. Later calls return the same object, so the
// reference stays valid until the program exits, and being const it cannot be changed through it.
const std::string& HelpText() {
  // The raw literal keeps every character as typed. Quotes, the backslash that continues the
  // example's command line after "shop.db", and leading blanks all reach the output unchanged, so
  // nothing needs escaping. Because the delimiter is empty, the text must never contain a closing
  // parenthesis followed by a double quote, which would end it early. The text starts right after
  // the opening parenthesis, so it begins with "Usage:" and has no empty first line. In an entry
  // such as "  jobs=N", the meaning starts at column 25, and its continuation lines are indented
  // to that same column.
  static const std::string text = R"(Usage: quernmill (session=FILE | workspace=FILE | source_sql=FILE | dest_sql=FILE |
                 sql=FILE) [logon arguments] [logfile=FILE] [quiet=1] [summary=FILE.json]
                 [jobs=N]
       quernmill copy sqlite_database=FILE (target_sqlite=FILE | oracle_username=NAME
                 oracle_database=TEXT) [tables=NAME,...] [name=value ...]
       quernmill plan session=FILE
       quernmill check (logon arguments | session=FILE)
       quernmill verify session=FILE
       quernmill script sqlite_database=FILE script=OUT.sql [name=value ...]
       quernmill --help | -h | --version

Copies data from an SQLite database file into Oracle (or into another
SQLite file) without windows: runs a saved session, the sessions of a
workspace file or one SQL file, or a copy described by arguments alone.
Arguments are name=value; values holding blanks are quoted, as in
session="/home/me/my jobs/orders.uld". Session files are described in
docs/session-files.md, the command line in docs/command-line.md.

Run a saved session (no subcommand):
Only one of these runs: workspace, else session, else source_sql, else
dest_sql, else sql.
  session=FILE           session file to run (.uld, .ulq, .uls or .ula)
  workspace=FILE         text file listing session files, one per line, run in order
  source_sql=FILE        SQL file to run on the source database
  dest_sql=FILE          SQL file to run on the target database
  sql=FILE               SQL file to run on the source (or target, when there is no source)
  logfile=FILE           log file the run appends to (errors go to standard error without it)
  jobs=N                 tables of a session of many tables run N at once (1 to 64), each
                         on connections of its own; without it, the session's [Load]
                         Jobs, else 1 (one after another)
  strict=1               a key of the session file that nothing reads (a misspelt
                         LoadTpye=) refuses the session before anything runs;
                         without it each such key is a warning naming the nearest
                         known key ([Load] Strict=1 does the same for one file)
  triggers=hold|fire     the target tables' triggers are held during the load (an
                         SQLite trigger is dropped and made again afterwards, an
                         Oracle one disabled and enabled), or fire; without it,
                         as the session's HoldTriggers says (default: they fire)

Logons (session, workspace, SQL file, copy and check):
A side that none of these names logs on from the session file's "SourceDB"
or "TargetDB" section, as written by "Create Batch File"; sqlite_database
names the source, oracle_database and target_sqlite the target, database
both; in a workspace, a session with its own sections logs on with them.
  sqlite_database=FILE   source SQLite database file
  sqlite_password=TEXT   password of the SQLite database
  sqlite_unicode=BOOL    SQLite text as Unicode (True/False)
  oracle_username=NAME   target Oracle user
  oracle_password=TEXT   password of the Oracle user
  oracle_database=TEXT   Oracle server: host:port:sid, or a TNS alias
  oracle_mode=MODE       connect mode: normal, sysdba or sysoper
  oracle_unicode=BOOL    Oracle text as Unicode (True/False)
  target_sqlite=FILE     target SQLite database file instead of Oracle (created
                         when missing); also with session= and workspace=
  database=TEXT          fallback for sqlite_database and oracle_database
  password=TEXT          fallback for sqlite_password and oracle_password
  username=NAME          fallback for oracle_username
  mode=MODE              fallback for oracle_mode
  unicode=BOOL           fallback for oracle_unicode

The target is Oracle. A "TargetDB" section whose "DBType" key names
another database kind (DBType=Sqlite) makes that the run's target kind.

Passwords and environment:
Other users can read a program's arguments in the process list, so a
password argument draws a warning. Put the passwords into the environment
instead; each is used for its side when no password argument names it
(and, for a logon from a session section, when the section holds none):
  QUERNMILL_SOURCE_PASSWORD  password of the source logon
  QUERNMILL_TARGET_PASSWORD  password of the target logon
Passwords never appear in the log, on standard error or in a summary.
Session files holding a password are written readable by their owner only.

Reports (session, workspace and copy runs):
  quiet=1                standard error gets only the errors, not one line per item
  summary=FILE.json      writes each item's result (table, rows read, written and
                         rejected, bad-records file, first error) and the totals
                         as JSON (docs/summary-json.md)

Copy tables from arguments alone (many tables into as many tables):
  quernmill copy sqlite_database=FILE (target_sqlite=FILE | oracle_username=NAME
                 oracle_database=TEXT) [tables=NAME,...] [exclude=PATTERN,...]
                 [load=create|append|replace|update|upsert] [schema=NAME]
                 [save=FILE.ula] [logfile=FILE] [plan=1] [verify=1]
                 [strict_schema=1] [drop_columns=COLUMN,...]
                 [triggers=carried|hold|fire] [jobs=N]
  tables=NAME,...        tables to copy, names or "*" and "?" patterns; every table
                         when absent (never SQLite's own sqlite_* tables)
  exclude=PATTERN,...    tables left out
  load=TYPE              create (default: only missing tables are created), append,
                         replace, update or upsert (by the primary key)
  schema=NAME            target schema (owner) of the tables
  save=FILE.ula          also writes the session that ran, for the desktop and for
                         session= (it reproduces the same run)
  plan=1                 shows the plan (see plan) and writes nothing
  verify=1               compares source and target after the load (see verify)
  strict_schema=1        refuses the run before anything is written when the
                         target's schema would lose a feature of the source
                         (the schema report's lines say which)
  drop_columns=NAME,...  source columns ("column" or "table.column") that an
                         existing target may lack: left out on purpose and
                         named by the plan and the reports; any other column
                         an existing target lacks refuses its table
  triggers=carried       (default) the target's triggers that the source has too
                         (those a copy made) are held during the load; hold holds
                         every trigger, fire lets them all fire
Missing target tables are created. The logons, logfile=, quiet=,
summary= and jobs= are as above.

Preview a run:
  quernmill plan session=FILE
  For each item: source and target, whether the target table is created
  (with its DDL), the column mapping with types and date and number formats,
  the load type and update key, and the source row count. Nothing is written
  anywhere. Exit status 0, or 1 when the session cannot be read or a logon
  fails.

Check the logons:
  quernmill check (logon arguments | session=FILE)
  Logs on to each side and reports its kind, database, server and client
  versions (Oracle: character sets and identifier limit). Exit status 0 when
  every logon succeeded, 1 otherwise. deep=1 also writes awkward values into
  a scratch table QM_CHECK_... of an Oracle side, reads them back, compares
  them and drops the table (a failed step: exit status 1).

Verify a load:
  quernmill verify session=FILE
  Compares each item's source and target without the run's conversions:
  SQLite row by row and exactly (storage class and value), Oracle per
  column by an order-independent checksum of every value in the form of
  the column's type (numbers after its scale, dates as ISO texts, texts
  and LOBs by their bytes). Names each table and column that differs.
  Exit status 0 when all match, 1 otherwise.

Migration script without a target connection:
  quernmill script sqlite_database=FILE script=OUT.sql [tables=NAME,...] [exclude=PATTERN,...]
                   [schema=NAME] [data=inserts|sqlldr|none] [identifier_limit=30|128] [replace=0|1]
                   [strict_schema=1]
  Writes an Oracle script (UTF-8, for SQL*Plus and SQLcl) that creates the
  tables of FILE (every table when tables is absent; "*" and "?" patterns),
  fills them (data=inserts, the default), then adds indexes and foreign keys
  and checks each table's row count. data=sqlldr writes, next to OUT.sql, a
  control and a data file per table, load.sh, which runs sqlldr for each
  table and stops at the first failure, and check_rows.sql, the row-count
  check to run after loading; OUT.sql then holds no rows.
  data=none writes the DDL only. identifier_limit is 30 (default) or 128
  bytes. replace=1: the script drops its own tables first. strict_schema=1
  writes nothing (exit 1) when the target's tables would lose a feature of
  the source (the schema report's lines, which the script's header lists
  otherwise). Run the script with NLS_LANG=AMERICAN_AMERICA.AL32UTF8.
  Exit status: 0 written, 1 bad arguments or failed (nothing is left
  half-written), 3 written with rows kept out (TABLE_bad.csv beside the
  script, and its reasons file).

Files a run writes:
  logfile=FILE           the run log, appended to
  TABLE_bad.csv          the rows the target rejected, in the Quernmill folder of
                         the documents folder (a query's is named after its session)
  TABLE_bad.reasons.txt  beside each bad-records file: one line per rejected row,
                         its source row number and the reason
  summary=FILE.json      the per-item results for machines

Other:
  --help                 print this text
  -h                     the same as --help
  --version              print the version

Exit status:
  0  everything ran and every item succeeded
  1  something failed: bad arguments, a logon, a missing or invalid
     session file, a session or item, an item stopped by its error limit
     (rows left untried), an SQL file, a write to the log file; for check
     and verify, a failed logon or a difference
  2  started without arguments (this build has no desktop)
  3  everything ran, but some rows were rejected (an item ended "Partly");
     they are in the bad-records file
  128+N  stopped by signal N (130 for Ctrl+C)

Example:
  quernmill session="/home/me/jobs/orders.uld" logfile="/home/me/jobs/orders.log"
  QUERNMILL_TARGET_PASSWORD=tiger quernmill copy sqlite_database=shop.db \
      oracle_username=scott oracle_database=dbhost:1521:ORCL save=shop.ula
  quernmill copy sqlite_database=shop.db target_sqlite=copy.db verify=1
)";
  // The closing delimiter sits at the start of its own line, so the text ends with the newline
  // after the last example and can be printed as it is. Its "Exit status" section lists 0, 1, 2, 3
  // and 128+N. Status 2, for a start without arguments, is the value both window runs return when
  // no window can open.
  return text;
}

}  // namespace qm
