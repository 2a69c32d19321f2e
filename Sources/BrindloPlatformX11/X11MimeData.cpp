/*
 * Holds clipboard content as declared type identifiers, their byte representations and file URLs,
 * and keeps a derived list of offered MIME targets. Each changing call updates its inputs and then
 * rebuilds that list, so formats(), hasFormat() and retrieveData() only read it. declareTypes()
 * must come first: it clears earlier data, and setRepresentation() refuses identifiers that are
 * not declared.
 */
#include "BrindloPlatformX11/X11MimeData.hpp"

#include "BrindloPlatformX11/X11MimeMapping.hpp"

namespace brindlo {

namespace {

const QString fileURLType = QStringLiteral("public.file-url");

} // namespace

// Keeps the first of any duplicate identifiers, so declaring [a, b, a] gives [a, b].
void X11MimeData::declareTypes(const QStringList& identifiers) {
    declared.clear();
    for (const QString& identifier : identifiers) {
        if (!declared.contains(identifier)) {
            declared.append(identifier);
        }
    }
    representations.clear();
    fileURLs.clear();
    rebuild();
}

// Replaces the bytes of an identifier that already has data rather than adding a second entry.
bool X11MimeData::setRepresentation(const QString& identifier, const QByteArray& data) {
    if (!declared.contains(identifier)) {
        return false;
    }
    const auto existing = std::find_if(
        representations.begin(), representations.end(),
        [&](const auto& representation) { return representation.first == identifier; });
    if (existing != representations.end()) {
        existing->second = data;
    } else {
        representations.append({identifier, data});
    }
    rebuild();
    return true;
}

// Each call appends, so URLs from several calls are offered together. Declaring the file type here
// puts it after every type declared before.
bool X11MimeData::addFileURLs(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return false;
    }
    if (!declared.contains(fileURLType)) {
        declared.append(fileURLType);
    }
    fileURLs.append(urls);
    rebuild();
    return true;
}

QStringList X11MimeData::formats() const {
    QStringList result;
    result.reserve(targets.size());
    for (const auto& target : targets) {
        result.append(target.first);
    }
    return result;
}

bool X11MimeData::hasFormat(const QString& mimeType) const {
    return std::any_of(targets.cbegin(), targets.cend(),
                       [&](const auto& target) { return target.first == mimeType; });
}

// Ignores the requested type and returns the stored bytes as a QVariant; a target that is not
// offered gives an empty QVariant.
QVariant X11MimeData::retrieveData(const QString& mimeType, QMetaType) const {
    for (const auto& target : targets) {
        if (target.first == mimeType) {
            return target.second;
        }
    }
    return {};
}

void X11MimeData::rebuild() {
    targets.clear();
    // The first identifier to claim a target keeps it. If public.utf8-plain-text is declared
    // before public.plain-text, text/plain carries the UTF-8 representation's bytes.
    const auto offer = [this](const QString& target, const QByteArray& bytes) {
        const bool taken = std::any_of(targets.cbegin(), targets.cend(),
                                       [&](const auto& each) { return each.first == target; });
        if (!taken) {
            targets.append({target, bytes});
        }
    };
    // Declared order decides; a type declared but never given data is not offered.
    for (const QString& identifier : std::as_const(declared)) {
        // File URLs are written in both list formats. While URLs are present, a file-url
        // representation set through setRepresentation() is not used.
        if (identifier == fileURLType && !fileURLs.isEmpty()) {
            offer(X11MimeMapping::uriListTarget, X11MimeMapping::uriList(fileURLs));
            offer(X11MimeMapping::gnomeCopiedFilesTarget,
                  X11MimeMapping::gnomeCopiedFiles(fileURLs));
            continue;
        }
        const auto representation =
            std::find_if(representations.cbegin(), representations.cend(),
                         [&](const auto& each) { return each.first == identifier; });
        if (representation == representations.cend()) {
            continue;
        }
        // X11MimeMapping decides which targets one identifier yields, e.g. two for UTF-8 plain
        // text.
        for (const auto& [target, bytes] :
             X11MimeMapping::targetsToWrite(identifier, representation->second)) {
            offer(target, bytes);
        }
    }
}

} // namespace brindlo
