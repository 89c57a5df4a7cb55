#pragma once

#include <QAbstractUndoItem>

#include <utility>

namespace tarnwick {

// A value that belongs to an editor's text, such as the encoding it was read in: given to the
// replacement of that text (ReplaceText), it is set back and forth as the replacement is undone
// and redone.
template <class Value>
class UndoneWithText final : public QAbstractUndoItem {
  public:
    UndoneWithText(Value& value, Value before, Value after)
        : value_(value), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override { value_ = before_; }
    void redo() override { value_ = after_; }

  private:
    Value& value_;
    const Value before_;
    const Value after_;
};

}  // namespace tarnwick
