/* OrvelLines: where the library's output lines go.
 *
 * The library prints fixed lines as it works: progress lines during every
 * read and write, and one line naming the fault when a document is damaged
 * or a write is refused. By default they go to the process's standard output
 * (printf). A host may send them to a function of its own, or nowhere:
 *
 *     static void keep(void* user, const char* text, size_t length) { ... }
 *     orvel_set_line_sink(keep, &myLog);      // to keep(&myLog, text, length)
 *     orvel_set_line_sink(NULL, NULL);        // nowhere
 *     orvel_set_line_sink(orvel_line_sink_stdout, NULL);  // standard output again
 *
 * The lines of a successful read with a parser of its own context:
 *   newPullParser(0)      "\n####malloc PullParser\n\n", "handContext reset\n",
 *                         "\n####$$$$ new HandPullParser\n\n"
 *   setInput              "handContext reset\n", "start parse...\n"
 *   next (at the end)     "parse data successful\n"
 *   delPullParser         "\n####delete PullParser\n\n"
 * A serializer made with newSerializer(0) prints "handContext reset\n";
 * endDocument prints the section sizes "global : 0x%x, local : 0x%x"
 * without a line break. A failure adds one line naming the fault (for
 * example "TAG:0x39, s_dwSize:0x1, total:0x0\n"). The bulk page interface
 * (OrvelPage.h) prints nothing.
 *
 * One call of the sink per printed line: `text` is what standard output
 * would get (usually ending in "\n"; NUL-terminated as well), `length` its
 * bytes without the NUL. The text is valid during the call only.
 *
 * The sink is one for the whole process (for Orvel.dll, for every host of
 * the DLL in it). Set it before the first parser or serializer is made.
 * Setting it again later is safe, from any thread: every line printed
 * after orvel_set_line_sink returns goes to the new sink, and each line
 * goes whole to one sink; a line being printed on another thread at that
 * moment may still reach the one before, so keep its user data alive.
 * Objects on different contexts may be used on different threads at once:
 * the sink is then called from those threads at the same time and must be
 * safe for that. Each call of orvel_set_line_sink keeps a few bytes until
 * the process ends.
 *
 * A plain C interface (C89 and C++), with the same names and calls for
 * every compiler (MinGW and Microsoft hosts of Orvel.dll, liborvel.so).
 */
#ifndef ORVEL_LINES_H
#define ORVEL_LINES_H

#include <stddef.h>

#if defined(_WIN32)
#if defined(ORVEL_BUILDING)
#define ORVEL_LINES_API __declspec(dllexport)
#elif defined(ORVEL_STATIC)
#define ORVEL_LINES_API
#else
#define ORVEL_LINES_API __declspec(dllimport)
#endif
#else
#define ORVEL_LINES_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results. */
#define ORVEL_LINES_OK 0
/* Memory ran out: the sink before stays. */
#define ORVEL_LINES_NO_MEMORY 1

/* Receives one line: the user pointer given with it, the text and its length. */
typedef void (*OrvelLineSink)(void* user, const char* text, size_t length);

/* Sends every line printed from now on to sink(user, ...); a null sink
 * drops them. Returns ORVEL_LINES_OK or ORVEL_LINES_NO_MEMORY. */
ORVEL_LINES_API int orvel_set_line_sink(OrvelLineSink sink, void* user);

/* The default: writes the line to standard output (user is not used). */
ORVEL_LINES_API void orvel_line_sink_stdout(void* user, const char* text, size_t length);

#ifdef __cplusplus
}
#endif

#endif
