#pragma once

#include <QCheckBox>
#include <QPainter>
#include <QStyleOptionButton>

namespace tarnwick {

// A check box in the flat look of the options: a white box with a thin black frame, and a
// black square in it when ticked. The whole control takes the click.
class FlatCheckBox : public QCheckBox {
  public:
    explicit FlatCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {
        setStyleSheet(QStringLiteral(
            "QCheckBox::indicator { width: 9px; height: 9px; border: 1px solid black;"
            " background: white; }"));
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QCheckBox::paintEvent(event);
        if (!isChecked()) {
            return;
        }
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter(this).fillRect(box.adjusted(3, 3, -3, -3), Qt::black);
    }

    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace tarnwick
