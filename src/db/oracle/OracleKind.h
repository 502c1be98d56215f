#pragma once
namespace qm {
// Registers the Oracle classes of this folder in the class registry: logon
// options, dialect helper, dictionary and the data-access provider.
void RegisterOracleKind();
}  // namespace qm
