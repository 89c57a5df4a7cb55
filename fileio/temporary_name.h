#pragma once

#include <functional>
#include <string>

namespace tarnwick {

// A file of ours that has a name only for a moment (a save's new file before the rename) must
// not outlive an interrupted program: while one is kept here, a signal that ends the program
// removes it first (see ending_signals). One name at a time.
namespace temporary_name {

// Runs make (true when it made the name) with the ending signals deferred, so that none can come
// between the name's making and its keeping here.
bool Make(int folder, const std::string& name, const std::function<bool()>& make);

// Called once the name is gone (renamed or removed).
void Forget();

}  // namespace temporary_name
}  // namespace tarnwick
