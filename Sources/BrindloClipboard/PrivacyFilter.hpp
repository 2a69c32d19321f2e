#pragma once

#include "BrindloCore/Preferences.hpp"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace brindlo {

/// Rules on a pasteboard change from its type list and the frontmost application before any of
/// its bytes are read; also holds the size rule. Stateless.
class PrivacyFilter final {
public:
    class Decision final {
    public:
        enum class Kind {
            denyConcealedMarker,
            denyIgnoredApp,
            denyIgnoredType,
            denyTooLarge,
            allow,
            denyNoUsableContent,
            denyEmptyPasteboard,
        };

        static Decision denyConcealedMarker(QString marker) {
            return {Kind::denyConcealedMarker, std::move(marker)};
        }
        static Decision denyIgnoredApp(QString bundleID) {
            return {Kind::denyIgnoredApp, std::move(bundleID)};
        }
        static Decision denyIgnoredType(QString type) {
            return {Kind::denyIgnoredType, std::move(type)};
        }
        static Decision denyTooLarge(std::int64_t bytes, std::int64_t limit) {
            return {Kind::denyTooLarge, {}, bytes, limit};
        }
        static Decision allow() { return {Kind::allow}; }
        static Decision denyNoUsableContent() { return {Kind::denyNoUsableContent}; }
        static Decision denyEmptyPasteboard() { return {Kind::denyEmptyPasteboard}; }

        Kind kind() const { return caseKind; }
        bool isAllowed() const { return caseKind == Kind::allow; }
        /// The marker, bundle identifier or excluded type the decision carries; empty otherwise.
        const QString& identifier() const { return text; }
        /// For denyTooLarge: the measured bytes and the limit; 0 otherwise.
        std::int64_t bytes() const { return byteCount; }
        std::int64_t limit() const { return byteLimit; }

        friend bool operator==(const Decision&, const Decision&) = default;

    private:
        Decision(Kind kind, QString text = {}, std::int64_t bytes = 0, std::int64_t limit = 0)
            : caseKind(kind), text(std::move(text)), byteCount(bytes), byteLimit(limit) {}

        Kind caseKind;
        QString text;
        std::int64_t byteCount;
        std::int64_t byteLimit;
    };

    PrivacyFilter() = default;

    /// The decision before reading; `types` in the pasteboard's order. An ignored type matches
    /// one of the types or one of the system's own `targets` for the copy (MIME types, as users
    /// name formats).
    Decision decide(const QStringList& types, const std::optional<QString>& sourceAppBundleID,
                    const Preferences& preferences, const QStringList& targets = {}) const;
    /// Refuses a total above the user's limit; a total equal to it passes.
    Decision decideBySize(std::int64_t bytes, const Preferences& preferences) const;
};

} // namespace brindlo
