// The version block of the program file: a marker followed by pairs of
// NUL-terminated strings (name, value), ended by an empty name, in a section of its
// own. TIFileInfo reads it from that section, found through the file's section
// headers, or by scanning a file's bytes for the marker. This object is linked straight into
// the programs that carry a version block (not through a static library, which
// would leave an unreferenced object out).
#include "versioninfo.h"

extern "C" {
extern const char plsqledVersionBlock[];
__attribute__((used, section(".plsqled_version"))) const char plsqledVersionBlock[] =
    "\x7F" "PLSQLED-" "VERSIONINFO" "\x01"
    "CompanyName\0" "plsqled developers\0"
    "FileDescription\0" "plsqled - workstation for Oracle database developers and administrators\0"
    "FileVersion\0" PLSQLED_FILE_VERSION "\0"
    "InternalName\0" "plsqled\0"
    "LegalCopyright\0" "Copyright (C) plsqled developers\0"
    "LegalTrademarks\0" "\0"
    "OriginalFilename\0" "plsqled\0"
    "ProductName\0" "plsqled\0"
    "ProductVersion\0" PLSQLED_PRODUCT_VERSION "\0"
    "Comments\0" "Works against Oracle databases and an embedded simulated Oracle server\0"
    "\0";
}
