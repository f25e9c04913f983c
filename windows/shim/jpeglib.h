// The framework includes <jpeglib.h> inside its own namespace; on Windows the library's
// `boolean` would otherwise be the global one from the Windows headers, not that namespace's.
typedef unsigned char boolean;
#include_next <jpeglib.h>
