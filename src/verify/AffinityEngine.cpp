/*
 * Asks SQLite itself what it would store for a value under a column affinity. The constructor
 * opens a private in-memory database with one row holding a TEXT, NUMERIC, INTEGER and REAL
 * column, and prepares an update and a select for each column. Apply binds the cell into the
 * matching update, runs it, and reads the stored value back through ReadStoredCell, which builds a
 * TStoredCell from SQLite's storage class. The statements are reused across calls, so each one is
 * reset after every step.
 */
#include "verify/AffinityEngine.h"

#include "log/Exception.h"

namespace qm {

namespace {

// Column names in slot order. SlotOf maps an affinity to the same index, so set_[s] and get_[s]
// address the column of that affinity.
const char* const kColumns[] = {"t", "n", "i", "r"};

int SlotOf(TAffinity a) {
  switch (a) {
    case TAffinity::Text: return 0;
    case TAffinity::Numeric: return 1;
    case TAffinity::Integer: return 2;
    case TAffinity::Real: return 3;
    default: return -1;
  }
}

}  // namespace

// The storage class chooses the setter, and the default branch is SQLITE_TEXT. The byte count is
// read after the pointer, so it measures the text form. A null pointer becomes an empty view.
void ReadStoredCell(sqlite3_stmt* stmt, int i, TStoredCell& cell) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL: cell.SetNull(); break;
    case SQLITE_INTEGER: cell.SetInteger(sqlite3_column_int64(stmt, i)); break;
    case SQLITE_FLOAT: cell.SetFloat(sqlite3_column_double(stmt, i)); break;
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(stmt, i);
      const int n = sqlite3_column_bytes(stmt, i);
      cell.SetBlob(p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view());
      break;
    }
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      const int n = sqlite3_column_bytes(stmt, i);
      cell.SetText(p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view());
    }
  }
}

TAffinityEngine::TAffinityEngine() {
  // The row of zeros exists from the start, so every update changes exactly that one row and every
  // select finds it.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "create table v (t TEXT, n NUMERIC, i INTEGER, r REAL); insert into v values (0, 0, 0, 0)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed open can still leave db_ set. In that case the message is taken from it, and close
    // releases it before the throw.
    const std::string m = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw Exception(m);
  }
  for (int s = 0; s < 4; ++s) {
    const std::string set = std::string("update v set ") + kColumns[s] + " = ?";
    const std::string get = std::string("select ") + kColumns[s] + " from v";
    sqlite3_prepare_v2(db_, set.c_str(), -1, &set_[s], nullptr);
    sqlite3_prepare_v2(db_, get.c_str(), -1, &get_[s], nullptr);
  }
}

TAffinityEngine::~TAffinityEngine() {
  for (int s = 0; s < 4; ++s) {
    sqlite3_finalize(set_[s]);
    sqlite3_finalize(get_[s]);
  }
  sqlite3_close(db_);
}

void TAffinityEngine::Apply(TAffinity a, TStoredCell& cell) {
  const TStoredKind k = cell.Kind;
  // Combinations that SQLite stores unchanged return at once, with no statement run. For example,
  // INTEGER 7 under NUMERIC stays INTEGER 7.
  if (k == TStoredKind::Null || k == TStoredKind::Blob || a == TAffinity::Blob) return;
  if (a == TAffinity::Text && k == TStoredKind::Text) return;
  if ((a == TAffinity::Integer || a == TAffinity::Numeric) && k == TStoredKind::Integer) return;
  if (a == TAffinity::Real && k == TStoredKind::Float) return;
  const int s = SlotOf(a);
  sqlite3_stmt* set = set_[s];
  // Text is bound with SQLITE_TRANSIENT, so SQLite keeps its own copy of the bytes. For example,
  // text '12' written into the INTEGER column comes back as INTEGER 12, while 'abc' stays TEXT.
  switch (k) {
    case TStoredKind::Integer: sqlite3_bind_int64(set, 1, cell.Integer); break;
    case TStoredKind::Float: sqlite3_bind_double(set, 1, cell.Float); break;
    default:
      sqlite3_bind_text64(set, 1, cell.Bytes.data(), cell.Bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
  }
  const int rc = sqlite3_step(set);
  // The reset comes before rc is checked, so the statement can be reused even when the update
  // failed and an exception follows.
  sqlite3_reset(set);
  if (rc != SQLITE_DONE) throw Exception(sqlite3_errmsg(db_));
  sqlite3_stmt* get = get_[s];
  // The select reads the value just written, and the cell is overwritten with its stored kind and
  // value.
  if (sqlite3_step(get) == SQLITE_ROW) ReadStoredCell(get, 0, cell);
  sqlite3_reset(get);
}

}  // namespace qm
