#pragma once

#include "BrindloPlatform/FileManager.hpp"

namespace brindlo {

/// The local file system; the Trash is the freedesktop one.
class LocalFileManager final : public FileManager {
public:
    std::optional<QByteArray> contents(const QString& path) const override;
    std::optional<QString> moveToTrash(const QString& path) override;
};

} // namespace brindlo
