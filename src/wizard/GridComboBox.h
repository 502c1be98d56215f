#pragma once
// A combo box that lives in a grid's cell: the mouse wheel over it scrolls
// the grid unless the box has the focus (clicked, or reached with Tab), so
// a choice never changes under a pointer that only passed by.
#include <QComboBox>
#include <QWheelEvent>

namespace qm {

class TGridComboBox : public QComboBox {
 public:
  explicit TGridComboBox(QWidget* parent = nullptr) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (!hasFocus()) {
      event->ignore();  // goes on to the grid, which scrolls
      return;
    }
    QComboBox::wheelEvent(event);
  }
};

}  // namespace qm
