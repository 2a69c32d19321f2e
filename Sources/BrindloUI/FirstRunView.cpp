/*
 * Builds the welcome window's content: a header with icon and titles, a divider, and four icon
 * rows of a title and a wrapped detail. These sit in a scroll area above a footer holding the
 * default button. The Get Started button and the Return, Enter and Escape keys all call the
 * dismiss callback. The window gets a fixed size taken from the interface font and capped to the
 * room the screen has.
 */
#include "BrindloUI/FirstRunView.hpp"

#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"
#include "BrindloUI/WindowPlacement.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlo {

namespace {

// The square side grows with the interface font, and the pixmap is drawn at the parent's device
// pixel ratio so it matches the screen's density.
QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int side = UIStyle::scaledToFont(size);
    label->setPixmap(
        SymbolImage::pixmap(name, QSize(side, side), color, parent->devicePixelRatioF()));
    return label;
}

// Plain text, so characters in the text are never read as markup; QLabel paints its text in
// WindowText, so that is the colour set.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

FirstRunView::FirstRunView(const KeyCombo& shortcut, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), onDismiss(std::move(dismiss)) {
    const QPalette& colors = palette();

    // The texts scroll above the button where the screen is too small for them.
    auto* outer = new QVBoxLayout(this);
    // No outer margins: the scroll area reaches the window edges, and the inner layouts carry
    // their own margins.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Unparented until setWidget hands it to the scroll area below.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    // The bottom margin is smaller than the others because the footer adds its own top margin of
    // 8.
    stack->setContentsMargins(20, 20, 20, 12);
    stack->setSpacing(16);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(
        symbolLabel(QStringLiteral("doc.on.clipboard"), 28, UIStyle::accent(colors), this), 0,
        Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(textLabel(tr("Brindlo is running"), UIStyle::systemFont(17, QFont::Bold),
                                UIStyle::primary(colors), this));
    titles->addWidget(textLabel(tr("Your clipboard, always propped up."), UIStyle::body(),
                                UIStyle::secondary(colors), this));
    header->addLayout(titles);
    // The stretch keeps the icon and titles packed to the left.
    header->addStretch();
    stack->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain HLine frame draws its line in WindowText, so setting that role tints the divider.
    QPalette dividerColors = divider->palette();
    dividerColors.setColor(QPalette::WindowText, UIStyle::separator(colors));
    divider->setPalette(dividerColors);
    stack->addWidget(divider);

    // The title shows the shortcut it was given; %1 and %2 are filled with the display text of the
    // filter and paste keys.
    stack->addWidget(row(QStringLiteral("keyboard"),
                         QStringLiteral("Press ") + KeyDisplay::text(shortcut),
                         QStringLiteral("Opens your clipboard history anywhere. %1 to filter, "
                                        "%2 to paste.")
                             .arg(KeyDisplay::text({VirtualKey::f, KeyModifiers::command()}),
                                  KeyDisplay::text({VirtualKey::returnKey, {}}))));
    // Without a tray there is no icon to click: a second start opens the settings instead.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    // The tray check picks between the two texts, so the instructions match what the user can
    // actually click.
    stack->addWidget(
        row(QStringLiteral("rectangle.bottomthird.inset.filled"),
            tray ? QStringLiteral("It lives in the system tray")
                 : QStringLiteral("It runs in the background"),
            tray ? QStringLiteral("No window of its own. Click the clipboard icon in the panel for "
                                  "settings and to clear history.")
                 : QStringLiteral("No window of its own. Start Brindlo again for settings and to "
                                  "clear history.")));
    stack->addWidget(row(QStringLiteral("lock.shield"),
                         QStringLiteral("Passwords are never recorded"),
                         QStringLiteral("Anything your password manager marks as concealed is "
                                        "skipped before Brindlo reads it. Nothing ever leaves this "
                                        "computer.")));
    stack->addWidget(
        row(QStringLiteral("hand.raised"), QStringLiteral("Pasting for you"),
            QStringLiteral("Brindlo presses the paste keys in the app you were using. Where it "
                           "can't — a password prompt holds the keyboard, or the app is not an "
                           "X11 window — the item waits on the clipboard for you.")));
    stack->addStretch();

    // setWidgetResizable lets the content take the viewport's width so the details wrap at the
    // window width; horizontal scrolling is turned off, so only vertical scrolling can appear.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 8, 20, 20);
    footer->addStretch();
    auto* getStarted = new QPushButton(tr("Get Started"), this);
    // As the default button it is the one Return would press in a dialog; the shortcuts below make
    // that hold wherever the focus is.
    getStarted->setDefault(true);
    getStarted->setObjectName(QStringLiteral("getStarted"));
    footer->addWidget(getStarted);
    outer->addLayout(footer);

    const auto dismissNow = [this] {
        // Nothing happens when no callback was given.
        if (onDismiss) {
            // A copy: dismissing may destroy this view.
            const auto call = onDismiss;
            call();
        }
    };
    // With this view as the context object, the connection ends when the view is destroyed.
    connect(getStarted, &QPushButton::clicked, this, dismissNow);

    // Grown with the interface font; tall enough for the wrapped texts at that width, as far as
    // the screen has room.
    const QSize room = WindowPlacement::room(this);
    // For example, if the scaled width is 420 but the room is only 360 wide, the window is 360
    // wide, and the height is worked out for that width.
    const int wide = std::min(UIStyle::scaledToFont(width), room.width());
    // totalHeightForWidth counts the wrapped lines at that width; the footer's height is added
    // because it sits outside the scroll area.
    const int needed = stack->totalHeightForWidth(wide) + footer->sizeHint().height();
    // The height is at least the scaled base height, grown to what the texts need, and never more
    // than the room; when it is clipped, the scroll area takes the overflow.
    setFixedSize(wide, std::min(std::max(UIStyle::scaledToFont(height), needed), room.height()));
    // Return is the default action wherever the focus is; Esc closes it as it closes a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        auto* returnKey = new QShortcut(QKeySequence(key), this);
        // WindowShortcut fires whichever child of the window has the focus; Key_Enter covers the
        // keypad key.
        returnKey->setContext(Qt::WindowShortcut);
        connect(returnKey, &QShortcut::activated, this, dismissNow);
    }
}

// Builds one row parented to the view; the icon column has a fixed width, so the titles of all
// rows start at the same place.
QWidget* FirstRunView::row(const QString& symbol, const QString& title, const QString& detail) {
    auto* rowWidget = new QWidget(this);
    const QPalette& colors = palette();
    auto* layout = new QHBoxLayout(rowWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* icon = symbolLabel(symbol, 15, UIStyle::secondary(colors), rowWidget);
    icon->setFixedWidth(UIStyle::scaledToFont(22));
    // Top alignment keeps the icon beside the title line when the detail wraps onto several lines.
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, UIStyle::headline(), UIStyle::primary(colors), rowWidget));
    auto* detailLabel =
        textLabel(detail, UIStyle::subheadline(), UIStyle::secondary(colors), rowWidget);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    // Stretch 1 gives the text column all the width the icon does not use.
    layout->addLayout(texts, 1);

    // One element for assistive technology: the title and its detail.
    rowWidget->setAccessibleName(title);
    rowWidget->setAccessibleDescription(detail);
    return rowWidget;
}

} // namespace brindlo
