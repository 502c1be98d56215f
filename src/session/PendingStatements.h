#pragma once
// Statements a stopped run could not run on its target (the indexes of a
// table it made, which wait until its rows are in), kept in the data folder
// so that the next run into the same table builds them.
#include <string>
#include <vector>

namespace qm {

class TPendingStatements {
 public:
  // The file that holds them: "pending.ini" in the product's data folder.
  TPendingStatements();
  explicit TPendingStatements(std::string file) : file_(std::move(file)) {}

  // target: the target database as TargetIdentity names it; table: the
  // target table's name (compared without regard to case).
  void Keep(const std::string& target, const std::string& table, const std::vector<std::string>& statements);
  std::vector<std::string> Of(const std::string& target, const std::string& table) const;
  void Forget(const std::string& target, const std::string& table);

 private:
  std::string file_;
};

}  // namespace qm
