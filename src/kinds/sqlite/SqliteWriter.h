#pragma once
// The SQLite target writer: one prepared statement per run, executed in
// batches ("array", the default) or row by row ("one_by_one", chosen in
// config.ini: [DBImport] WriteMethod=one_by_one).
//
// A whole table of another SQLite file whose values need no conversion is
// copied inside SQLite instead (InEngineCopyFrom): the source file is
// attached read-only to the target's connection and INSERT ... SELECT moves
// its rows, so the values keep their storage class and bytes exactly as the
// row path keeps them, at a fraction of its cost. The commit block is the
// whole table for a source file of at most InEngineWholeTableBytes (a killed
// run leaves whole tables), else blocks of InEngineBlockRows rowids, each
// committed on its own. config.ini [DBImport]: InEngineCopy=0 turns the
// copy off; InEngineWholeTableBytes and InEngineBlockRows set the blocks.
#include <memory>

#include "pipeline/UniDBWriter.h"

namespace qm {

class TSqliteWriter : public TUniDBWriter {
 public:
  QM_CLASS_NAME(TSqliteWriter)
  void ChooseWriteMethod() override;
  std::unique_ptr<TInEngineCopy> InEngineCopyFrom(TDataReader& reader) override;
  // An in-engine copy from a source file of at most this many bytes copies
  // each table in one statement (one block); from a larger file in blocks
  // of kInEngineBlockRows rowids.
  static constexpr int64_t kInEngineWholeTableBytes = int64_t{256} << 20;
  static constexpr int64_t kInEngineBlockRows = 10000;
  // A whole table whose largest rowid reaches this is written with the
  // rollback journal rather than the load's write-ahead log (see
  // TUniConnection::SetBulkWrite): the switch there and back costs a few
  // syncs, more than the log's second write of a smaller table.
  static constexpr int64_t kInEngineBulkJournalRows = 100000;
};

}  // namespace qm
