/*
 * Provides helpers that write desktop entries into a temporary folder, plus a gtest fixture that
 * reads those entries and presents the settings window over them. Tests change settings either
 * through edit or through the window's controls, click buttons with click, find named widgets with
 * find, and count store notifications in changes. withAppDialog drives the application chooser
 * while the click that opened it is still running.
 */
#pragma once

// The settings window over settings in memory and a folder of desktop entries, for the tests with
// and without an X server.
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/MemoryLoginItemService.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloPlatformX11/DesktopEntryApplications.hpp"
#include "BrindloUI/Settings/AppChooser.hpp"
#include "BrindloUI/Settings/SettingsWindow.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brindlo::settingstest {

// mkpath creates missing subfolders such as vendor/. Truncate replaces any earlier contents, and
// the ASSERT returns early when the file cannot be opened, so nothing is written then.
inline void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Example: entry("Capture Peer", "CapturePeer") gives Type=Application, Name=Capture Peer,
// Exec=true and StartupWMClass=CapturePeer, one per line; with no class the last line is left out.
inline QByteArray entry(const QByteArray& name, const QByteArray& windowClass = {}) {
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
    if (!windowClass.isEmpty()) {
        text += "StartupWMClass=" + windowClass + "\n";
    }
    return text;
}

// Texts come in index order; an empty combo gives an empty list.
inline QStringList comboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.append(combo->itemText(i));
    }
    return texts;
}

// Clicks a control the way a user does: scrolled into view first.
inline void click(QAbstractButton* control) {
    // Rows shown, hidden or removed since the last click have to be laid out first.
    QCoreApplication::processEvents();
    // Only the nearest enclosing scroll area is scrolled; with none, the click lands wherever the
    // control currently is.
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(control);
            break;
        }
    }
    // A check box takes clicks on its box and label only, not on the rest of its row.
    const QPoint at = qobject_cast<QCheckBox*>(control) ? QPoint(8, control->height() / 2)
                                                        : control->rect().center();
    // The point is in the control's own coordinates: x 8 at half height for a check box, the
    // centre otherwise.
    QTest::mouseClick(control, Qt::LeftButton, {}, at);
}

class SettingsWindowTests : public testing::Test {
protected:
    // The entries give names sorted opposite to their file names, one in a subfolder, one outside
    // the applications folder, a file that is not an entry, and one marked NoDisplay=true.
    SettingsWindowTests() {
        writeFile(apps() + QStringLiteral("/org.example.Zebra.desktop"), entry("Aardvark"));
        writeFile(apps() + QStringLiteral("/org.example.alpha.desktop"), entry("Zulu"));
        writeFile(apps() + QStringLiteral("/vendor/capture-peer.desktop"),
                  entry("Capture Peer", "CapturePeer"));
        writeFile(root.filePath(QStringLiteral("elsewhere/stray.desktop")), entry("Stray"));
        writeFile(apps() + QStringLiteral("/notes.txt.desktop"), "just text");
        writeFile(apps() + QStringLiteral("/org.example.Helper.desktop"),
                  entry("Helper") + "NoDisplay=true\n");
        applications = DesktopEntryApplications::read({apps()});
        // Set before the window exists, so changes counts only what the test and the window store.
        store.onChange = [this](const Preferences&) { ++changes; };
        window = std::make_unique<SettingsWindow>(store, loginItems, *applications);
        window->present();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QString apps() const { return root.filePath(QStringLiteral("applications")); }
    const Preferences& preferences() const { return store.preferences(); }
    // The whole value is copied, changed and written back through a single setPreferences.
    void edit(const std::function<void(Preferences&)>& change) {
        Preferences value = store.preferences();
        change(value);
        store.setPreferences(value);
    }

    template <typename T>
    T* find(const QString& name) const {
        // findChild searches all descendants by object name; a missing widget fails the test with
        // its name and null is returned.
        T* found = window->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QWidget* showTab(int index) {
        window->tabs()->setCurrentIndex(index);
        return window->tabs()->currentWidget();
    }

    // Runs `drive` on the file dialog as soon as it is up, while "Add App…" waits in it.
    void withAppDialog(const std::function<void(AppChooser*)>& drive) {
        QTimer poll;
        bool driven = false;
        // The timer keeps firing inside the modal dialog's event loop while the click is still
        // running, and stopping it ensures drive runs only once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<AppChooser*>(QApplication::activeModalWidget())) {
                poll.stop();
                driven = true;
                drive(dialog);
            }
        });
        poll.start(20);
        click(find<QPushButton>(QStringLiteral("addApp")));
        EXPECT_TRUE(driven);
    }

    // Members are built in this order, so defaults exists before store uses it; they are destroyed
    // in reverse, so the window goes before the store and applications it was given.
    QTemporaryDir root;
    MemoryUserDefaults defaults;
    PreferencesStore store{defaults, PreferencesStore::defaultsKey};
    MemoryLoginItemService loginItems;
    std::unique_ptr<DesktopEntryApplications> applications;
    std::unique_ptr<SettingsWindow> window;
    int changes = 0;
};

} // namespace brindlo::settingstest
