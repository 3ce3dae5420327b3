// Owning handles for the library's parsers and serializers.
#ifndef ORVEL_BENCH_ORVEL_HANDLES_H
#define ORVEL_BENCH_ORVEL_HANDLES_H

#include <Orvel.h>

#include <memory>

namespace orvel_bench {

// Ties parsers and serializers to the library's factory: the two creating functions wrap a new
// object in a unique_ptr whose deleter hands it back to the matching factory function. A null
// pointer gives an empty handle, for which no deleter runs.
struct ParserDeleter {
    void operator()(PullParser* parser) const { Orvel::Factory::delPullParser(parser); }
};

struct SerializerDeleter {
    void operator()(Serializer* serializer) const { Orvel::Factory::delSerializer(serializer); }
};

using ParserHandle = std::unique_ptr<PullParser, ParserDeleter>;
using SerializerHandle = std::unique_ptr<Serializer, SerializerDeleter>;

inline ParserHandle newParser() { return ParserHandle(Orvel::Factory::newPullParser(0)); }

inline SerializerHandle newSerializer() { return SerializerHandle(Orvel::Factory::newSerializer(0)); }

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ORVEL_HANDLES_H
