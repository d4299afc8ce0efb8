#pragma once
// Letter case by the system's ANSI code page, for every case-blind comparison of the engine.

namespace vantrell {

// Makes the system's rule the one of core/util/ansi_case.h; called once at start-up.
void InstallWin32CaseRule();

}  // namespace vantrell
