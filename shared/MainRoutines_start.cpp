/*
 * Runs the start units in a fixed order and reports success.
 */
#include "MainRoutines.h"

#include <exception>

#include "AppPaths.h"
#include "DosPath.h"
#include "Forms.h"
#include "Printers.h"
#include "TestHook.h"
#include "TextMeasure.h"

bool InitProgramUnits(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    InitApplicationStyle();
    RegisterFontSubstitutes();
    InitTestHook();
    InitPrinters();
    // Only the paths unit is guarded; an exception from an earlier unit passes on to the caller.
    try {
        InitPathsUnit();
    } catch (const std::exception& e) {
        Application->ShowException(e.what());
        return false;
    }
    return true;
}
