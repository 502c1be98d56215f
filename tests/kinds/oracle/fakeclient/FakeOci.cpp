// A fake Oracle client library for the tests: a shared object exporting the
// OCI functions the program calls, under their C names, so that the real
// loader opens it by path and the real driver code runs against it.
//
// IMPORTANT: this file encodes OUR READING of Oracle's public OCI
// documentation (handle types, attribute ids, modes, batch errors, the
// length-prefixed LONG VARCHAR form, ...). It proves the driver does what we
// believe the documentation asks; it cannot prove the belief. The live tests
// (QUERNMILL_TEST_ORACLE) run the same scenarios against a real server.
//
// Behaviour is scripted through the FakeOci_* functions (the tests reach them through ../FakeClient.h):
// errors per statement text, batch row errors, query results, the client
// version; every call is written to a call log the tests read.
//
// A whole program can run against the fake too (config.ini [Oracle]
// ClientLibrary names it), scripted through the environment:
//   QM_FAKE_OCI_SCRIPT  a file of query answers: blocks separated by a line
//                       "----", each a match line and then the table text
//                       of FakeOci_AddQuery; a match line "!error MATCH"
//                       followed by a line "CODE|MESSAGE" is an error rule
//                       of FakeOci_AddError instead ("!error @logon"
//                       refuses every logon); a match line "!ddl" followed
//                       by a CREATE TABLE statement puts that table in the
//                       catalog below (and turns the catalog on); a match
//                       line "!block" followed by a FakeOci_BlockNext match
//                       makes that call hang until a break;
//   QM_FAKE_OCI_BLOCKED a file made when a call starts to hang;
//   QM_FAKE_OCI_ROWS    a file that receives, when the library unloads, the
//                       number of committed rows the tables hold;
//   QM_FAKE_OCI_CATALOG set: tables made by "create table" (and removed by
//                       "drop table") are listed by the dictionary views
//                       (ALL_TABLES, ALL_TAB_COLUMNS; no indexes, no virtual
//                       columns in ALL_TAB_COLS), with the
//                       TABLE_NAME bind honoured, for owner SCOTT;
//   QM_FAKE_OCI_TRIPS   a file that receives, when the library unloads, the
//                       calls that would reach a server ("execute N",
//                       "commit N", "rollback N", "ping N"; "fetch N" apart,
//                       as a prefetch makes most of them local) and every
//                       executed statement text with its count. Per-row
//                       lines are then left out of the call log;
//   QM_FAKE_OCI_DELAY_MS milliseconds every call that would reach a server
//                       waits first, as over a slow network (attach and
//                       detach, version, session begin and end, execute,
//                       a fetch past the prefetched rows, commit, rollback,
//                       ping, LOB reads, writes, lengths and temporaries;
//                       not a break, which cuts a wait short). Read at each
//                       call; FakeOci_Count("delayed calls") and ("delayed
//                       ms") tell how often and how long it waited.
//
// Bind and execute rules of a real server that change what the driver does
// (FakeOci_SetNationalBind, FakeOci_SetColumnBytes, and always on): a
// character bind over 4,000 bytes is a LONG bind (ORA-01461 for the whole
// execution); a value longer than its column in bytes fails its own row
// (ORA-12899); text bound to a national column in the implicit form passes
// through the database character set (US7ASCII: other characters become
// '?'); a LOB read or write in the wrong form fails (ORA-24806); the
// dead-session errors end the session; reading a batch error's row offset
// through the error handle that holds the batch errors resets that handle.
//
// A call can be made to hang as a long statement or an unreachable server
// does (FakeOci_BlockNext): it waits until OCIBreak is called from another
// thread and then fails with ORA-01013, as a real server answers a break.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "kinds/oracle/OciApi.h"

using namespace qm::oci;

namespace {

struct FHandle {
  explicit FHandle(ub4 t) : type(t) {}
  virtual ~FHandle() = default;
  ub4 type;
};

struct FError : FHandle {
  FError() : FHandle(OCI_HTYPE_ERROR) {}
  int code = 0;
  std::string message;
  ub4 rowOffset = 0;
  std::vector<std::unique_ptr<FError>> rows;  // batch errors, owned here
  bool rowsLost = false;  // reset by a call that reported into this handle
};

struct FEnv : FHandle {
  FEnv() : FHandle(OCI_HTYPE_ENV) {}
};

struct FServer : FHandle {
  FServer() : FHandle(OCI_HTYPE_SERVER) {}
  bool attached = false;
  bool dead = false;
};

struct FSession : FHandle {
  FSession() : FHandle(OCI_HTYPE_SESSION) {}
  std::string user, password;
  bool begun = false;
};

struct FSvc : FHandle {
  FSvc() : FHandle(OCI_HTYPE_SVCCTX) {}
  FServer* server = nullptr;
  FSession* session = nullptr;
  ub4 cacheSize = 0;
};

struct FLob : FHandle {
  FLob() : FHandle(OCI_DTYPE_LOB) {}
  std::string data;
  bool blob = false;
  bool temporary = false;
  ub1 form = SQLCS_IMPLICIT;
};

struct FParam : FHandle {
  FParam() : FHandle(OCI_DTYPE_PARAM) {}
  std::string name;
  ub2 type = 1;
  ub2 size = 0;
  ub1 form = SQLCS_IMPLICIT;
};

struct FBind : FHandle {
  FBind() : FHandle(OCI_HTYPE_BIND) {}
  std::string name;
  void* valuep = nullptr;
  sb4 valueSize = 0;
  ub2 dty = 0;
  sb2* ind = nullptr;
  ub2* alen = nullptr;
  ub1 form = SQLCS_IMPLICIT;
};

struct FDefine {
  void* valuep = nullptr;
  sb4 size = 0;
  ub2 dty = 0;
  sb2* ind = nullptr;
  ub2* rlen = nullptr;
  ub2* rcode = nullptr;
};

struct FQuery {
  std::string match;
  std::vector<std::pair<std::string, std::string>> columns;  // name, type
  std::vector<std::vector<std::string>> rows;                // "\\N" is NULL
};

struct FStmt : FHandle {
  FStmt() : FHandle(OCI_HTYPE_STMT) {}
  std::string sql;
  ub2 stmtType = 0;
  std::vector<std::unique_ptr<FBind>> binds;
  std::map<ub4, FDefine> defines;
  const FQuery* query = nullptr;
  std::unique_ptr<FQuery> ownQuery;  // a dictionary answer of the catalog
  size_t cursor = 0;
  ub4 rowCount = 0;
  ub4 numDmlErrors = 0;
  ub4 prefetch = 0;
};

struct FRule {
  std::string match;  // substring of the statement text, or "@attach", "@logon", "@ping", "@commit"
  int code;
  std::string message;
  int row;  // -1: the statement fails; else the row of an array that fails
};

struct FState {
  std::string log;
  std::set<FHandle*> live;  // handles and descriptors the program owns
  std::set<FStmt*> prepared;
  std::vector<FRule> rules;
  std::vector<FQuery> queries;
  int major = 19, minor = 3;
  std::string serverVersion = "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production";
  std::string lastPassword;
  // How an array execution with failed rows returns: OCI_ERROR with
  // ORA-24381, or OCI_SUCCESS_WITH_INFO (both readings are handled).
  bool batchWithInfo = false;
  // A tiny server: rows of successful INSERT executions (bound values
  // joined by '|'), with transactions and savepoints.
  bool quiet = false;  // no per-row lines in the call log
  std::vector<std::pair<std::string, FRule>> valueRules;  // bound value -> error
  std::string uniqueBind;                                 // upper-cased bind name
  std::vector<std::string> committed, pending;
  std::map<std::string, size_t> savepoints;
  std::string commitLog;  // rows per commit: "1000|1000|3|"
  int refuseCode = 0;     // multi-row executions fail as a whole with this
  std::string refuseMessage;
  long executes = 0, commits = 0, rollbacks = 0, rollbacksTo = 0;
  std::atomic<long> delayedCalls{0}, delayedMs{0};  // QM_FAKE_OCI_DELAY_MS
  long fetches = 0, pings = 0;
  std::map<std::string, long> executedTexts;  // only with QM_FAKE_OCI_TRIPS
  bool countTexts = false;
  // QM_FAKE_OCI_CATALOG: table name -> columns (name, declared type)
  bool catalogOn = false;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> catalog;
  std::string tableText;
  // ---- bind and execute rules of a real server (the OCI points of the
  // driver): national columns, column byte limits, temporary LOBs.
  std::set<std::string> nationalBinds;       // upper-cased bind names
  std::map<std::string, size_t> columnBytes;  // upper-cased bind name -> limit
  long temporaries = 0, temporariesCreated = 0;
  size_t largestBindBuffer = 0;  // value_sz * iters of the largest execution
};

FState& S() {
  static FState* s = new FState();  // never destroyed: the library may outlive static destruction order
  return *s;
}

// Connections used from several threads at once (a program that loads
// several tables at the same time): every OCI call holds the server, one
// at a time, except while it waits as a network trip or a hanging call
// does (other connections' calls go on meanwhile). OCIBreak never waits
// for it: it comes from another thread to end such a wait.
std::recursive_mutex& ServerLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
thread_local int t_serverDepth = 0;
struct FServerHeld {
  FServerHeld() {
    ServerLock().lock();
    ++t_serverDepth;
  }
  ~FServerHeld() {
    --t_serverDepth;
    ServerLock().unlock();
  }
  FServerHeld(const FServerHeld&) = delete;
  FServerHeld& operator=(const FServerHeld&) = delete;
};
// The server is let go while the calling thread waits.
struct FServerAside {
  int depth = t_serverDepth;
  FServerAside() {
    for (int i = 0; i < depth; ++i) ServerLock().unlock();
  }
  ~FServerAside() {
    for (int i = 0; i < depth; ++i) ServerLock().lock();
  }
  FServerAside(const FServerAside&) = delete;
  FServerAside& operator=(const FServerAside&) = delete;
};

// OCIBreak comes from another thread than the call it stops: the call log
// takes one writer at a time.
// A call that would reach a server: it waits QM_FAKE_OCI_DELAY_MS first.
void ServerTrip() {
  const char* v = std::getenv("QM_FAKE_OCI_DELAY_MS");
  const long ms = v ? std::strtol(v, nullptr, 10) : 0;
  if (ms <= 0) return;
  ++S().delayedCalls;
  S().delayedMs += ms;
  FServerAside aside;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::mutex& LogMutex() {
  static auto* m = new std::mutex();
  return *m;
}

void Log(const char* fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(LogMutex());
  S().log += buf;
  S().log += '\n';
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

ub2 TypeOf(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string w;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) w += sql[i++];
  w = Upper(w);
  if (w == "SELECT" || w == "WITH") return OCI_STMT_SELECT;
  if (w == "UPDATE") return OCI_STMT_UPDATE;
  if (w == "DELETE") return OCI_STMT_DELETE;
  if (w == "INSERT") return OCI_STMT_INSERT;
  if (w == "CREATE") return OCI_STMT_CREATE;
  if (w == "DROP") return OCI_STMT_DROP;
  if (w == "ALTER") return OCI_STMT_ALTER;
  if (w == "BEGIN") return OCI_STMT_BEGIN;
  if (w == "DECLARE") return OCI_STMT_DECLARE;
  if (w == "MERGE") return OCI_STMT_MERGE;
  return 0;
}

// Placeholder names (":NAME", upper-cased) outside quotes.
std::set<std::string> Placeholders(const std::string& sql) {
  std::set<std::string> out;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c == ':' && i + 1 < sql.size() &&
        (std::isalnum(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                sql[j] == '$' || sql[j] == '#'))
        ++j;
      out.insert(Upper(sql.substr(i, j - i)));
      i = j - 1;
    }
  }
  return out;
}

void SetError(FError* e, int code, const std::string& message) {
  if (!e) return;
  e->code = code;
  e->message = message;
}

const FRule* FindRule(const std::string& text, int row) {
  for (const auto& r : S().rules)
    if (r.row == row && Contains(text, r.match)) return &r;
  return nullptr;
}

std::string BindValueText(const FBind& b, ub4 row) {
  const char* base = static_cast<const char*>(b.valuep) + size_t(row) * size_t(b.valueSize);
  switch (b.dty) {
    case SQLT_INT: {
      if (b.valueSize != 8) return "<int of size " + std::to_string(b.valueSize) + ">";
      int64_t v;
      std::memcpy(&v, base, 8);
      return std::to_string(v);
    }
    case SQLT_BDOUBLE: {
      double v;
      std::memcpy(&v, base, 8);
      char buf[64];
      snprintf(buf, sizeof buf, "%.17g", v);
      return buf;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
      FLob* lob = nullptr;
      std::memcpy(&lob, base, sizeof(lob));
      if (!lob || !S().live.count(lob)) return "<bad locator>";
      return lob->data;
    }
    case SQLT_LVC:
    case SQLT_LVB: {
      sb4 len;
      std::memcpy(&len, base, 4);
      if (len < 0 || len > b.valueSize - 4) return "<bad length " + std::to_string(len) + ">";
      return std::string(base + 4, size_t(len));
    }
    default: {
      size_t len = b.alen ? b.alen[row] : size_t(b.valueSize);
      if (len > size_t(b.valueSize))
        return "<length " + std::to_string(len) + " over " + std::to_string(b.valueSize) + ">";
      return std::string(base, len);
    }
  }
}

size_t Utf8Chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

FQuery ParseQuery(const char* match, const char* table) {
  FQuery q;
  q.match = match;
  std::vector<std::string> lines;
  std::string cur;
  for (const char* p = table; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  auto split = [](const std::string& line) {
    std::vector<std::string> f;
    std::string c;
    for (char ch : line) {
      if (ch == '|') {
        f.push_back(c);
        c.clear();
      } else {
        c += ch;
      }
    }
    f.push_back(c);
    return f;
  };
  if (lines.empty()) return q;
  for (const auto& col : split(lines[0])) {
    auto colon = col.find(':');
    q.columns.emplace_back(col.substr(0, colon),
                           colon == std::string::npos ? "VARCHAR2" : col.substr(colon + 1));
  }
  for (size_t i = 1; i < lines.size(); ++i) q.rows.push_back(split(lines[i]));
  return q;
}

ub2 InternalType(const std::string& t) {
  if (t == "NUMBER") return 2;
  if (t == "NCLOB") return 112;
  if (t == "NVARCHAR2") return 1;
  if (t == "NCHAR") return 96;
  if (t == "DATE") return 12;
  if (t == "CLOB") return 112;
  if (t == "BLOB") return 113;
  if (t == "RAW") return 23;
  if (t == "LONG") return 8;
  return 1;
}

// The server side of a dead session: after these errors the session is gone
// (killed, idle timeout, network or instance down) and every later call on
// it fails with ORA-03114.
bool EndsSession(int code) {
  static const int kDead[] = {22,   28,   31,   45,    378,   602,   603,   609,   1012,  1041,  1043,  1089,  1092,
                              2396, 3113, 3114, 3122,  3135,  12153, 12537, 12547, 12570, 12583, 27146, 28511, 56600};
  for (int d : kDead)
    if (d == code) return true;
  return false;
}

// Text bound in the implicit form into a national column passes through the
// database character set (US7ASCII here): other characters become '?'.
std::string ThroughDatabaseCharset(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(v[i]);
    if (c < 0x80) {
      out += v[i];
    } else if ((c & 0xC0) != 0x80) {
      out += '?';
    }
  }
  return out;
}

bool SessionAlive(FSvc* svc) {
  return svc && svc->session && svc->session->begun && svc->server && !svc->server->dead;
}

// ---- a call that hangs until OCIBreak (FakeOci_BlockNext)

struct FBlock {
  std::mutex m;
  std::condition_variable cv;
  std::string match;  // "@attach", "@logon", "@fetch" or part of a statement text
  bool deaf = false;  // the break does not reach the call (only a release)
  bool waiting = false;
  bool broken = false;
  bool released = false;
};

FBlock& Blocker() {
  static auto* b = new FBlock();
  return *b;
}

// The call what (a statement text, or "@attach" / "@logon" / "@fetch")
// waits when the pending block matches it (once). True when OCIBreak ended
// the wait: the call then fails with ORA-01013.
bool WaitIfBlocked(const std::string& what) {
  FBlock& b = Blocker();
  FServerAside aside;
  std::unique_lock<std::mutex> lock(b.m);
  if (b.match.empty()) return false;
  if (b.match[0] == '@' ? what != b.match : !Contains(what, b.match)) return false;
  b.match.clear();
  b.waiting = true;
  if (const char* marker = std::getenv("QM_FAKE_OCI_BLOCKED"))
    if (FILE* f = std::fopen(marker, "wb")) std::fclose(f);
  b.broken = b.released = false;
  b.cv.notify_all();
  b.cv.wait(lock, [&] { return b.broken || b.released; });
  b.waiting = false;
  b.cv.notify_all();
  return b.broken;
}

constexpr const char* kCancelled = "ORA-01013: user requested cancel of current operation";

// ---- the catalog of QM_FAKE_OCI_CATALOG

// Splits text at commas outside parentheses and quotes.
std::vector<std::string> SplitTopLevel(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  return out;
}

std::string TrimBlank(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A name at the start of text ("quoted" as is, else upper-cased); rest gets what follows.
std::string LeadingName(const std::string& text, std::string* rest) {
  const std::string t = TrimBlank(text);
  size_t end;
  std::string name;
  if (!t.empty() && t[0] == '"') {
    end = t.find('"', 1);
    if (end == std::string::npos) end = t.size();
    name = t.substr(1, end - 1);
    ++end;
  } else {
    end = t.find_first_of(" \t\r\n(");
    if (end == std::string::npos) end = t.size();
    name = Upper(t.substr(0, end));
  }
  if (rest) *rest = end < t.size() ? t.substr(end) : std::string();
  return name;
}

bool StartsWithWords(const std::string& sql, const char* words) {
  std::string u = Upper(TrimBlank(sql));
  for (char& c : u)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return u.rfind(words, 0) == 0;
}

void CatalogDdl(const std::string& sql) {
  if (StartsWithWords(sql, "CREATE TABLE ")) {
    std::string rest;
    const std::string name = LeadingName(TrimBlank(sql).substr(13), &rest);
    const size_t open = rest.find('('), close = rest.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    auto& cols = S().catalog[name];
    cols.clear();
    for (const std::string& item : SplitTopLevel(rest.substr(open + 1, close - open - 1))) {
      std::string type;
      const std::string col = LeadingName(item, &type);
      const std::string u = Upper(col);
      if (u == "CONSTRAINT" || u == "PRIMARY" || u == "UNIQUE" || u == "CHECK" || u == "FOREIGN") continue;
      cols.emplace_back(col, Upper(TrimBlank(type)));
    }
  } else if (StartsWithWords(sql, "DROP TABLE ")) {
    S().catalog.erase(LeadingName(TrimBlank(sql).substr(11), nullptr));
  }
}

// The text of a bind by name (without ':'), nullopt-like "\N" when null or absent.
std::string BindNamed(const FStmt& st, const char* name) {
  for (const auto& b : st.binds) {
    std::string n = Upper(b->name);
    if (!n.empty() && n[0] == ':') n.erase(0, 1);
    if (n != name) continue;
    if (b->ind && b->ind[0] == OCI_IND_NULL) return "\\N";
    const std::string v = BindValueText(*b, 0);
    return v.empty() ? "\\N" : v;
  }
  return "\\N";
}

// DATA_PRECISION or DATA_SCALE of a NUMBER(p[,s]) column as the server
// lists it: NUMBER(10) has scale 0; a plain NUMBER has neither (NULL).
std::string NumberArgument(const std::string& type, bool scale) {
  const size_t paren = type.find('(');
  if (Upper(TrimBlank(type.substr(0, paren))) != "NUMBER" || paren == std::string::npos) return "\\N";
  const size_t comma = type.find(',', paren);
  const size_t close = type.find(')', paren);
  if (!scale) return TrimBlank(type.substr(paren + 1, std::min(comma, close) - paren - 1));
  if (comma == std::string::npos || comma > close) return "0";
  return TrimBlank(type.substr(comma + 1, close - comma - 1));
}

// The answer to a dictionary query, or null for other queries.
std::unique_ptr<FQuery> CatalogAnswer(const FStmt& st) {
  const std::string u = Upper(st.sql);
  if (StartsWithWords(st.sql, "SELECT * FROM ")) {  // a table's shape, as "where 1=0" asks
    const auto t = S().catalog.find(LeadingName(TrimBlank(st.sql).substr(14), nullptr));
    if (t == S().catalog.end()) return nullptr;
    auto q = std::make_unique<FQuery>();
    for (const auto& [name, type] : t->second) q->columns.emplace_back(name, TrimBlank(type.substr(0, type.find('('))));
    return q;
  }
  if (Contains(u, "VIRTUAL_COLUMN='YES'")) {  // the catalog's tables have no virtual columns
    auto q = std::make_unique<FQuery>();
    q->columns.emplace_back("COLUMN_NAME", "VARCHAR2");
    return q;
  }
  const bool tables = Contains(u, "FROM ALL_TABLES");
  const bool columns = Contains(u, "FROM ALL_TAB_COLUMNS") || Contains(u, "FROM\nALL_TAB_COLUMNS") ||
                       Contains(u, "ALL_TAB_COLUMNS WHERE");
  const bool indexes = Contains(u, "ALL_INDEXES") || Contains(u, "ALL_IND_COLUMNS") || Contains(u, "USER_IND_COLUMNS") ||
                       Contains(u, "ALL_CONSTRAINTS") || Contains(u, "ALL_CONS_COLUMNS");
  if (!tables && !columns && !indexes) return nullptr;
  // The select list of the outer query: its aliases name the answer's columns.
  const size_t sel = u.find("SELECT");
  size_t from = std::string::npos;
  {
    int depth = 0;
    for (size_t i = sel + 6; i + 6 <= u.size(); ++i) {
      if (u[i] == '(') ++depth;
      if (u[i] == ')') --depth;
      if (depth == 0 && (u[i] == ' ' || u[i] == '\n') && u.compare(i + 1, 4, "FROM") == 0) {
        from = i;
        break;
      }
    }
  }
  if (sel == std::string::npos || from == std::string::npos) return nullptr;
  auto q = std::make_unique<FQuery>();
  std::vector<std::string> items = SplitTopLevel(st.sql.substr(sel + 6, from - sel - 6));
  std::vector<std::string> aliases;
  for (const std::string& item : items) {
    std::string t = TrimBlank(item);
    const size_t sp = t.find_last_of(" .\n");
    std::string alias = Upper(sp == std::string::npos ? t : t.substr(sp + 1));
    if (!alias.empty() && alias.front() == '"') alias = alias.substr(1, alias.size() - 2);
    aliases.push_back(alias);
    static const std::set<std::string> kNumbers = {"POSITION", "COLUMN_ID", "DATA_LENGTH", "CHAR_LENGTH",
                                                   "DATA_PRECISION", "DATA_SCALE", "UNIQUE", "COLUMN_POSITION"};
    const bool number = kNumbers.count(alias) || (alias == "NULLABLE" && Contains(Upper(t), "DECODE"));
    q->columns.emplace_back(alias, number ? "NUMBER" : "VARCHAR2");
  }
  if (indexes) return q;
  const std::string wanted = BindNamed(st, "TABLE_NAME");
  for (const auto& [table, cols] : S().catalog) {
    if (wanted != "\\N" && wanted != table) continue;
    if (tables) {
      std::vector<std::string> row;
      for (const auto& a : aliases)
        row.push_back(a == "TABLE_NAME" ? table : a == "TABLE_TYPE" ? "TABLE" : a == "TABLE_SCHEMA" || a == "OWNER" ? "SCOTT" : "\\N");
      q->rows.push_back(row);
      continue;
    }
    for (size_t c = 0; c < cols.size(); ++c) {
      const std::string& type = cols[c].second;
      const size_t paren = type.find('(');
      const std::string base = TrimBlank(type.substr(0, paren));
      std::string len = "\\N";
      if (paren != std::string::npos) len = TrimBlank(type.substr(paren + 1, type.find_first_of(",)", paren) - paren - 1));
      std::vector<std::string> row;
      for (size_t i = 0; i < aliases.size(); ++i) {
        const std::string& a = aliases[i];
        if (a == "TABLE_NAME") row.push_back(table);
        else if (a == "TABLE_SCHEMA" || a == "OWNER") row.push_back("SCOTT");
        else if (a == "COLUMN_NAME") row.push_back(cols[c].first);
        else if (a == "POSITION" || a == "COLUMN_ID") row.push_back(std::to_string(c + 1));
        else if (a == "DATA_TYPE") row.push_back(base);
        else if (a == "DATA_LENGTH" || a == "CHAR_LENGTH") row.push_back(len);
        else if (a == "DATA_PRECISION" || a == "DATA_SCALE") row.push_back(NumberArgument(type, a == "DATA_SCALE"));
        else if (a == "NULLABLE") row.push_back(q->columns[i].second == "NUMBER" ? "1" : "Y");
        else row.push_back("\\N");
      }
      q->rows.push_back(row);
    }
  }
  return q;
}

}  // namespace

// ------------------------------------------------------------ DDL rules
// The server rules of table creation that change what the program does:
// an identifier over the limit (ORA-00972), a table, index or constraint
// name already used in the schema (ORA-00955 / ORA-02264), a key or an index
// over a LOB column (ORA-02329 / ORA-02327), a key or an index whose
// columns may hold more than 6,398 bytes (ORA-01450, 8K blocks; a
// VARCHAR2(n CHAR) counts 4 bytes a character in AL32UTF8). The tiny server
// remembers the tables it created, with their column types, widths and NOT
// NULL, and every index and constraint name; rows inserted with NULL (or
// '') into a NOT NULL column, a text longer than its VARCHAR2, CHAR,
// NVARCHAR2 or NCHAR column (ORA-12899, in bytes or in characters as the
// column was declared) and a number beyond its NUMBER(p,s) column once
// rounded to s places (ORA-01438) fail one by one; so do the values of an UPDATE SET or a
// MERGE (its SET and its INSERT), RAW values over their width (ORA-12899, in
// bytes) and NULL set into a NOT NULL column by an UPDATE (ORA-01407; an UPDATE
// is taken to find its row, a MERGE is not judged for NULL: it keeps no rows
// to know which branch runs). A MERGE
// without an update list (ORA-00927) or updating a column of its ON clause
// (ORA-38104) is refused whole.

namespace {

struct FColumnRule {
  size_t bytes = 0;
  bool notNull = false;
  // The declared width of a text column (0: none) and whether it counts
  // characters; the precision and scale of a NUMBER(p,s) (precision 0: none).
  size_t width = 0;
  bool widthInChars = false;
  bool raw = false;  // a RAW column: its width counts bytes of binary data
  int precision = 0;
  int scale = 0;
};

struct FDdl {
  int identifierLimit = 30;
  long blockSize = 8192;
  std::map<std::string, std::map<std::string, FColumnRule>> rules;  // table -> column -> width, NOT NULL
  std::set<std::string> tables;                                     // normalised names
  std::set<std::string> objects;                                    // index and constraint names
  std::map<std::string, std::map<std::string, std::string>> types;  // table -> column -> base type
};

FDdl& Ddl() {
  static FDdl* d = new FDdl();
  return *d;
}

struct FToken {
  std::string text;  // identifiers normalised: unquoted upper-cased, quoted as written
  bool quoted = false;
  bool word = false;
};

std::vector<FToken> DdlTokens(const std::string& sql) {
  std::vector<FToken> out;
  for (size_t i = 0; i < sql.size();) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '"') {
      size_t j = sql.find('"', i + 1);
      if (j == std::string::npos) j = sql.size();
      out.push_back({sql.substr(i + 1, j - i - 1), true, true});
      i = j + 1;
    } else if (c == '\'') {
      size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\''))) j += sql[j] == '\'' ? 2 : 1;
      out.push_back({sql.substr(i, j + 1 - i), false, false});
      i = j + 1;
    } else if (std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80) {
      size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '$' ||
                                sql[j] == '#' || static_cast<unsigned char>(sql[j]) >= 0x80))
        ++j;
      out.push_back({Upper(sql.substr(i, j - i)), false, true});
      i = j;
    } else {
      out.push_back({std::string(1, static_cast<char>(c)), false, false});
      ++i;
    }
  }
  return out;
}

// Column names of the bracketed list starting at tokens[i] ("("); i ends
// after its ")".
std::vector<std::string> DdlColumnList(const std::vector<FToken>& t, size_t& i) {
  std::vector<std::string> cols;
  if (i >= t.size() || t[i].text != "(") return cols;
  for (++i; i < t.size() && t[i].text != ")"; ++i)
    if (t[i].word) cols.push_back(t[i].text);
  ++i;
  return cols;
}

bool DdlIsLob(const std::string& type) {
  return type == "CLOB" || type == "NCLOB" || type == "BLOB" || type == "LONG";
}

// The most bytes a column of a definition's tokens (name first) holds in
// an index, and whether it is NOT NULL.
FColumnRule DdlColumnRule(const std::vector<FToken>& item) {
  FColumnRule r;
  const std::string type = item.size() > 1 ? Upper(item[1].text) : std::string();
  size_t n = 0;
  bool chars = false;
  if (item.size() > 3 && item[2].text == "(") {
    n = std::strtoul(item[3].text.c_str(), nullptr, 10);
    chars = item.size() > 4 && item[4].text == "CHAR";
  }
  if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR") r.bytes = std::min<size_t>(chars ? n * 4 : n, 4000);
  else if (type == "NVARCHAR2" || type == "NCHAR") r.bytes = std::min<size_t>(n * 2, 4000);
  else if (type == "RAW") r.bytes = n;
  else if (type == "DATE") r.bytes = 7;
  else if (type == "TIMESTAMP") r.bytes = 11;
  else r.bytes = 22;  // NUMBER and the rest
  if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR2" || type == "NCHAR") {
    r.width = n ? n : 1;
    r.widthInChars = chars || type[0] == 'N';
  }
  if (type == "RAW") {
    r.width = n ? n : 1;
    r.raw = true;
  }
  if (type == "NUMBER" && n > 0) {
    r.precision = static_cast<int>(n);
    if (item.size() > 5 && item[4].text == ",") {
      const bool negative = item[5].text == "-";
      const size_t at = negative ? 6 : 5;
      if (item.size() > at) r.scale = static_cast<int>(std::strtol(item[at].text.c_str(), nullptr, 10)) * (negative ? -1 : 1);
    }
  }
  for (size_t k = 2; k + 1 < item.size(); ++k)
    if (item[k].text == "NOT" && !item[k].quoted && item[k + 1].text == "NULL") r.notNull = true;
  for (const auto& k : item)
    if (k.text == "PRIMARY" && !k.quoted) r.notNull = true;
  return r;
}

// The server's key limit by block size (its ORA-01450 texts); the tiny
// server's tablespaces have 8K blocks unless FakeOci_SetBlockSize says else.
size_t MaxKeyBytesOf(long blockSize) {
  switch (blockSize) {
    case 4096: return 3118;
    case 16384: return 12958;
    case 32768: return 26078;
    default: return 6398;
  }
}

bool KeyTooLong(const std::map<std::string, FColumnRule>& rules, const std::vector<std::string>& columns,
                int& code, std::string& message) {
  size_t bytes = 0;
  for (const auto& c : columns) {
    auto it = rules.find(c);
    if (it != rules.end()) bytes += it->second.bytes;
  }
  const size_t most = MaxKeyBytesOf(Ddl().blockSize);
  if (bytes <= most) return false;
  code = 1450;
  message = "ORA-01450: maximum key length (" + std::to_string(most) + ") exceeded";
  return true;
}

// True when the server refuses the statement; code and message say why.
bool DdlRefused(const std::string& sql, int& code, std::string& message) {
  FDdl& d = Ddl();
  const std::vector<FToken> t = DdlTokens(sql);
  for (const auto& k : t)
    if (k.word && !k.text.empty() && k.text[0] != '\'' && k.text.size() > size_t(d.identifierLimit)) {
      code = 972;
      message = "ORA-00972: identifier is too long";
      return true;
    }
  if (t.size() < 3 || t[0].text != "CREATE") return false;
  size_t i = 1;
  const bool unique = t[i].text == "UNIQUE" && !t[i].quoted;
  if (unique) ++i;
  if (t[i].text == "TABLE" && !t[i].quoted) {
    ++i;
    std::string table = t[i++].text;
    if (i < t.size() && t[i].text == ".") table = t[++i].text, ++i;
    if (d.tables.count(table)) {
      code = 955;
      message = "ORA-00955: name is already used by an existing object";
      return true;
    }
    std::map<std::string, std::string> columns;
    std::map<std::string, FColumnRule> rules;
    std::vector<std::string> constraints;
    // items of the column list, split at top-level commas
    int depth = 0;
    std::vector<std::vector<FToken>> items(1);
    for (++i; i < t.size(); ++i) {
      if (t[i].text == "(") ++depth;
      if (t[i].text == ")" && depth-- == 0) break;
      if (t[i].text == "," && depth == 0)
        items.emplace_back();
      else
        items.back().push_back(t[i]);
    }
    for (const auto& item : items) {
      if (item.empty()) continue;
      if (item[0].text == "CONSTRAINT" && !item[0].quoted && item.size() > 1) {
        const std::string name = item[1].text;
        if (d.objects.count(name) || std::find(constraints.begin(), constraints.end(), name) != constraints.end()) {
          code = 2264;
          message = "ORA-02264: name already used by an existing constraint";
          return true;
        }
        constraints.push_back(name);
        size_t k = 2;
        while (k < item.size() && item[k].text != "(") ++k;
        const bool primary = k > 2 && std::any_of(item.begin() + 2, item.begin() + static_cast<long>(k),
                                                  [](const FToken& w) { return w.text == "PRIMARY" && !w.quoted; });
        const std::vector<std::string> keyColumns = DdlColumnList(item, k);
        for (const auto& c : keyColumns) {
          if (DdlIsLob(columns[c])) {
            code = 2329;
            message = "ORA-02329: column of datatype LOB cannot be unique or a primary key";
            return true;
          }
          if (primary) rules[c].notNull = true;
        }
        if (KeyTooLong(rules, keyColumns, code, message)) return true;
      } else if (item.size() > 1) {
        columns[item[0].text] = Upper(item[1].text);
        rules[item[0].text] = DdlColumnRule(item);
      }
    }
    d.tables.insert(table);
    d.types[table] = columns;
    d.rules[table] = rules;
    d.objects.insert(constraints.begin(), constraints.end());
    return false;
  }
  if (t[i].text == "INDEX" && !t[i].quoted) {
    const std::string name = t[++i].text;
    if (d.objects.count(name) || d.tables.count(name)) {
      code = 955;
      message = "ORA-00955: name is already used by an existing object";
      return true;
    }
    while (i < t.size() && t[i].text != "ON") ++i;
    std::string table = ++i < t.size() ? t[i++].text : std::string();
    if (i < t.size() && t[i].text == ".") table = t[++i].text, ++i;
    const std::vector<std::string> indexColumns = DdlColumnList(t, i);
    for (const auto& c : indexColumns)
      if (DdlIsLob(d.types[table][c])) {
        code = 2327;
        message = "ORA-02327: cannot create index on expression with datatype LOB";
        return true;
      }
    if (KeyTooLong(d.rules[table], indexColumns, code, message)) return true;
    d.objects.insert(name);
  }
  return false;
}

// A MERGE the server refuses whole: an empty update list, or an update of
// a column of the ON clause.
bool MergeRefused(const std::string& sql, int& code, std::string& message) {
  const std::vector<FToken> t = DdlTokens(sql);
  std::vector<std::string> on, set;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].text == "ON" && !t[i].quoted && t[i + 1].text == "(") {
      for (size_t k = i + 2; k + 1 < t.size() && t[k].text != ")"; ++k)
        if (t[k].word && t[k + 1].text == "=") on.push_back(t[k].text);
    }
    if (t[i].text == "UPDATE" && !t[i].quoted && t[i + 1].text == "SET") {
      if (i + 2 >= t.size() || (t[i + 2].text == "WHEN" && !t[i + 2].quoted)) {
        code = 927;
        message = "ORA-00927: missing equal sign";
        return true;
      }
      for (size_t k = i + 2; k + 1 < t.size() && !(t[k].text == "WHEN" && !t[k].quoted); ++k)
        if (t[k].word && t[k + 1].text == "=" && (k == i + 2 || t[k - 1].text == ",")) set.push_back(t[k].text);
    }
  }
  for (const auto& c : set)
    if (std::find(on.begin(), on.end(), c) != on.end()) {
      code = 38104;
      message = "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"" + c + "\"";
      return true;
    }
  return false;
}

// Where a bind's value goes: a new row, an existing row, or either (a
// MERGE: which one the stand-in cannot know, as it keeps no rows).
enum class FPlace { Insert, Update, Merge };

// A bind that fills a column of a table the tiny server made.
struct FColumnBind {
  std::string column;  // "TABLE"."COLUMN" without the outer quotes
  FColumnRule rule;
  bool bare = false;   // the value is the bind itself (no conversion around it)
  FPlace place = FPlace::Insert;
};

// The items of a list starting at tokens[i]: split at top-level commas,
// ended by a ")" closing the list or, at the top level, by a word of stop;
// f(begin, end) for each item. Returns the index of the token that ended it.
template <class F>
size_t ListItems(const std::vector<FToken>& t, size_t i, const std::set<std::string>& stop, F f) {
  int depth = 0;
  size_t begin = i;
  for (; i < t.size(); ++i) {
    if (depth == 0 && t[i].word && !t[i].quoted && stop.count(t[i].text)) break;
    if (t[i].text == "(") ++depth;
    if (t[i].text == ")" && depth-- == 0) break;
    if (t[i].text == "," && depth == 0) {
      f(begin, i);
      begin = i + 1;
    }
  }
  if (i > begin) f(begin, i);
  return i;
}

// Notes the first bind of the value tokens [a, b) as filling column.
void NoteValueBind(const std::vector<FToken>& t, size_t a, size_t b, const std::string& table,
                   const std::map<std::string, FColumnRule>& rules, const std::string& column, FPlace place,
                   std::map<std::string, FColumnBind>& out) {
  for (size_t k = a; k + 1 < b; ++k) {
    if (t[k].text != ":") continue;
    auto r = rules.find(column);
    if (r == rules.end()) return;
    FColumnBind& cb = out[":" + t[k + 1].text];
    cb.column = table + "\".\"" + column;
    cb.rule = r->second;
    cb.bare = k == a && k + 2 == b;
    cb.place = place;
    return;
  }
}

// For an INSERT with a column list, an UPDATE, or a MERGE (its UPDATE SET
// and its INSERT) into a table the tiny server made: the bind names
// (upper-cased, with ':') of the values that fill its columns, each with
// its column. Binds that only compare (WHERE, ON) are not among them.
std::map<std::string, FColumnBind> ColumnBinds(const std::string& sql) {
  std::map<std::string, FColumnBind> out;
  const std::vector<FToken> t = DdlTokens(sql);
  if (t.size() < 4) return out;
  size_t i = 0;
  FPlace place;
  if (t[0].text == "INSERT" && t[1].text == "INTO") {
    place = FPlace::Insert;
    i = 2;
  } else if (t[0].text == "MERGE" && t[1].text == "INTO") {
    place = FPlace::Merge;
    i = 2;
  } else if (t[0].text == "UPDATE") {
    place = FPlace::Update;
    i = 1;
  } else {
    return out;
  }
  std::string table = t[i++].text;
  if (i < t.size() && t[i].text == ".") table = t[++i].text, ++i;
  auto found = Ddl().rules.find(table);
  if (found == Ddl().rules.end()) return out;
  const std::map<std::string, FColumnRule>& rules = found->second;
  // "col = value, ..." up to a word of stop
  auto assignments = [&](size_t from, const std::set<std::string>& stop) {
    ListItems(t, from, stop, [&](size_t a, size_t b) {
      if (b - a >= 3 && t[a].word && t[a + 1].text == "=") NoteValueBind(t, a + 2, b, table, rules, t[a].text, place, out);
    });
  };
  // "(columns) VALUES (values)" from tokens[from]
  auto columnsAndValues = [&](size_t from) {
    const std::vector<std::string> columns = DdlColumnList(t, from);
    while (from < t.size() && t[from].text != "(") ++from;
    size_t column = 0;
    ListItems(t, from + 1, {}, [&](size_t a, size_t b) {
      if (column < columns.size()) NoteValueBind(t, a, b, table, rules, columns[column], place, out);
      ++column;
    });
  };
  if (place == FPlace::Insert) {
    columnsAndValues(i);
    return out;
  }
  if (place == FPlace::Update) {
    if (i < t.size() && t[i].text == "SET") assignments(i + 1, {"WHERE"});
    return out;
  }
  for (size_t k = i; k + 1 < t.size(); ++k) {
    if (t[k].quoted) continue;
    if (t[k].text == "UPDATE" && t[k + 1].text == "SET") assignments(k + 2, {"WHEN", "WHERE", "DELETE"});
    if (t[k].text == "INSERT" && t[k + 1].text == "(") columnsAndValues(k + 1);
  }
  return out;
}

// True when a number text (digits, one point, an exponent) is beyond a
// NUMBER(precision, scale) once rounded to scale places, as the server
// finds it (ORA-01438); false for anything else.
bool BeyondPrecision(const std::string& text, int precision, int scale) {
  std::string digits;
  long point = -1;
  long exponent = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else if ((c == 'e' || c == 'E') && i + 1 < text.size()) {
      exponent = std::strtol(text.c_str() + i + 1, nullptr, 10);
      break;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  // value = 0.digits x 10^intDigits
  long intDigits = (point < 0 ? static_cast<long>(digits.size()) : point) + exponent;
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  if (lead == digits.size()) return false;  // zero
  digits.erase(0, lead);
  intDigits -= static_cast<long>(lead);
  // rounded half away from zero to scale places: intDigits + scale digits kept
  const long keep = intDigits + scale;
  if (keep < 0) return false;  // rounds to zero
  if (keep < static_cast<long>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      long k = keep - 1;
      while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
      if (k < 0) {
        digits.insert(digits.begin(), '1');
        ++intDigits;
      } else {
        ++digits[static_cast<size_t>(k)];
      }
    }
    if (digits.find_first_not_of('0') == std::string::npos) return false;  // rounds to zero
  }
  // the server keeps |value| < 10^(precision - scale)
  return intDigits > precision - scale;
}

}  // namespace

extern "C" {

// Identifiers over this many bytes are refused (30, or 128 for 12.2 on).
void FakeOci_SetIdentifierLimit(int bytes) { Ddl().identifierLimit = bytes; }
void FakeOci_ResetDdl() { Ddl() = FDdl(); }
// The block size of the schema's default tablespace: the dictionary tells
// it (a query naming BLOCK_SIZE), and keys are held to its limit.
void FakeOci_SetBlockSize(long bytes) {
  Ddl().blockSize = bytes;
  S().queries.push_back(ParseQuery("block_size", ("BLOCK_SIZE:NUMBER\n" + std::to_string(bytes) + "\n").c_str()));
}

}  // extern "C"

extern "C" {

// ------------------------------------------------------------ control

void FakeOci_SetQuiet(int on) { S().quiet = on != 0; }
// ---- hanging calls
// The next call matching match hangs until OCIBreak (then ORA-01013) or
// FakeOci_Release (then it goes on as usual). match: "@attach"
// (OCIServerAttach), "@logon" (OCISessionBegin), "@fetch" (OCIStmtFetch2),
// or part of a statement text (OCIStmtExecute); with a leading '!' the
// break does not reach the call (it ends only by FakeOci_Release).
void FakeOci_BlockNext(const char* match) {
  FBlock& b = Blocker();
  std::lock_guard<std::mutex> lock(b.m);
  b.deaf = match[0] == '!';
  b.match = b.deaf ? match + 1 : match;
  b.broken = b.released = false;
}
// Waits up to ms milliseconds for a call to hang; 1 when one does.
int FakeOci_WaitBlocked(int ms) {
  FBlock& b = Blocker();
  std::unique_lock<std::mutex> lock(b.m);
  return b.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return b.waiting; }) ? 1 : 0;
}
// Lets a hanging call go on as if nothing happened.
void FakeOci_Release() {
  FBlock& b = Blocker();
  std::lock_guard<std::mutex> lock(b.m);
  b.match.clear();
  b.released = true;
  b.cv.notify_all();
}
// ---- bind rules
// The column behind this bind is NVARCHAR2/NCHAR/NCLOB.
void FakeOci_SetNationalBind(const char* name) { S().nationalBinds.insert(Upper(name)); }
// The column behind this bind holds at most this many bytes (ORA-12899).
void FakeOci_SetColumnBytes(const char* name, long bytes) { S().columnBytes[Upper(name)] = size_t(bytes); }
// The largest bind buffer of one execution (value_sz times iterations).
long FakeOci_LargestBindBuffer() { return static_cast<long>(S().largestBindBuffer); }
// Rows with this bound value (any bind) fail with the error; a dead-session
// code (EndsSession) fails the whole execution and ends the session.
void FakeOci_AddValueError(const char* value, int code, const char* message) {
  S().valueRules.push_back({value, FRule{"", code, message, -1}});
}
// Rows whose value of this bind is already in the table fail with ORA-00001.
void FakeOci_SetUniqueBind(const char* name) { S().uniqueBind = Upper(name); }
void FakeOci_RefuseArrays(int code, const char* message) {
  S().refuseCode = code;
  S().refuseMessage = message;
}
const char* FakeOci_TableRows() {
  auto& s = S();
  s.tableText.clear();
  for (const auto& r : s.committed) s.tableText += r + "\n";
  return s.tableText.c_str();
}
const char* FakeOci_CommitLog() { return S().commitLog.c_str(); }
long FakeOci_Count(const char* what) {
  std::string w = what;
  if (w == "execute") return S().executes;
  if (w == "commit") return S().commits;
  if (w == "rollback") return S().rollbacks;
  if (w == "rollback to savepoint") return S().rollbacksTo;
  if (w == "temporary lobs") return S().temporaries;
  if (w == "temporary lobs created") return S().temporariesCreated;
  if (w == "delayed calls") return S().delayedCalls;
  if (w == "delayed ms") return S().delayedMs;
  return -1;
}

void FakeOci_Reset() {
  FakeOci_Release();
  auto& s = S();
  s.quiet = false;
  s.valueRules.clear();
  s.uniqueBind.clear();
  s.committed.clear();
  s.pending.clear();
  s.savepoints.clear();
  s.commitLog.clear();
  s.refuseCode = 0;
  s.refuseMessage.clear();
  s.executes = s.commits = s.rollbacks = s.rollbacksTo = 0;
  s.fetches = s.pings = 0;
  s.delayedCalls = 0;
  s.delayedMs = 0;
  s.executedTexts.clear();
  s.nationalBinds.clear();
  s.columnBytes.clear();
  s.temporaries = s.temporariesCreated = 0;
  s.largestBindBuffer = 0;
  s.log.clear();
  s.rules.clear();
  s.queries.clear();
  s.major = 19;
  s.minor = 3;
  s.lastPassword.clear();
  s.batchWithInfo = false;
  FakeOci_ResetDdl();
  // Live handles are kept: a test checks them after closing its connection.
}
void FakeOci_SetClientVersion(int major, int minor) {
  S().major = major;
  S().minor = minor;
}
void FakeOci_AddError(const char* match, int code, const char* message, int row) {
  S().rules.push_back({match, code, message, row});
}
void FakeOci_SetBatchErrorsWithInfo(int on) { S().batchWithInfo = on != 0; }
void FakeOci_AddQuery(const char* match, const char* table) {
  S().queries.push_back(ParseQuery(match, table));
}
const char* FakeOci_Log() { return S().log.c_str(); }
int FakeOci_LiveHandles() { return static_cast<int>(S().live.size()); }
int FakeOci_PreparedStatements() { return static_cast<int>(S().prepared.size()); }
const char* FakeOci_LastPassword() { return S().lastPassword.c_str(); }

// QM_FAKE_OCI_SCRIPT and QM_FAKE_OCI_TRIPS (see the top of the file), read once.
static void LoadEnvironmentScript() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  if (std::getenv("QM_FAKE_OCI_CATALOG")) S().catalogOn = true;
  if (std::getenv("QM_FAKE_OCI_TRIPS")) {
    S().quiet = true;
    S().countTexts = true;
  }
  const char* path = std::getenv("QM_FAKE_OCI_SCRIPT");
  if (!path) return;
  FILE* f = std::fopen(path, "rb");
  if (!f) return;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\n----\n", at);
    std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 6;
    const size_t nl = block.find('\n');
    if (nl == std::string::npos) continue;
    while (!block.empty() && block.back() == '\n') block.pop_back();
    const std::string match = block.substr(0, nl);
    if (match == "!ddl") {
      // "!ddl" then a CREATE TABLE statement: a table the catalog lists
      // from the start (as made by an earlier run).
      S().catalogOn = true;
      CatalogDdl(block.substr(nl + 1));
      continue;
    }
    if (match == "!block") {
      // "!block" then a match line of FakeOci_BlockNext: that call hangs
      // until a break (QM_FAKE_OCI_BLOCKED names a file made when it does).
      FakeOci_BlockNext(block.substr(nl + 1).c_str());
      continue;
    }
    if (match.rfind("!error ", 0) == 0) {
      // "!error MATCH" then "CODE|MESSAGE": the calls matching MATCH fail
      // ("@logon" refuses the logon).
      const std::string body = block.substr(nl + 1);
      const size_t bar = body.find('|');
      S().rules.push_back({match.substr(7), std::atoi(body.c_str()),
                           bar == std::string::npos ? body : body.substr(bar + 1), -1});
      continue;
    }
    S().queries.push_back(ParseQuery(match.c_str(), block.substr(nl + 1).c_str()));
  }
}

__attribute__((destructor)) static void WriteCommittedRows() {
  const char* path = std::getenv("QM_FAKE_OCI_ROWS");
  if (!path) return;
  if (FILE* f = std::fopen(path, "wb")) {
    std::fprintf(f, "%zu\n", S().committed.size());
    std::fclose(f);
  }
}

__attribute__((destructor)) static void WriteTrips() {
  const char* path = std::getenv("QM_FAKE_OCI_TRIPS");
  if (!path) return;
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  const FState& s = S();
  std::fprintf(f, "execute %ld\ncommit %ld\nrollback %ld\nping %ld\nfetch %ld\n", s.executes, s.commits,
               s.rollbacks, s.pings, s.fetches);
  for (const auto& [sql, n] : s.executedTexts) std::fprintf(f, "%ld\t%s\n", n, sql.c_str());
  std::fclose(f);
}

// ------------------------------------------------------------ OCI

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t),
                      void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t, void**, ub2 charset,
                      ub2 ncharset) {
  FServerHeld held;
  LoadEnvironmentScript();
  auto* e = new FEnv();
  S().live.insert(e);
  *envhpp = reinterpret_cast<OCIEnv*>(e);
  Log("OCIEnvNlsCreate mode=%u charset=%u ncharset=%u", mode, charset, ncharset);
  return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
  FServerHeld held;
  if (!parenth || !S().live.count(static_cast<FHandle*>(const_cast<void*>(parenth))))
    return OCI_INVALID_HANDLE;
  FHandle* h = nullptr;
  switch (type) {
    case OCI_HTYPE_ERROR:
      h = new FError();
      break;
    case OCI_HTYPE_SERVER:
      h = new FServer();
      break;
    case OCI_HTYPE_SVCCTX:
      h = new FSvc();
      break;
    case OCI_HTYPE_SESSION:
      h = new FSession();
      break;
    default:
      return OCI_INVALID_HANDLE;
  }
  S().live.insert(h);
  *hndlpp = h;
  Log("OCIHandleAlloc type=%u", type);
  return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(hndlp);
  if (!h || !S().live.count(h) || h->type != type) {
    Log("OCIHandleFree INVALID type=%u", type);
    return OCI_INVALID_HANDLE;
  }
  S().live.erase(h);
  Log("OCIHandleFree type=%u", type);
  delete h;
  return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t, void**) {
  FServerHeld held;
  if (type != OCI_DTYPE_LOB) return OCI_INVALID_HANDLE;
  auto* l = new FLob();
  S().live.insert(l);
  *descpp = l;
  return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(descp);
  if (!h || !S().live.count(h) || h->type != type) {
    Log("OCIDescriptorFree INVALID type=%u", type);
    return OCI_INVALID_HANDLE;
  }
  if (h->type == OCI_DTYPE_LOB && static_cast<FLob*>(h)->temporary) Log("OCIDescriptorFree of a temporary LOB never freed");
  S().live.erase(h);
  delete h;
  return OCI_SUCCESS;
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(trgthndlp);
  if (!h || h->type != trghndltyp) return OCI_INVALID_HANDLE;
  if (trghndltyp == OCI_HTYPE_SVCCTX) {
    auto* svc = static_cast<FSvc*>(h);
    if (attrtype == OCI_ATTR_SERVER)
      svc->server = static_cast<FServer*>(attributep);
    else if (attrtype == OCI_ATTR_SESSION)
      svc->session = static_cast<FSession*>(attributep);
    else if (attrtype == OCI_ATTR_STMTCACHESIZE)
      svc->cacheSize = *static_cast<ub4*>(attributep);
    Log("OCIAttrSet svcctx attr=%u", attrtype);
    return OCI_SUCCESS;
  }
  if (trghndltyp == OCI_HTYPE_SESSION) {
    auto* se = static_cast<FSession*>(h);
    std::string v(static_cast<const char*>(attributep), size);
    if (attrtype == OCI_ATTR_USERNAME)
      se->user = v;
    else if (attrtype == OCI_ATTR_PASSWORD)
      se->password = v;
    Log("OCIAttrSet session attr=%u", attrtype);
    return OCI_SUCCESS;
  }
  if (trghndltyp == OCI_HTYPE_BIND) {
    auto* b = static_cast<FBind*>(h);
    if (attrtype != OCI_ATTR_CHARSET_FORM) return OCI_ERROR;
    b->form = *static_cast<ub1*>(attributep);
    Log("OCIAttrSet bind name=%s form=%u", b->name.c_str(), b->form);
    return OCI_SUCCESS;
  }
  if (trghndltyp == OCI_HTYPE_STMT) {
    auto* st = static_cast<FStmt*>(h);
    if (attrtype == OCI_ATTR_PREFETCH_ROWS) st->prefetch = *static_cast<ub4*>(attributep);
    Log("OCIAttrSet stmt attr=%u value=%u", attrtype, *static_cast<ub4*>(attributep));
    return OCI_SUCCESS;
  }
  return OCI_ERROR;
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(const_cast<void*>(trgthndlp));
  if (!h || h->type != trghndltyp) return OCI_INVALID_HANDLE;
  if (trghndltyp == OCI_HTYPE_STMT) {
    auto* st = static_cast<FStmt*>(h);
    switch (attrtype) {
      case OCI_ATTR_STMT_TYPE:
        *static_cast<ub2*>(attributep) = st->stmtType;
        return OCI_SUCCESS;
      case OCI_ATTR_NUM_DML_ERRORS:
        *static_cast<ub4*>(attributep) = st->numDmlErrors;
        return OCI_SUCCESS;
      case OCI_ATTR_ROW_COUNT:
        *static_cast<ub4*>(attributep) = st->rowCount;
        return OCI_SUCCESS;
      case OCI_ATTR_PARAM_COUNT:
        *static_cast<ub4*>(attributep) = st->query ? static_cast<ub4>(st->query->columns.size()) : 0;
        return OCI_SUCCESS;
    }
    return OCI_ERROR;
  }
  if (trghndltyp == OCI_HTYPE_ERROR && attrtype == OCI_ATTR_DML_ROW_OFFSET) {
    // A call reports into the error handle it is given, which resets that
    // handle: when the offset is read through the handle whose batch-error
    // records are being read, the records after this one are gone.
    auto* report = reinterpret_cast<FError*>(errhp);
    if (report && !report->rows.empty()) {
      report->rowsLost = true;
      Log("OCIAttrGet DML_ROW_OFFSET through the batch-error handle itself");
    }
    *static_cast<ub4*>(attributep) = static_cast<FError*>(h)->rowOffset;
    return OCI_SUCCESS;
  }
  if (trghndltyp == OCI_DTYPE_PARAM) {
    auto* p = static_cast<FParam*>(h);
    switch (attrtype) {
      case OCI_ATTR_NAME:
        *static_cast<const char**>(attributep) = p->name.c_str();
        if (sizep) *sizep = static_cast<ub4>(p->name.size());
        return OCI_SUCCESS;
      case OCI_ATTR_DATA_TYPE:
        *static_cast<ub2*>(attributep) = p->type;
        return OCI_SUCCESS;
      case OCI_ATTR_DATA_SIZE:
        *static_cast<ub2*>(attributep) = p->size;
        return OCI_SUCCESS;
      case OCI_ATTR_CHAR_SIZE:
        *static_cast<ub2*>(attributep) = p->size;
        return OCI_SUCCESS;
      case OCI_ATTR_PRECISION:
        *static_cast<sb2*>(attributep) = 0;
        return OCI_SUCCESS;
      case OCI_ATTR_SCALE:
        *static_cast<sb1*>(attributep) = 0;
        return OCI_SUCCESS;
      case OCI_ATTR_IS_NULL:
        *static_cast<ub1*>(attributep) = 1;
        return OCI_SUCCESS;
      case OCI_ATTR_CHARSET_FORM:
        *static_cast<ub1*>(attributep) = p->form;
        return OCI_SUCCESS;
    }
    return OCI_ERROR;
  }
  return OCI_ERROR;
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(const_cast<void*>(hndlp));
  if (!h || h->type != htype) return OCI_INVALID_HANDLE;
  if (htype == OCI_HTYPE_ERROR) {
    auto* e = static_cast<FError*>(h);
    if (e->rowsLost || pos >= e->rows.size()) {
      SetError(reinterpret_cast<FError*>(errhp), 99999, "fake client: no batch-error record at this position");
      return OCI_ERROR;
    }
    *parmdpp = e->rows[pos].get();
    return OCI_SUCCESS;
  }
  if (htype == OCI_HTYPE_STMT) {
    auto* st = static_cast<FStmt*>(h);
    if (!st->query || pos < 1 || pos > st->query->columns.size()) return OCI_ERROR;
    auto* p = new FParam();
    p->name = st->query->columns[pos - 1].first;
    p->type = InternalType(st->query->columns[pos - 1].second);
    p->form = st->query->columns[pos - 1].second[0] == 'N' && st->query->columns[pos - 1].second != "NUMBER"
                  ? SQLCS_NCHAR
                  : SQLCS_IMPLICIT;
    p->size = p->type == 12 ? 7 : p->type == 2 ? 22 : 100;
    S().live.insert(p);
    *parmdpp = p;
    return OCI_SUCCESS;
  }
  return OCI_ERROR;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type) {
  FServerHeld held;
  auto* h = static_cast<FHandle*>(hndlp);
  if (!h || type != OCI_HTYPE_ERROR || h->type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
  auto* e = static_cast<FError*>(h);
  if (e->code == 0 || recordno != 1) return OCI_NO_DATA;
  if (errcodep) *errcodep = e->code;
  std::string text = e->message + "\n";
  if (bufp && bufsiz) {
    size_t n = std::min<size_t>(text.size(), bufsiz - 1);
    std::memcpy(bufp, text.data(), n);
    bufp[n] = 0;
  }
  return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode) {
  FServerHeld held;
  std::string link(reinterpret_cast<const char*>(dblink), size_t(dblink_len));
  Log("OCIServerAttach dblink=%s mode=%u", link.c_str(), mode);
  ServerTrip();
  if (WaitIfBlocked("@attach")) {
    SetError(reinterpret_cast<FError*>(errhp), 1013, kCancelled);
    return OCI_ERROR;
  }
  if (const FRule* r = FindRule("@attach", -1)) {
    SetError(reinterpret_cast<FError*>(errhp), r->code, r->message);
    return OCI_ERROR;
  }
  reinterpret_cast<FServer*>(srvhp)->attached = true;
  return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError*, ub4) {
  FServerHeld held;
  Log("OCIServerDetach");
  ServerTrip();
  reinterpret_cast<FServer*>(srvhp)->attached = false;
  return OCI_SUCCESS;
}

sword OCIServerVersion(void* hndlp, OCIError*, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  FServerHeld held;
  ServerTrip();
  std::snprintf(reinterpret_cast<char*>(bufp), bufsz, "%s", S().serverVersion.c_str());
  return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  FServerHeld held;
  auto* se = reinterpret_cast<FSession*>(usrhp);
  auto* svc = reinterpret_cast<FSvc*>(svchp);
  Log("OCISessionBegin user=%s credt=%u mode=0x%x server=%s", se->user.c_str(), credt, mode,
      svc->server && svc->server->attached ? "attached" : "none");
  S().lastPassword = se->password;
  ServerTrip();
  if (WaitIfBlocked("@logon")) {
    SetError(reinterpret_cast<FError*>(errhp), 1013, kCancelled);
    return OCI_ERROR;
  }
  if (const FRule* r = FindRule("@logon", -1)) {
    SetError(reinterpret_cast<FError*>(errhp), r->code, r->message);
    return OCI_ERROR;
  }
  if (!svc->server || !svc->server->attached) {
    SetError(reinterpret_cast<FError*>(errhp), 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  se->begun = true;
  return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx*, OCIError*, OCISession* usrhp, ub4) {
  FServerHeld held;
  Log("OCISessionEnd");
  ServerTrip();
  reinterpret_cast<FSession*>(usrhp)->begun = false;
  return OCI_SUCCESS;
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext,
                      ub4 stmt_len, const OraText*, ub4, ub4 language, ub4 mode) {
  FServerHeld held;
  std::string sql(reinterpret_cast<const char*>(stmttext), stmt_len);
  Log("OCIStmtPrepare2 language=%u mode=%u sql=%s", language, mode, sql.c_str());
  if (!SessionAlive(reinterpret_cast<FSvc*>(svchp))) {
    SetError(reinterpret_cast<FError*>(errhp), 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  auto* st = new FStmt();
  st->sql = sql;
  st->stmtType = TypeOf(sql);
  S().prepared.insert(st);
  *stmthp = reinterpret_cast<OCIStmt*>(st);
  return OCI_SUCCESS;
}

sword OCIStmtRelease(OCIStmt* stmthp, OCIError*, const OraText*, ub4, ub4 mode) {
  FServerHeld held;
  auto* st = reinterpret_cast<FStmt*>(stmthp);
  if (!S().prepared.count(st)) {
    Log("OCIStmtRelease INVALID");
    return OCI_INVALID_HANDLE;
  }
  Log("OCIStmtRelease mode=%u", mode);
  S().prepared.erase(st);
  delete st;
  return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                    sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                    ub4 maxarr_len, ub4* curelep, ub4 mode) {
  FServerHeld held;
  auto* st = reinterpret_cast<FStmt*>(stmtp);
  std::string name(reinterpret_cast<const char*>(placeholder), size_t(placeh_len));
  if (!Placeholders(st->sql).count(Upper(name))) {
    SetError(reinterpret_cast<FError*>(errhp), 1036, "ORA-01036: illegal variable name/number");
    return OCI_ERROR;
  }
  FBind* b = reinterpret_cast<FBind*>(*bindpp);
  if (!b) {
    for (auto& e : st->binds)
      if (Upper(e->name) == Upper(name)) b = e.get();
  }
  if (!b) {
    st->binds.push_back(std::make_unique<FBind>());
    b = st->binds.back().get();
  }
  b->name = name;
  b->valuep = valuep;
  b->valueSize = value_sz;
  b->dty = dty;
  b->ind = static_cast<sb2*>(indp);
  b->alen = alenp;
  b->form = SQLCS_IMPLICIT;  // a new bind starts in the implicit form
  *bindpp = reinterpret_cast<OCIBind*>(b);
  Log("OCIBindByName name=%s dty=%u value_sz=%d maxarr_len=%u mode=%u", name.c_str(), dty, value_sz,
      maxarr_len, mode);
  return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot*, OCISnapshot*, ub4 mode) {
  FServerHeld held;
  auto* st = reinterpret_cast<FStmt*>(stmtp);
  auto* err = reinterpret_cast<FError*>(errhp);
  auto* svc = reinterpret_cast<FSvc*>(svchp);
  err->code = 0;
  err->rows.clear();
  err->rowsLost = false;
  st->numDmlErrors = 0;
  st->rowCount = 0;
  ++S().executes;
  ServerTrip();
  if (S().countTexts) ++S().executedTexts[st->sql];
  if (rowoff)
    Log("OCIStmtExecute iters=%u rowoff=%u mode=0x%x sql=%s", iters, rowoff, mode, st->sql.c_str());
  else
    Log("OCIStmtExecute iters=%u mode=0x%x sql=%s", iters, mode, st->sql.c_str());
  if (!SessionAlive(svc)) {
    SetError(err, 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  if (WaitIfBlocked(st->sql)) {
    SetError(err, 1013, kCancelled);
    return OCI_ERROR;
  }
  for (const auto& p : Placeholders(st->sql)) {
    bool bound = false;
    for (auto& b : st->binds)
      if (Upper(b->name) == p) bound = true;
    if (!bound) {
      SetError(err, 1008, "ORA-01008: not all variables bound");
      return OCI_ERROR;
    }
  }
  ub4 rows = st->stmtType == OCI_STMT_SELECT ? 1 : iters;
  for (ub4 r = rowoff; r < rowoff + rows && !S().quiet; ++r)
    for (auto& b : st->binds) {
      sb2 ind = b->ind ? b->ind[r] : 0;
      std::string v = ind == OCI_IND_NULL ? std::string() : BindValueText(*b, r);
      size_t len = b->alen ? b->alen[r] : v.size();
      Log("  row=%u %s dty=%u ind=%d len=%zu val=%s", r, b->name.c_str(), b->dty, ind, len, v.c_str());
    }
  if (const FRule* r = FindRule(st->sql, -1)) {
    SetError(err, r->code, r->message);
    if (EndsSession(r->code)) svc->server->dead = true;
    return OCI_ERROR;
  }
  {
    size_t total = 0;
    for (auto& b : st->binds) total += size_t(b->valueSize) * (rowoff + rows);
    S().largestBindBuffer = std::max(S().largestBindBuffer, total);
  }
  if (S().catalogOn && st->stmtType != OCI_STMT_SELECT) CatalogDdl(st->sql);
  if (st->stmtType != OCI_STMT_SELECT) {
    // A character bind over 4,000 bytes is a LONG bind, which only a LONG
    // column takes: the whole execution fails.
    for (auto& b : st->binds)
      for (ub4 r = rowoff; r < rowoff + iters; ++r)
        if (b->dty == SQLT_CHR && b->alen && (!b->ind || b->ind[r] != OCI_IND_NULL) && b->alen[r] > 4000) {
          SetError(err, 1461, "ORA-01461: can bind a LONG value only for insert into a LONG column");
          return OCI_ERROR;
        }
  }
  if (st->stmtType == OCI_STMT_CREATE) {
    int code = 0;
    std::string message;
    if (DdlRefused(st->sql, code, message)) {
      SetError(err, code, message);
      return OCI_ERROR;
    }
  }
  if (st->stmtType == OCI_STMT_MERGE) {
    int code = 0;
    std::string message;
    if (MergeRefused(st->sql, code, message)) {
      SetError(err, code, message);
      return OCI_ERROR;
    }
  }
  if (st->stmtType == OCI_STMT_SELECT) {
    st->query = nullptr;
    for (const auto& q : S().queries)
      if (Contains(st->sql, q.match)) st->query = &q;
    if (!st->query && S().catalogOn) {
      st->ownQuery = CatalogAnswer(*st);
      st->query = st->ownQuery.get();
    }
    if (!st->query) {
      SetError(err, 942, "ORA-00942: table or view does not exist");
      return OCI_ERROR;
    }
    st->cursor = 0;
    return OCI_SUCCESS;
  }
  if (iters == 0) {
    SetError(err, 24333, "ORA-24333: zero iteration count");
    return OCI_ERROR;
  }
  {
    // Savepoints and transactions of the tiny server.
    std::string u = Upper(st->sql);
    if (u.rfind("SAVEPOINT ", 0) == 0) {
      S().savepoints[u.substr(10)] = S().pending.size();
      return OCI_SUCCESS;
    }
    if (u.rfind("ROLLBACK TO SAVEPOINT ", 0) == 0) {
      auto it = S().savepoints.find(u.substr(22));
      if (it == S().savepoints.end()) {
        SetError(err, 1086, "ORA-01086: savepoint never established in this session or is invalid");
        return OCI_ERROR;
      }
      S().pending.resize(std::min(S().pending.size(), it->second));
      ++S().rollbacksTo;
      return OCI_SUCCESS;
    }
  }
  if (iters > 1 && S().refuseCode && (mode & OCI_BATCH_ERRORS)) {
    SetError(err, S().refuseCode, S().refuseMessage);
    return OCI_ERROR;
  }
  const bool insert = st->stmtType == OCI_STMT_INSERT;
  if (S().quiet && S().valueRules.empty() && S().uniqueBind.empty() && S().rules.empty()) {
    // Benchmarks: rows are counted, not kept.
    st->rowCount = iters;
    return OCI_SUCCESS;
  }
  std::vector<std::string> applied;
  ub4 failed = 0;
  std::vector<FRule> tooLarge;
  tooLarge.reserve(size_t(iters) * (st->binds.size() + 1));
  const std::map<std::string, FColumnBind> columnBinds =
      insert || st->stmtType == OCI_STMT_UPDATE || st->stmtType == OCI_STMT_MERGE
          ? ColumnBinds(st->sql)
          : std::map<std::string, FColumnBind>();
  for (ub4 r = rowoff; r < rowoff + iters; ++r) {
    const FRule* rule = FindRule(st->sql, static_cast<int>(r));
    std::string rowText;
    std::string unique;
    size_t bindNo = 0;
    for (auto& b : st->binds) {
      ++bindNo;
      sb2 ind = b->ind ? b->ind[r] : 0;
      std::string v = ind == OCI_IND_NULL ? std::string("<null>") : BindValueText(*b, r);
      const FColumnBind* cb = nullptr;
      if (!columnBinds.empty()) {
        auto it = columnBinds.find(Upper(b->name)[0] == ':' ? Upper(b->name) : ":" + Upper(b->name));
        if (it != columnBinds.end()) cb = &it->second;
      }
      if (!rule && cb && cb->rule.notNull && cb->place != FPlace::Merge && (ind == OCI_IND_NULL || v.empty())) {
        // Oracle keeps '' as NULL
        if (cb->place == FPlace::Insert)
          tooLarge.push_back({"", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"" + cb->column + "\")", -1});
        else
          tooLarge.push_back({"", 1407, "ORA-01407: cannot update (\"SCOTT\".\"" + cb->column + "\") to NULL", -1});
        rule = &tooLarge.back();
      }
      if (!rule && cb && cb->bare && ind != OCI_IND_NULL && b->dty != SQLT_CLOB && b->dty != SQLT_BLOB) {
        // RAW: binary binds count their bytes, text binds are hex
        const bool binary = b->dty == SQLT_BIN || b->dty == SQLT_LBI || b->dty == SQLT_LVB;
        const size_t actual = cb->rule.raw ? (binary ? v.size() : (v.size() + 1) / 2)
                                           : cb->rule.widthInChars ? Utf8Chars(v) : v.size();
        if (cb->rule.width && actual > cb->rule.width) {
          tooLarge.push_back({"", 12899,
                              "ORA-12899: value too large for column \"SCOTT\".\"" + cb->column + "\" (actual: " +
                                  std::to_string(actual) + ", maximum: " + std::to_string(cb->rule.width) + ")",
                              -1});
          rule = &tooLarge.back();
        } else if (cb->rule.precision && BeyondPrecision(v, cb->rule.precision, cb->rule.scale)) {
          tooLarge.push_back(
              {"", 1438, "ORA-01438: value larger than specified precision allowed for this column", -1});
          rule = &tooLarge.back();
        }
      }
      if (ind != OCI_IND_NULL) {
        const std::string bindName = Upper(b->name);
        ub1 form = b->form;
        if (b->dty == SQLT_CLOB) {
          FLob* lob = nullptr;
          std::memcpy(&lob, static_cast<const char*>(b->valuep) + size_t(r) * size_t(b->valueSize), sizeof(lob));
          if (lob && S().live.count(lob)) form = lob->form;
        }
        if (S().nationalBinds.count(bindName) && form != SQLCS_NCHAR) v = ThroughDatabaseCharset(v);
        auto limit = S().columnBytes.find(bindName);
        if (!rule && limit != S().columnBytes.end() && v.size() > limit->second) {
          tooLarge.push_back({"", 12899,
                              "ORA-12899: value too large for column \"QM\".\"T\".\"" + bindName.substr(1) +
                                  "\" (actual: " + std::to_string(v.size()) +
                                  ", maximum: " + std::to_string(limit->second) + ")",
                              -1});
          rule = &tooLarge.back();
        }
      }
      const std::string numbered = "#" + std::to_string(bindNo) + "=" + v;
      if (!rule)
        for (const auto& vr : S().valueRules)
          if (vr.first == v || vr.first == numbered) rule = &vr.second;
      if (!rowText.empty()) rowText += '|';
      rowText += v;
      if (S().uniqueBind == "#1" ? rowText == v : (Upper(b->name) == S().uniqueBind || ":" + Upper(b->name) == S().uniqueBind))
        unique = v;
    }
    static const FRule kDup{"", 1, "ORA-00001: unique constraint (QM.T_PK) violated", -1};
    if (!rule && !S().uniqueBind.empty()) {
      auto seen = [&](const std::vector<std::string>& list) {
        for (const auto& row : list)
          if (row.substr(0, row.find('|')) == unique) return true;
        return false;
      };
      if (seen(S().committed) || seen(S().pending) || seen(applied)) rule = &kDup;
    }
    if (rule && EndsSession(rule->code)) {
      SetError(err, rule->code, rule->message);
      svc->server->dead = true;
      S().pending.clear();
      return OCI_ERROR;
    }
    if (!rule) {
      if (insert) applied.push_back(rowText);
      continue;
    }
    if (!(mode & OCI_BATCH_ERRORS)) {
      SetError(err, rule->code, rule->message);
      st->rowCount = r - rowoff;
      return OCI_ERROR;
    }
    if (!(mode & OCI_BATCH_ERRORS)) {
      SetError(err, rule->code, rule->message);
      st->rowCount = r;
      return OCI_ERROR;
    }
    auto row = std::make_unique<FError>();
    row->code = rule->code;
    row->message = rule->message;
    row->rowOffset = r;
    err->rows.push_back(std::move(row));
    ++failed;
  }
  st->rowCount = iters - failed;
  S().pending.insert(S().pending.end(), applied.begin(), applied.end());
  if (mode & OCI_COMMIT_ON_SUCCESS) {
    S().commitLog += std::to_string(S().pending.size()) + "|";
    S().committed.insert(S().committed.end(), S().pending.begin(), S().pending.end());
    S().pending.clear();
  }
  if (failed) {
    st->numDmlErrors = failed;
    SetError(err, 24381, "ORA-24381: error(s) in array DML");
    return S().batchWithInfo ? OCI_SUCCESS_WITH_INFO : OCI_ERROR;
  }
  if (mode & OCI_COMMIT_ON_SUCCESS) Log("  committed");
  return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError*, ub4 position, void* valuep, sb4 value_sz,
                     ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4) {
  FServerHeld held;
  auto* st = reinterpret_cast<FStmt*>(stmtp);
  st->defines[position] = {valuep, value_sz, dty, static_cast<sb2*>(indp), rlenp, rcodep};
  *defnpp = nullptr;
  Log("OCIDefineByPos pos=%u dty=%u size=%d", position, dty, value_sz);
  return OCI_SUCCESS;
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4) {
  FServerHeld held;
  auto* st = reinterpret_cast<FStmt*>(stmthp);
  ++S().fetches;
  if (!st->query || orientation != OCI_FETCH_NEXT || nrows != 1) {
    SetError(reinterpret_cast<FError*>(errhp), 1002, "ORA-01002: fetch out of sequence");
    return OCI_ERROR;
  }
  // the execution brought the first prefetched rows; each further batch
  // (and the news that there is none) is a trip
  if (st->cursor > 0 && st->cursor % std::max<ub4>(st->prefetch, 1) == 0) ServerTrip();
  if (st->cursor >= st->query->rows.size()) return OCI_NO_DATA;
  if (WaitIfBlocked("@fetch")) {
    SetError(reinterpret_cast<FError*>(errhp), 1013, kCancelled);
    return OCI_ERROR;
  }
  const auto& row = st->query->rows[st->cursor++];
  bool truncated = false;
  for (auto& [pos, d] : st->defines) {
    std::string v = pos - 1 < row.size() ? row[pos - 1] : "\\N";
    bool isNull = v == "\\N";
    if (d.ind) *d.ind = isNull ? OCI_IND_NULL : OCI_IND_NOTNULL;
    if (isNull) continue;
    if (d.dty == SQLT_CLOB || d.dty == SQLT_BLOB) {
      auto* lob = *static_cast<FLob**>(d.valuep);
      lob->data = v;
      lob->blob = d.dty == SQLT_BLOB;
      lob->form = st->query->columns[pos - 1].second == "NCLOB" ? SQLCS_NCHAR : SQLCS_IMPLICIT;
      continue;
    }
    size_t n = std::min<size_t>(v.size(), size_t(d.size));
    std::memcpy(d.valuep, v.data(), n);
    if (d.rlen) *d.rlen = static_cast<ub2>(n);
    if (d.rcode) *d.rcode = n < v.size() ? 1406 : 0;
    if (n < v.size()) truncated = true;
  }
  return truncated ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4) {
  FServerHeld held;
  Log("OCITransCommit");
  ServerTrip();
  ++S().commits;
  if (const FRule* r = FindRule("@commit", -1)) {
    SetError(reinterpret_cast<FError*>(errhp), r->code, r->message);
    return OCI_ERROR;
  }
  if (!SessionAlive(reinterpret_cast<FSvc*>(svchp))) {
    SetError(reinterpret_cast<FError*>(errhp), 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  S().commitLog += std::to_string(S().pending.size()) + "|";
  S().committed.insert(S().committed.end(), S().pending.begin(), S().pending.end());
  S().pending.clear();
  S().savepoints.clear();
  return OCI_SUCCESS;
}

sword OCITransRollback(OCISvcCtx*, OCIError*, ub4) {
  FServerHeld held;
  Log("OCITransRollback");
  ServerTrip();
  ++S().rollbacks;
  S().pending.clear();
  S().savepoints.clear();
  return OCI_SUCCESS;
}

sword OCIBreak(void* hndlp, OCIError*) {
  // The handle's type tells which one the program broke on (a server handle
  // works before the session exists).
  Log("OCIBreak type=%u", hndlp ? static_cast<FHandle*>(hndlp)->type : 0u);
  FBlock& b = Blocker();
  std::lock_guard<std::mutex> lock(b.m);
  if (b.waiting && !b.deaf) {
    b.broken = true;
    b.cv.notify_all();
  }
  return OCI_SUCCESS;
}

#ifndef QM_FAKE_OMIT_SOME
sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4) {
  FServerHeld held;
  Log("OCIPing");
  ++S().pings;
  ServerTrip();
  auto* svc = reinterpret_cast<FSvc*>(svchp);
  if (const FRule* r = FindRule("@ping", -1)) {
    SetError(reinterpret_cast<FError*>(errhp), r->code, r->message);
    return OCI_ERROR;
  }
  if (!SessionAlive(svc)) {
    SetError(reinterpret_cast<FError*>(errhp), 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx*, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp, oraub8* char_amtp,
                  oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void*,
                  sb4 (*)(void*, const void*, oraub8, ub1, void**, oraub8*), ub2, ub1 csfrm) {
  FServerHeld held;
  ServerTrip();
  auto* lob = reinterpret_cast<FLob*>(locp);
  if (offset != 1 || piece != OCI_ONE_PIECE) return OCI_ERROR;
  if (!lob->blob && csfrm != lob->form) {
    SetError(reinterpret_cast<FError*>(errhp), 24806, "ORA-24806: LOB form mismatch");
    return OCI_ERROR;
  }
  size_t n = std::min<size_t>(lob->data.size(), size_t(bufl));
  std::memcpy(bufp, lob->data.data(), n);
  *byte_amtp = n;
  if (char_amtp) *char_amtp = lob->blob ? 0 : Utf8Chars(lob->data);
  return OCI_SUCCESS;
}
#endif

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2, ub1 csfrm, ub1 lobtype,
                            int, ub2 duration) {
  FServerHeld held;
  ServerTrip();
  auto* lob = reinterpret_cast<FLob*>(locp);
  if (!lob || !S().live.count(lob) || lob->type != OCI_DTYPE_LOB) return OCI_INVALID_HANDLE;
  if (!SessionAlive(reinterpret_cast<FSvc*>(svchp))) {
    SetError(reinterpret_cast<FError*>(errhp), 3114, "ORA-03114: not connected to ORACLE");
    return OCI_ERROR;
  }
  if (lobtype != OCI_TEMP_CLOB && lobtype != OCI_TEMP_BLOB) return OCI_ERROR;
  lob->temporary = true;
  lob->blob = lobtype == OCI_TEMP_BLOB;
  lob->form = csfrm;
  lob->data.clear();
  ++S().temporaries;
  ++S().temporariesCreated;
  Log("OCILobCreateTemporary form=%u lobtype=%u duration=%u", csfrm, lobtype, duration);
  return OCI_SUCCESS;
}

sword OCILobFreeTemporary(OCISvcCtx*, OCIError*, OCILobLocator* locp) {
  FServerHeld held;
  ServerTrip();
  auto* lob = reinterpret_cast<FLob*>(locp);
  if (!lob || !S().live.count(lob) || !lob->temporary) return OCI_INVALID_HANDLE;
  lob->temporary = false;
  --S().temporaries;
  return OCI_SUCCESS;
}

sword OCILobWrite2(OCISvcCtx*, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp, oraub8*, oraub8 offset,
                   void* bufp, oraub8 buflen, ub1 piece, void*,
                   sb4 (*)(void*, void*, oraub8*, ub1*, void**, oraub8*), ub2, ub1 csfrm) {
  FServerHeld held;
  ServerTrip();
  auto* lob = reinterpret_cast<FLob*>(locp);
  if (!lob || !S().live.count(lob)) return OCI_INVALID_HANDLE;
  if (offset != 1 || piece != OCI_ONE_PIECE || *byte_amtp != buflen) return OCI_ERROR;
  if (!lob->blob && csfrm != lob->form) {
    SetError(reinterpret_cast<FError*>(errhp), 24806, "ORA-24806: LOB form mismatch");
    return OCI_ERROR;
  }
  lob->data.assign(static_cast<const char*>(bufp), size_t(buflen));
  return OCI_SUCCESS;
}

sword OCILobGetLength2(OCISvcCtx*, OCIError*, OCILobLocator* locp, oraub8* lenp) {
  FServerHeld held;
  ServerTrip();
  auto* lob = reinterpret_cast<FLob*>(locp);
  *lenp = lob->blob ? lob->data.size() : Utf8Chars(lob->data);
  return OCI_SUCCESS;
}

void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                      sword* port_update_num) {
  FServerHeld held;
  *major_version = S().major;
  *minor_version = S().minor;
  *update_num = 0;
  *patch_num = 0;
  *port_update_num = 0;
}

}  // extern "C"
