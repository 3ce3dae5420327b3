// The ink page read by the incremental reader, fed in chunks of a given
// size as a pipe or a download would hand them over, with the same work per
// value as the pull parser's read (readInkValue).
#ifndef ORVEL_BENCH_INCREMENTAL_READ_H
#define ORVEL_BENCH_INCREMENTAL_READ_H

#include <cstddef>
#include <vector>

#include "incremental/incremental_reader.h"
#include "orvel_ink.h"

namespace orvel {
// readInkValue finds it beside the reader's class.
inline const PathData* strokeOf(IncrementalReader& reader) { return reader.pathData(); }
}  // namespace orvel

namespace orvel_bench {

// Feeds `document` in chunks of `chunk` bytes; returns the last event.
template <typename Consumer>
[[gnu::noinline]] int readIncrementally(orvel::IncrementalReader& reader,
                                        const std::vector<unsigned char>& document, std::size_t chunk,
                                        Consumer& consumer) {
    reader.restart();
    std::size_t fed = 0;
    for (;;) {
        int event = reader.next();
        if (event == Orvel::VALUE) {
            readInkValue(reader, consumer);
        } else if (event == orvel::IncrementalReader::NEED_INPUT) {
            std::size_t n = document.size() - fed < chunk ? document.size() - fed : chunk;
            if (n == 0) reader.finish();
            reader.feed(document.data() + fed, n);
            fed += n;
        } else if (event == Orvel::END_DOCUMENT || event == Orvel::ERROR) {
            return event;
        }
    }
}

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_INCREMENTAL_READ_H
