// A program's viewer told to the test hook: its state and links, and the
// "page" and "painted" events of each page it shows.
#pragma once

class TqrvHTML;

// Nothing when the hook is off. The viewer's OnProcessing is taken over
// (a handler already set still runs first).
void RegisterViewerHook(TqrvHTML& viewer);
