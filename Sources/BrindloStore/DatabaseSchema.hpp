#pragma once

#include "BrindloStore/DatabaseMigrator.hpp"

namespace brindlo::DatabaseSchema {

/// The history database's file name inside the data folder.
inline constexpr const char* fileName = "brindlo.sqlite";

/// A new migrator holding migration "v1": tables `item` and `payload` with their indexes.
DatabaseMigrator migrator();

} // namespace brindlo::DatabaseSchema
