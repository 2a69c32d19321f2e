#pragma once

#include "BrindloPlatform/FileManager.hpp"

namespace brindlo {

/// The local file system; the Trash is the freedesktop one.
class LocalFileManager final : public FileManager {
public:
    ReadResult read(const QString& path, std::int64_t maxBytes) const override;
    std::optional<QString> moveToTrash(const QString& path) override;
};

} // namespace brindlo
