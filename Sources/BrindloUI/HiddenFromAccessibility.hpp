#pragma once

class QWidget;

namespace brindlo {

/// Marks decorations that repeat what is said elsewhere (a key cap beside a field, a count,
/// arrow hints) so assistive technology passes over them: their accessible object reports
/// itself invisible and nameless.
class HiddenFromAccessibility final {
public:
    HiddenFromAccessibility() = delete;

    static void hide(QWidget* widget);
    static bool isHidden(const QWidget* widget);
};

} // namespace brindlo
