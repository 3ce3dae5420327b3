/*
 * Does the bare work behind the tool's commands and returns a count of what was produced or read.
 * The two formatters push their numbers through a Sink, which runs a formatting function on a
 * fixed buffer and adds up the characters. walkJson descends through walkValue and walkArray,
 * which call each other, while parseDocument pulls events from the library until the end or an
 * error.
 */
#include "floors.h"

#include <Orvel.h>
#include <simdjson.h>

#include <charconv>

namespace orvel_tool_bench {

namespace {

// A formatting target that is reused when full, so that only the formatting is timed.
class Sink {
public:
    void put(char* (*format)(char*, char*, double), double v) {
        // The formatters add their separator without checking end, so this margin must hold the
        // longest number plus one character: 4095.938 and its space take 9.
        if (end_ - at_ < 64) flush();
        at_ = format(at_, end_, v);
    }
    std::size_t total() {
        flush();
        return total_;
    }

private:
    void flush() {
        total_ += std::size_t(at_ - buffer_);
        at_ = buffer_;
    }
    char buffer_[1 << 16];
    char* at_ = buffer_;
    char* end_ = buffer_ + sizeof buffer_;
    std::size_t total_ = 0;
};

char* shortestFloat(char* at, char* end, double v) {
    // The cast picks the float overload, which writes only the digits needed to restore a float,
    // not a double.
    char* p = std::to_chars(at, end, float(v)).ptr;
    *p = ',';
    return p + 1;
}

char* threeDecimals(char* at, char* end, double v) {
    char* p = std::to_chars(at, end, v, std::chars_format::fixed, 3).ptr;
    *p = ' ';
    return p + 1;
}

std::size_t walkValue(simdjson::ondemand::value value);

std::size_t walkArray(simdjson::ondemand::array array) {
    std::size_t n = 0;
    for (auto element : array) n += walkValue(element.value());
    return n;
}

std::size_t walkValue(simdjson::ondemand::value value) {
    switch (value.type()) {
        case simdjson::ondemand::json_type::array:
            return walkArray(value.get_array());
        case simdjson::ondemand::json_type::object: {
            std::size_t n = 0;
            for (auto field : value.get_object()) n += walkValue(field.value());
            return n;
        }
        case simdjson::ondemand::json_type::number:
            // On-demand parsing leaves a number as text until asked, so get_double is what forces
            // the conversion.
            return value.get_double().error() == simdjson::SUCCESS ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace

std::size_t formatJsonNumbers(const DataSet& set) {
    static Sink sink;
    for (std::size_t i = 0; i < set.x.size(); ++i) {
        sink.put(shortestFloat, float(set.x[i]) * 0.0625f);
        sink.put(shortestFloat, float(set.y[i]) * 0.0625f);
        sink.put(shortestFloat, float(set.pressure[i]) * 0.00390625f);
    }
    return sink.total();
}

std::size_t formatSvgNumbers(const DataSet& set) {
    static Sink sink;
    for (std::size_t t = 0; t + 1 < set.trackStart.size(); ++t) {
        // Stops one point early, so n points give n - 1 segments and none joins two tracks.
        for (std::size_t i = set.trackStart[t]; i + 1 < set.trackStart[t + 1]; ++i) {
            sink.put(threeDecimals, set.x[i] * 0.0625);
            sink.put(threeDecimals, set.y[i] * 0.0625);
            sink.put(threeDecimals, set.x[i + 1] * 0.0625);
            sink.put(threeDecimals, set.y[i + 1] * 0.0625);
            // The width follows the mean pressure of both ends: codes 128 and 128 give 2 * (0.2 +
            // 0.8) = 2, two zeros give 0.4.
            sink.put(threeDecimals, 2.0 * (0.2 + 0.8 * (set.pressure[i] + set.pressure[i + 1]) / 256.0));
        }
    }
    return sink.total();
}

std::size_t walkJson(const std::string& text) {
    simdjson::ondemand::parser parser;
    // simdjson may read beyond the end of the text, so it gets a padded copy.
    simdjson::padded_string padded(text);
    simdjson::ondemand::document doc;
    if (parser.iterate(padded).get(doc) != simdjson::SUCCESS) return 0;
    std::size_t n = 0;
    for (auto field : doc.get_object()) n += walkValue(field.value());
    return n;
}

std::size_t parseDocument(const std::vector<unsigned char>& doc) {
    PullParser* p = Orvel::Factory::newPullParser(0);
    p->setInput(doc.data(), int(doc.size()), false);
    std::size_t points = 0;
    double sum = 0;
    for (int ev = p->next(); ev != Orvel::END_DOCUMENT && ev != Orvel::ERROR; ev = p->next()) {
        const PathData* pd = ev == Orvel::VALUE ? Orvel::readPathData(p) : nullptr;
        if (!pd) continue;
        for (int i = 0; i < pd->nPointValues; ++i) sum += pd->pPoints[i];
        for (int i = 0; i < pd->nPressure; ++i) sum += pd->pPressure[i];
        points += std::size_t(pd->nPointValues / 2);
    }
    Orvel::Factory::delPullParser(p);
    // Making the result depend on the sum keeps the compiler from dropping the reads.
    return sum >= 0 ? points : 0;
}

}  // namespace orvel_tool_bench
