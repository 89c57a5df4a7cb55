#pragma once

#include <functional>
#include <string>

namespace tarnwick {

// A file of ours that has a name only for a moment (a save's new file before the rename) must
// not outlive an interrupted program: while one is kept here, SIGINT, SIGTERM and SIGHUP remove
// it before the program ends as the signal would end it. Signals that were ignored or handled
// otherwise at the time stay so. One name at a time.
namespace temporary_name {

// Runs make (true when it made the name) with the signals held back, so that none can come
// between the name's making and its keeping here.
bool Make(int folder, const std::string& name, const std::function<bool()>& make);

// Called once the name is gone (renamed or removed).
void Forget();

}  // namespace temporary_name
}  // namespace tarnwick
