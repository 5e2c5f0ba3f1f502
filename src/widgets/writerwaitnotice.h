// A small notice over the program while a save waits for other workstations to finish theirs:
// the window would otherwise look frozen for as long as the wait lasts.
#pragma once

class QWidget;

namespace WriterWaitNotice {
// Shows the notice whenever a write transaction waits longer than WriterQueue::NoticeAfter.
void install();
// The notice while it is shown (tests), else null.
QWidget *shown();
}
