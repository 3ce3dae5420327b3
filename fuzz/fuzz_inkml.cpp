// libFuzzer target: hostile InkML through convert/inkml's reader and writer. An
// input that reads must replay as a document, that document must be written
// as InkML, and when nothing was left out that InkML must read back as the
// same document (InkML -> document -> InkML -> document).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inkml/inkml.h"
#include "items/items.h"
#include "quiet_stdout.h"
#include "records/records.h"

namespace {

ot::Output toDocument(const ot::ItemDoc& items) {
    ot::Output o;
    ot::replay(items, o);
    return o;
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "orvel fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (orvel_fuzz::silenceStdout(), true);
    (void)quiet;
    ot::ItemDoc items;
    ot::inkml::Report read;
    std::string err;
    if (!ot::inkml::inkmlToItems(std::string(reinterpret_cast<const char*>(data), size), items, read, err)) {
        if (err.empty()) finding("a refused file without a message");
        return 0;
    }
    ot::Output first = toDocument(items);
    ot::ItemDoc decoded;
    std::vector<std::string> warnings;
    if (!ot::outputToItems(first, decoded, err, warnings))
        finding("a document made from InkML does not read");
    ot::inkml::Report written;
    std::string xml = ot::inkml::itemsToInkml(decoded, written);
    ot::ItemDoc back;
    ot::inkml::Report again;
    if (!ot::inkml::inkmlToItems(xml, back, again, err)) finding("the InkML written does not read back");
    if (written.lost.empty() && toDocument(back).doc != first.doc)
        finding("the InkML written does not give the document back");
    return 0;
}
