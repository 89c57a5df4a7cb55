#pragma once

#include <QRadioButton>

namespace tarnwick {

// An option of the flat option group: only a mouse click selects it. The arrow keys move the
// focus among its group, wrapping, without selecting; the space bar does nothing. The whole
// control takes the click, not only its mark and text.
class FlatOption : public QRadioButton {
    Q_OBJECT

  public:
    using QRadioButton::QRadioButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace tarnwick
