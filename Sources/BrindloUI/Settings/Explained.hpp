#pragma once

#include <QWidget>

class QLabel;

namespace brindlo {

/// A control with its explanation under it, in the caption font and the secondary colour.
class Explained final : public QWidget {
    Q_OBJECT

public:
    Explained(QWidget* control, const QString& text, QWidget* parent = nullptr);

    QLabel* caption() const { return label; }

private:
    QLabel* label;
};

} // namespace brindlo
