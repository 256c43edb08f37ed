// module/zoExport.h — the export macros of the three shared libraries.
//
// Everything builds with hidden visibility; a declaration marked with one of
// these macros is part of its library's public interface (and is also listed
// in that library's export map). On this platform exporting and importing
// are the same attribute, so one macro serves the library and its hosts.
#ifndef ZOUNDATA_MODULE_ZOEXPORT_H_
#define ZOUNDATA_MODULE_ZOEXPORT_H_

#define ZO_VISIBLE __attribute__((visibility("default")))

// The class-library and run-time stand-ins (libzoUnDataPlatform).
#define ZOPLATFORM_API ZO_VISIBLE
// The storage library (libzoSSFile).
#define ZOSSFILE_API ZO_VISIBLE
// The store, the journal and the folder builder (libzoUnData).
#define ZOUNDATA_API ZO_VISIBLE

#endif  // ZOUNDATA_MODULE_ZOEXPORT_H_
