// What the page tests compare: a page as plain vectors, read event by event
// through the public pull parser (as a host of Orvel.h reads it, with the
// attribute and transform rules of Python's Document.strokes()), or taken
// from an OrvelPage; and random documents and pages to compare them on.
#ifndef ORVEL_TESTS_PAGE_PAGE_MODEL_H
#define ORVEL_TESTS_PAGE_PAGE_MODEL_H

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "support/page_input.h"
#include "support/test_support.h"

namespace orvel_test {

struct ModelStroke {
    int tag = 0;
    int container = 0;
    std::vector<float> points;  // x, y interleaved
    std::vector<float> pressure;
    std::vector<uint8_t> verbs;
    int attributeFlags = 0;
    int32_t attributeInt = 0;
    float attributeFraction = 0;
    std::optional<std::array<double, 6>> transform;
    bool operator==(const ModelStroke&) const = default;
};

struct ModelContainer {
    int tag = 0;
    int parent = -1;
    std::optional<std::array<float, 6>> transform;  // its own
    int attributeFlags = 0;                         // its own
    int32_t attributeInt = 0;
    float attributeFraction = 0;
    bool operator==(const ModelContainer&) const = default;
};

struct ModelPage {
    bool damaged = false;
    std::vector<ModelStroke> strokes;
    std::vector<ModelContainer> containers;
    bool operator==(const ModelPage&) const = default;
};

// The events of the document on a fresh parser (pools lent), turned into a
// page: every stroke the parser reports, with what it is under.
ModelPage pageByEvents(const Bytes& document, const Bytes& images = {},
                       const std::vector<uint16_t>& texts = {});
// An OrvelPage as vectors (its arrays checked for consistency on the way).
ModelPage pageOf(const OrvelPage& page);
std::string describe(const ModelPage& page);

// A random document written through the serializer: nested containers and
// shapes, tracks, outlines, bare points, attributes, transforms and values;
// with `rare`, also rectangles, sources and candidates. Its pools in *images
// and *texts.
Bytes randomDocument(std::mt19937& rng, bool rare, Bytes* images, std::vector<uint16_t>* texts);

// A random page for the writer: containers in the order they open, strokes
// on the format's grid (so that they read back exactly).
PageInput randomPage(std::mt19937& rng);
// What the page must read back as once written.
ModelPage pageOfInput(const PageInput& in);
// The document a new serializer gives for the calls OrvelPage.h describes
// for the page.
Bytes serializerBytes(const OrvelPage& page);

}  // namespace orvel_test

#endif
