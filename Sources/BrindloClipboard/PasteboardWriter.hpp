#pragma once

#include "BrindloCore/ClipKind.hpp"
#include "BrindloPlatform/Pasteboard.hpp"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace brindlo {

/// Puts stored representations back on a pasteboard: a list of files as file URLs, everything
/// else as bytes under its own identifier, and plain text also as the primary selection (which
/// an item without plain text takes with nothing on offer). Adds no
/// marker of its own, so capture records the write like any copy. Main thread only.
class PasteboardWriter final {
public:
    struct Representation {
        QString uti;
        QByteArray data;
        friend bool operator==(const Representation&, const Representation&) = default;
    };

    explicit PasteboardWriter(std::shared_ptr<Pasteboard> pasteboard);

    /// Writes and returns the change count after the write; an empty list writes nothing.
    /// Nothing when the system refused the write (another client kept the pasteboard): what is
    /// on it now is not these representations.
    /// Whether a write also offers the primary selection.
    enum class Selection { offered, leftAlone };

    std::optional<std::int64_t> write(const QList<Representation>& representations, ClipKind kind,
                                      Selection selection = Selection::offered) const;

    const std::shared_ptr<Pasteboard>& pasteboard() const { return board; }

private:
    void offerSelectionText(const QList<Representation>& representations) const;
    /// The URLs of a file-list payload (one per line; blank and unparsable lines skipped).
    static std::optional<QList<QUrl>> fileURLs(const QList<Representation>& representations);

    std::shared_ptr<Pasteboard> board;
};

} // namespace brindlo
