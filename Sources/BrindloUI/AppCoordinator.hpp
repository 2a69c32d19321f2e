#pragma once

#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/ClipboardKeeper.hpp"
#include "BrindloClipboard/ScreenshotRelay.hpp"
#include "BrindloClipboard/ScreenshotRelayQueue.hpp"
#include "BrindloClipboard/ScreenshotWatcher.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloCore/Timestamp.hpp"
#include "BrindloCore/UserDefaults.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatform/ClipboardHandover.hpp"
#include "BrindloPlatform/FileManager.hpp"
#include "BrindloPlatform/HotKeySystem.hpp"
#include "BrindloPlatform/Pasteboard.hpp"
#include "BrindloPlatform/ScreenshotQuery.hpp"
#include "BrindloPlatform/SyntheticInput.hpp"
#include "BrindloPlatform/Workspace.hpp"
#include "BrindloUI/CoordinatedPopup.hpp"
#include "BrindloUI/CoordinatedSettings.hpp"
#include "BrindloUI/FirstRunPresenter.hpp"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brindlo {

/// Assembles the running application and keeps it in step with the settings: owns the settings
/// holder, the summon hot key, the screenshot relay, the welcome window, the capture engine and,
/// once the history opened, the store and the popup. Main thread only.
class AppCoordinator final : public QObject {
    Q_OBJECT

public:
    /// Longest title a new item keeps, in characters.
    static constexpr int titleCharacterLimit = 200;
    /// How much of an item's text search looks at, in characters from its start.
    static constexpr int searchTextCharacterLimit = 10000;

    class HotKeyStatus {
    public:
        enum class Kind { registered, failed, notRegistered };

        static HotKeyStatus registered(QString display) { return {Kind::registered, display}; }
        static HotKeyStatus failed(QString display) { return {Kind::failed, display}; }
        static HotKeyStatus notRegistered() { return {Kind::notRegistered, {}}; }

        Kind kind() const { return statusKind; }
        /// The summon combination's display string; empty when not registered.
        const QString& display() const { return displayString; }

        friend bool operator==(const HotKeyStatus&, const HotKeyStatus&) = default;

    private:
        HotKeyStatus(Kind kind, QString display)
            : statusKind(kind), displayString(std::move(display)) {}

        Kind statusKind;
        QString displayString;
    };

    using PopupFactory = std::function<std::shared_ptr<CoordinatedPopup>(
        std::shared_ptr<ClipboardStoring> store, const Preferences& preferences,
        std::shared_ptr<Paster> paster)>;
    using SettingsFactory = std::function<std::unique_ptr<CoordinatedSettings>(PreferencesStore&)>;

    /// An opened history and, where it keeps files of its own, the sweep of those no item needs
    /// any more: started once the first list is under way, its failures left to a later start.
    struct OpenedStore {
        std::shared_ptr<ClipboardStoring> store;
        std::function<void()> collectGarbage;
    };

    /// The services the coordinator builds on: the real ones in the application, in-memory ones
    /// in tests.
    struct Services {
        UserDefaults* defaults = nullptr; // outlives the coordinator
        std::shared_ptr<Pasteboard> pasteboard;
        /// Makes the pasteboard copies are read through on a thread of their own, so that a slow
        /// owner holds up nothing else; without it they are read through `pasteboard`.
        SystemPasteboardReader::ReadingPasteboard makeReadingPasteboard;
        /// Makes the workspace that thread learns the application in front from; without it
        /// the main thread asks `workspace` for each read.
        SystemPasteboardReader::ReadingWorkspace makeReadingWorkspace;
        /// Where programs hand their clipboard over as they quit; none where nobody can. Made
        /// once copies are being read: it talks to the display before it is of any use.
        std::function<std::shared_ptr<ClipboardHandover>()> makeClipboardHandover;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<HotKeySystem> hotKeySystem;
        /// Made with the popup, after the first copy is read.
        std::function<std::shared_ptr<SyntheticInput>()> makeSyntheticInput;
        std::shared_ptr<ScreenshotQuery> screenshotQuery;
        std::shared_ptr<FileManager> fileManager;
        /// Opens the history, or throws what kept it closed.
        std::function<OpenedStore()> openStore;
        PopupFactory makePopup;
        SettingsFactory makeSettings;
        /// Asks before everything is deleted; true goes on.
        std::function<bool()> confirmClearEverything;
        /// The pause before an unreadable screenshot is tried again.
        std::chrono::milliseconds screenshotRetryDelay{400};
        /// How long the history may take to record a copied screenshot before the next one.
        std::chrono::milliseconds screenshotRecordTimeout{5000};
        CaptureEngine::Clock now = &Timestamp::now;
        /// How long a quit waits for the copy being read to be recorded.
        std::chrono::milliseconds quitWait{5000};
    };

    static inline const QString startupFailurePrefix =
        QStringLiteral("Brindlo couldn't open its history database: ");
    static inline const QString notTrashedPrefix =
        QStringLiteral("Screenshot copied, but the file couldn't be moved: ");
    static inline const QString captureFailurePrefix =
        QStringLiteral("Brindlo couldn't save the last copy: ");
    static inline const QString unreadableScreenshot =
        QStringLiteral("Couldn't read a new screenshot. Check that the screenshot folder and its "
                       "files can be read.");
    static inline const QString clipboardRefusedScreenshot =
        QStringLiteral("Brindlo couldn't put the new screenshot on the clipboard.");
    /// %1: the file's name.
    static inline const QString tooLargeScreenshot =
        QStringLiteral("The screenshot “%1” is larger than the largest item Brindlo keeps, so it "
                       "wasn't copied.");
    static inline const QString notRecordedReason =
        QStringLiteral("it wasn't recorded in the history.");

    explicit AppCoordinator(Services services, QObject* parent = nullptr);
    ~AppCoordinator() override;

    /// `startCapture`, then at once `finishStart`.
    void start();
    /// What a first copy needs and nothing more: copies are read from now on, and the history
    /// opens while the first one is read (it is recorded once the history is open). When the
    /// history cannot be opened, reading stops and the start-up failure is recorded.
    void startCapture();
    /// Everything a copy does not need: the popup and its list, the summon hot key, the
    /// screenshot watcher and, on the first launch, the welcome window. Nothing once the history
    /// failed to open.
    void finishStart();

    const std::shared_ptr<ClipboardStoring>& store() const { return clipStore; }
    const std::shared_ptr<CoordinatedPopup>& popup() const { return popupController; }
    PreferencesStore& preferencesStore() { return *settingsHolder; }
    const Preferences& preferences() const { return settingsHolder->preferences(); }
    const HotKeyStatus& hotKeyStatus() const { return summonStatus; }
    const std::optional<QString>& startupFailure() const { return failure; }
    const std::optional<QString>& screenshotStatus() const { return screenshotMessage; }
    /// The last failure to read or change the history, until a copy is saved again.
    const std::optional<QString>& historyStatus() const { return historyMessage; }
    bool isWatchingScreenshots() const { return screenshots.isRunning(); }
    const FirstRunPresenter& firstRunPresenter() const { return firstRun; }

    void showPopup();
    /// Deletes every unpinned item, then reloads the list.
    void clearHistory();
    /// Asks, then deletes every item, pinned ones included, and reloads the list.
    void clearEverything();
    void openSettings();
    /// Shows the welcome window whatever the first-run flag says.
    void showWelcome();
    /// Ends the event loop once the copy being read, if any, is recorded, and no later than
    /// `Services::quitWait` from now; no new copy is read meanwhile. Asked again, at once.
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void startupFailureChanged();
    void hotKeyStatusChanged();
    void screenshotStatusChanged();
    void historyStatusChanged();
    /// Something the user must learn now, whether or not a Brindlo window is open: a failed
    /// action they just took, or a paste that did not happen.
    void userNotification(const QString& message);

private:
    void apply(const Preferences& preferences);
    void registerHotKey();
    void summon();
    void handleCaptureEvent(const CaptureEngine::Event& event);
    void updateScreenshotWatcher(const Preferences& preferences);
    void handleScreenshot(const QUrl& fileURL);
    void setHotKeyStatus(HotKeyStatus status);
    void setScreenshotStatus(std::optional<QString> status);
    void setHistoryStatus(std::optional<QString> status);
    void handlePopupNotice(const PopupNotice& notice);
    /// A failed history change the user asked for: the menu's status line and a notification.
    void reportFailedAction(const QString& message);
    /// The screenshot status a relay outcome leaves; nothing when it leaves the status alone.
    static std::optional<std::optional<QString>>
    statusAfter(const QUrl& fileURL, const ScreenshotRelay::Outcome& outcome);

    static QCoro::Task<void> reloadList(std::shared_ptr<CoordinatedPopup> popup);
    static QCoro::Task<void> trimThenReload(std::shared_ptr<ClipboardStoring> store,
                                            std::int64_t limit, QPointer<AppCoordinator> self);
    static QCoro::Task<void> clearThenReload(std::shared_ptr<ClipboardStoring> store,
                                             bool includingPinned, QPointer<AppCoordinator> self);

    Services services;
    std::shared_ptr<ClipboardStoring> clipStore;
    std::shared_ptr<CoordinatedPopup> popupController;
    std::unique_ptr<CaptureEngine> engine;
    std::unique_ptr<ClipboardKeeper> keeper;
    /// The opened history's sweep, run once the rest has started.
    std::function<void()> collectGarbage;
    ScreenshotWatcher screenshots;
    ScreenshotRelayQueue screenshotRelay;
    std::optional<QString> screenshotMessage;
    std::optional<QString> historyMessage;
    QPointer<QObject> blockingModal; // the modal window a summon waits for
    std::int64_t appliedHistoryLimit =
        0; // the limit the history was last trimmed to, or opened with
    HotKeyRegistry hotKeys;
    std::optional<HotKeyRegistry::Token> summonToken;
    std::unique_ptr<PreferencesStore> settingsHolder;
    FirstRunPresenter firstRun;
    std::unique_ptr<CoordinatedSettings> settings;
    HotKeyStatus summonStatus = HotKeyStatus::notRegistered();
    std::optional<QString> failure;
    bool quitting = false;
};

} // namespace brindlo
