#pragma once

#include "BrindloPlatform/FileManager.hpp"

namespace brindlo {

/// The local file system; the Trash is the freedesktop one (the home Trash, or the `.Trash-<uid>`
/// folder of the file's own mount when it sits elsewhere).
class LocalFileManager final : public FileManager {
public:
    ReadResult read(const QString& path, std::int64_t maxBytes) const override;
    TrashResult moveToTrash(const QString& path, const FileIdentity& expected) override;
};

} // namespace brindlo
