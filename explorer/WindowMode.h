#pragma once

class ExplorerRun;

// Flies `run` in the explorer's window, where the user steers, until Escape, the close box or
// the end of a batch run. Throws GeneralException when no window can be opened.
void RunInWindow(ExplorerRun& run);
