#pragma once
// What the display stack keeps for the life of the process (SDL, the GL dispatch library and
// Mesa's driver under it, fontconfig's parsed configuration), as LeakSanitizer suppressions.
// Every executable built with AddressSanitizer hands them to the sanitizer.

inline constexpr const char* kDisplayStackLeakSuppressions =
    "leak:libSDL2-2.0.so\nleak:libGLdispatch.so\nleak:swrast_dri.so\nleak:kms_swrast_dri.so\n"
    "leak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libglapi.so\nleak:libgbm.so\nleak:libLLVM\n"
    "leak:libfontconfig.so\n";
