#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace brindlo {

/// The general pasteboard as the capture and writing code sees it, in type identifiers
/// ("public.utf8-plain-text", …). Used on the thread that made it.
class Pasteboard {
public:
    Pasteboard() = default;
    virtual ~Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    /// Moves on every new owner and every new content.
    virtual std::int64_t changeCount() const = 0;
    /// Counts every change the system made before this call, where news of changes may still be
    /// on its way to this pasteboard while another has heard of them (a round trip on X11).
    virtual void catchUp() const {}
    /// Whether moves of the change count are reported to the handler of `setOnChange`; where
    /// they are not, the count has to be polled.
    virtual bool reportsChanges() const { return false; }
    /// Called on the pasteboard's thread soon after the change count moved; it must not read the
    /// pasteboard from inside the call. Replaces the previous handler; an empty one stops it.
    void setOnChange(std::function<void()> handler) { changeHandler = std::move(handler); }
    /// Whether every answer read since change `changeCount` began came from the owner of that
    /// change, also when a newer copy has taken its place since. Where answers cannot be told
    /// apart, only while no newer change is known.
    virtual bool readsBelongTo(std::int64_t changeCount) const {
        return this->changeCount() == changeCount;
    }
    /// Until called again with nothing, the questions below are about change `changeCount`, also
    /// after a newer copy came: what its owner was asked before it was replaced is still
    /// answered, nothing more is asked of it. Where that cannot be done, they are about the
    /// current change, and `readsBelongTo` tells.
    virtual void stayWith(std::optional<std::int64_t> changeCount) const { Q_UNUSED(changeCount); }
    /// The offered type identifiers, in the owner's order. Asks the owner for no data.
    virtual QStringList types() const = 0;
    /// The names the system itself offers the copy under (X11 targets, MIME types), where they
    /// are not the identifiers; asks the owner for nothing more than types() does.
    virtual QStringList targets() const { return {}; }
    /// The data of one type; nothing when it is not offered or cannot be delivered.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    /// What `limitedData` found.
    struct LimitedData {
        /// The data; nothing when it is not offered, cannot be delivered or is too long.
        std::optional<QByteArray> bytes;
        /// When the data is longer than asked for: how long it is known to be, at least.
        std::optional<std::int64_t> tooLargeSize;
    };
    /// The data of one type when it is at most `maxBytes` long; longer data is not received
    /// further once it passes the limit.
    virtual LimitedData limitedData(const QString& type, std::int64_t maxBytes) const {
        std::optional<QByteArray> bytes = data(type);
        if (bytes && bytes->size() > maxBytes) {
            return {std::nullopt, bytes->size()};
        }
        return {std::move(bytes), std::nullopt};
    }
    /// Says that the data of these types will be asked for next, in this order: a pasteboard
    /// may ask the owner for all of them at once. Asks for nothing `data` would not.
    virtual void willRead(const QStringList& types) const { Q_UNUSED(types); }
    /// The offered file URLs (file: scheme only); empty when there are none.
    virtual QList<QUrl> fileURLs() const = 0;
    /// Ends the read under way, and every later one, at once with nothing. The one call that
    /// may come from another thread: for a pasteboard read on a thread of its own that goes.
    virtual void interruptReads() {}
    /// Whether the last change was the owner going away (it quit or closed its window) with
    /// nobody taking its place, rather than a copy or a deliberate clear.
    virtual bool ownerVanished() const { return false; }
    /// Whether change `changeCount` is the current one and a copy of another process, which may
    /// be read without being asked to.
    virtual bool isOtherProcessCopy(std::int64_t changeCount) const {
        Q_UNUSED(changeCount);
        return false;
    }
    /// Whether anybody owns the pasteboard now, asked of the system at the time of the call.
    virtual bool hasOwner() const { return true; }

    virtual void clearContents() = 0;
    /// Declares the types of the next write, in order, with no owner; false when the system
    /// refused to hand the pasteboard over (another client kept it).
    virtual bool declareTypes(const QStringList& types) = 0;
    virtual bool setData(const QByteArray& data, const QString& type) = 0;
    /// False for an empty list, and when the system refused to hand the pasteboard over.
    virtual bool writeURLs(const QList<QUrl>& urls) = 0;
    /// Offers `text` as the selection terminals paste with Shift+Insert and a middle click (the
    /// X primary selection) too; false where the system has no such selection or refused.
    virtual bool setSelectionText(const QString& text) {
        Q_UNUSED(text);
        return false;
    }
    /// Takes that selection with empty text on offer, so that a paste from it brings nothing:
    /// neither what it held before nor what a terminal falls back to without text; false where
    /// the system has no such selection or refused.
    virtual bool setSelectionWithoutText() { return false; }
    /// Until called again with nothing, writes take the pasteboard only if nobody took it since
    /// change `changeCount`, its owner going away: a copy made after that keeps the pasteboard,
    /// also when the news of it is still on its way, and the write fails.
    virtual void yieldToCopiesAfter(std::optional<std::int64_t> changeCount) {
        Q_UNUSED(changeCount);
    }

protected:
    /// Tells the handler that the change count moved, when the pasteboard reports changes.
    void reportChange() const {
        if (changeHandler && reportsChanges()) {
            changeHandler();
        }
    }

private:
    std::function<void()> changeHandler;
};

} // namespace brindlo
