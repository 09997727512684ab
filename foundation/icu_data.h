// ICU's common data, carried deflated by the Windows programs.
#pragma once

#ifdef _WIN32
// Inflates the data and hands it to ICU, once per process; false when it cannot be had (the
// value library then does not start). Call it before ICU's first use.
bool QKIcuDataSetUp();
#endif
