// How every one-line text field of the program behaves, installed once for the whole application:
// - when the program or the keyboard (Tab, Enter, a shortcut, returning to the window) puts the
//   focus into a field, its whole text is selected, so typing replaces it; a mouse click keeps
//   the caret where it was clicked;
// - a text the program loads into a field that has no focus shows its beginning;
// - passwords are shown as "*".
#pragma once

namespace TextFields {
// Safe to call more than once; needs the QApplication.
void install();
}
