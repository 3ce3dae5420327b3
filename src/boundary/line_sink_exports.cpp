// The C interface of OrvelLines.h: the process's line sink.
#include "OrvelLines.h"
#include "codec/output.h"

extern "C" {

ORVEL_LINES_API int orvel_set_line_sink(OrvelLineSink sink, void* user) {
    return orvel::setLineSink(sink, user) ? ORVEL_LINES_OK : ORVEL_LINES_NO_MEMORY;
}

ORVEL_LINES_API void orvel_line_sink_stdout(void* user, const char* text, size_t length) {
    orvel::stdoutLineSink(user, text, length);
}

}  // extern "C"
