#pragma once

#include "BrindloUI/AppCoordinator.hpp"

#include <QString>

namespace brindlo {

/// The history the application keeps: a SQLite store in a folder of its own.
class SQLiteHistory final {
public:
    /// Opens (or creates) the store in the folder, or throws what kept it closed. Its sweep
    /// deletes the payload files no item refers to.
    static AppCoordinator::OpenedStore open(const QString& folder);
};

} // namespace brindlo
