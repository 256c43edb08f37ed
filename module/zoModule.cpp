// module/zoModule.cpp — the library's version. The library has no start-up
// or shut-down work of its own: it keeps no global state.
#include "zoVersion.h"

const char* zoUnDataVersion() { return ZOUNDATA_VERSION_STRING; }
