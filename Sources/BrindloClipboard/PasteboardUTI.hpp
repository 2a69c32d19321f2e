#pragma once

#include "BrindloCore/ClipKind.hpp"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brindlo::PasteboardUTI {

// The type identifiers whose bytes Brindlo reads and stores; compared exactly, case included.
inline const QString utf8PlainText = QStringLiteral("public.utf8-plain-text");
inline const QString plainText = QStringLiteral("public.plain-text");
inline const QString utf16PlainText = QStringLiteral("public.utf16-external-plain-text");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString flatRTFD = QStringLiteral("com.apple.flat-rtfd");
inline const QString html = QStringLiteral("public.html");
inline const QString png = QStringLiteral("public.png");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString jpeg = QStringLiteral("public.jpeg");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString url = QStringLiteral("public.url");

// In order of preference.
inline const std::array<QString, 3> plainTextTypes{utf8PlainText, plainText, utf16PlainText};
inline const std::array<QString, 2> richTextTypes{rtf, flatRTFD};
inline const std::array<QString, 3> imageTypes{png, tiff, jpeg};

/// The eleven identifiers above; nothing else is ever read or stored for a copy.
const QSet<QString>& storableTypes();

bool isStorable(const QString& type);

/// Classifies a change by the set of its identifiers: files, then images, then rich text, then
/// text; nothing when no identifier decides.
std::optional<ClipKind> kind(const QStringList& types);

} // namespace brindlo::PasteboardUTI
