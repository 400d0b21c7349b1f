#pragma once

/** Registers the open editor's per-second benchmarks, idle and with audio (needs the GUI
    initialiser and, for the editor to count as showing, a display). */
void registerEditorSecondsBenchmarks();
