#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

// The benchmarks' shared fixtures hold windows, which must go before the QApplication does: a
// function's static is destroyed only after main returns, and its widget then crashes the
// program on its way out. One of these, made right after the QApplication, destroys them first.
class WindowFixtures {
  public:
    WindowFixtures() { current_ = this; }
    ~WindowFixtures() {
        while (!kept_.empty()) {
            kept_.pop_back();
        }
        current_ = nullptr;
    }
    WindowFixtures(const WindowFixtures&) = delete;
    WindowFixtures& operator=(const WindowFixtures&) = delete;

    template <class Fixture, class... Arguments>
    static Fixture& Make(Arguments&&... arguments) {
        auto fixture = std::make_shared<Fixture>(std::forward<Arguments>(arguments)...);
        current_->kept_.push_back(fixture);
        return *fixture;
    }

  private:
    static inline WindowFixtures* current_ = nullptr;
    std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace tarnwick
