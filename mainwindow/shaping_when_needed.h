#pragma once

#include <QObject>
#include <QStringView>

class QPlainTextEdit;

namespace tarnwick {

// Whether any character of `text` may look different unshaped: all but the printable ASCII,
// Latin-1 and Chinese, Japanese and Korean ranges, whose glyphs Qt places one by one just as
// HarfBuzz does with the editors' fonts.
bool NeedsShaping(QStringView text);

// On every change Qt lays the whole line out again, and shaping its text is half of that in a
// line of a megabyte. So while the editor holds only text that looks the same unshaped, its font
// skips shaping; from the first character that needs it (Arabic, a combining mark, an emoji) the
// font shapes again, until the whole text is replaced. Only the font's style strategy changes.
// A text of more than 4 M characters is always shaped.
class ShapingWhenNeeded : public QObject {
  public:
    explicit ShapingWhenNeeded(QPlainTextEdit& editor);

    bool Shapes() const { return needed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Changed(int position, int added);
    void Apply();

    QPlainTextEdit& editor_;
    bool needed_ = false;
};

}  // namespace tarnwick
