/*
 * Builds a bar under a sunken line with buttons that run the tray menu's clear-history,
 * clear-everything and quit commands, and a footnote naming the native quit shortcut. Whether the
 * bar shows is decided only in refresh, which the constructor calls once so the bar starts in the
 * right state.
 */
#include "BrindloUI/Settings/TraylessCommandBar.hpp"

#include "BrindloUI/CommandTitles.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlo {

TraylessCommandBar::TraylessCommandBar(TraylessCommands given, QWidget* parent)
    : QWidget(parent), commands(std::move(given)) {
    setObjectName(QStringLiteral("traylessCommands"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 0, 10, 10);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    stack->addWidget(line);

    const auto button = [](const QString& title, const QString& name,
                           const std::function<void()>& run) {
        auto* pushButton = new QPushButton(title);
        pushButton->setObjectName(name);
        // Not auto-default, so a button does not become the default one when focused and Return
        // does not run its command.
        pushButton->setAutoDefault(false);
        // The button is the context object, so the connection ends with it. The check lets a
        // command left empty make its button do nothing.
        QObject::connect(pushButton, &QPushButton::clicked, pushButton, [run] {
            if (run) {
                run();
            }
        });
        return pushButton;
    };
    auto* row = new QHBoxLayout;
    row->addWidget(button(CommandTitles::clearHistory(), QStringLiteral("clearHistory"),
                          commands.clearHistory));
    row->addWidget(button(CommandTitles::clearEverything(), QStringLiteral("clearEverything"),
                          commands.clearEverything));
    row->addStretch();
    row->addWidget(button(CommandTitles::quit(), QStringLiteral("quit"), commands.quit));
    stack->addLayout(row);
    stack->addWidget(SettingsForm::footnote(
        tr("No system tray is running, so its menu's commands are here. %1 quits from any Brindlo "
           "window.")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText))));
    refresh();
}

void TraylessCommandBar::refresh() {
    // An empty tray check counts as a tray being present: no check keeps the bar hidden, and a
    // check answering false shows it.
    setVisible(commands.trayAvailable && !commands.trayAvailable());
}

} // namespace brindlo
