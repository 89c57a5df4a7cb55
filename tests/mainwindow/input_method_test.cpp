/*
 * Checks when focus on an editor switches the desktop's input method. The rule is first tested
 * alone, with focus calls made by hand, and then through a real window whose editors gain and lose
 * focus; both talk to a fake platform that records the requests in order. The last test uses the
 * real Linux platform, which offers no switching, and shows that composed text still reaches the
 * editor.
 */
#include <QPlainTextEdit>
#include <QtTest>

#include "mainwindow/input_method.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

const QString kPinyin = QStringLiteral("中文 (简体) - 微软拼音");

// Records what the rule asks of the desktop.
class FakeInputMethods final : public InputMethodPlatform {
  public:
    FakeInputMethods(bool canSwitch, QString standard, QStringList loaded)
        : canSwitch_(canSwitch), standard_(std::move(standard)), loaded_(std::move(loaded)) {}

    bool CanSwitch() const override { return canSwitch_; }
    QString DefaultInputMethod() const override { return standard_; }
    QStringList LoadedInputMethods() const override { return loaded_; }
    void SwitchTo(const QString& inputMethod) override { calls << "switch to " + inputMethod; }
    void SwitchToDefaultLayout() override { calls << "default layout"; }

    // One entry for each request, in the order made, so tests can compare the order as well as the
    // number.
    QStringList calls;

  private:
    bool canSwitch_;
    QString standard_;
    QStringList loaded_;
};

}  // namespace

class InputMethodTest : public QObject {
    Q_OBJECT

  private slots:
    void ruleSwitchesOnlyWhereItApplies_data() {
        QTest::addColumn<bool>("canSwitch");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("calls");  // on focus in, then on focus out
        QTest::newRow("nothing to switch")
            << false << "US" << QStringList{"Pinyin"} << QStringList{};
        // Already being on the wanted method, whatever the case of its name, means there is
        // nothing to switch or to restore.
        QTest::newRow("default already, other case")
            << true << "PINYIN" << QStringList{"Pinyin"} << QStringList{};
        // Matching ignores case, but the request carries the rule's own spelling, "Pinyin", and
        // not the loaded "PINyin".
        QTest::newRow("loaded, any case") << true << "US" << QStringList{"US", "PINyin"}
                                          << QStringList{"switch to Pinyin", "default layout"};
        // When the wanted method is not loaded, gaining focus falls back to the default layout,
        // and losing it asks for that again.
        QTest::newRow("not loaded") << true << "US" << QStringList{"US", "Wubi"}
                                    << QStringList{"default layout", "default layout"};
    }
    void ruleSwitchesOnlyWhereItApplies() {
        QFETCH(bool, canSwitch);
        QFETCH(QString, standard);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, calls);
        FakeInputMethods platform(canSwitch, standard, loaded);
        InputMethodRule rule(platform, "Pinyin");
        rule.FocusIn();
        rule.FocusOut();
        QCOMPARE(platform.calls, calls);
    }

    void editorsSwitchOnFocusAndRestoreOnLoss() {
        FakeInputMethods platform(true, "US", {"US", kPinyin});
        TForm1 window(platform);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(platform.calls.isEmpty());  // the focus starts on an option

        Controls(window).Memo1->setFocus();
        QTRY_COMPARE(platform.calls, QStringList{"switch to " + kPinyin});
        Controls(window).Memo2->setFocus();
        // The first editor's loss is handled before the second one's gain; the other order would
        // leave the default layout active while typing in Memo2.
        QTRY_COMPARE(platform.calls, (QStringList{"switch to " + kPinyin, "default layout",
                                                  "switch to " + kPinyin}));
        Controls(window).FlatRadioButton1->setFocus();
        // Three requests so far; moving to an option adds just the restoring one.
        QTRY_COMPARE(platform.calls.size(), 4);
        QCOMPARE(platform.calls.back(), QStringLiteral("default layout"));
    }

    void linuxOffersNoSwitching() {
        QVERIFY(!SystemInputMethods().CanSwitch());
        TForm1 window;
        window.show();
        Controls(window).Memo1->setFocus();
        QVERIFY(Controls(window).Memo1->testAttribute(Qt::WA_InputMethodEnabled));
        // The system's input method composes, then commits; only the commit is text.
        QInputMethodEvent composing(QStringLiteral("zhongwen"), {});
        // Composing text is only a preview shown in place, so the document must still be empty
        // after it.
        QApplication::sendEvent(Controls(window).Memo1, &composing);
        QCOMPARE(Controls(window).Memo1->toPlainText(), QString());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(Controls(window).Memo1, &commit);
        QCOMPARE(Controls(window).Memo1->toPlainText(), QStringLiteral("中文"));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::InputMethodTest)
#include "input_method_test.moc"
