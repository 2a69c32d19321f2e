#pragma once

#include <QString>
#include <QWidget>

namespace brindlo {

/// A small key label: the text on a rounded, lightly filled cap with a thin border.
class KeyCap final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
};

} // namespace brindlo
