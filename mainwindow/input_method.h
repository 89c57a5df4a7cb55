#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tarnwick {

// What the desktop offers for switching input methods per editor. The editors' rule (switch to
// the named input method on focus, back to the default layout after) is the window's, and is
// tested through a fake platform; only a desktop that lets a program switch needs an
// implementation that does something, so Linux's does nothing and the rule never applies there.
class InputMethodPlatform {
  public:
    virtual ~InputMethodPlatform() = default;
    // False where input methods cannot be switched by the program, or none is loaded.
    virtual bool CanSwitch() const = 0;
    virtual QString DefaultInputMethod() const = 0;  // the one active at start-up
    virtual QStringList LoadedInputMethods() const = 0;
    virtual void SwitchTo(const QString& inputMethod) = 0;
    virtual void SwitchToDefaultLayout() = 0;
};

// On Linux the desktop's input method framework (IBus, Fcitx) belongs to the user: Qt hands
// input-method text to the editors, and nothing here may switch it.
class LinuxInputMethods final : public InputMethodPlatform {
  public:
    bool CanSwitch() const override { return false; }
    QString DefaultInputMethod() const override { return {}; }
    QStringList LoadedInputMethods() const override { return {}; }
    void SwitchTo(const QString&) override {}
    void SwitchToDefaultLayout() override {}
};

InputMethodPlatform& SystemInputMethods();

// An editor's named input method: switched on while the editor has the focus, when it differs
// (ignoring case) from the default one; the default keyboard layout returns on focus loss.
class InputMethodRule : public QObject {
  public:
    InputMethodRule(InputMethodPlatform& platform, QString wanted, QObject* parent = nullptr);

    void FocusIn();
    void FocusOut();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Applies() const;

    InputMethodPlatform& platform_;
    QString wanted_;
};

}  // namespace tarnwick
