// libFuzzer target: hostile documents and pools through orvel svg's drawing
// (convert/render), with each empty pool given or missing (the first byte's
// low bits), so that the placeholders of a missing pool's sources are walked
// too; and the missing pool's note of a failed walk (what the messages say).
// The input is framed as fuzz_parse's (parse_input.h).
#include <cstddef>
#include <cstdint>

#include "base/base.h"
#include "fuzz_target.h"
#include "parse_input.h"
#include "records/records.h"
#include "render/render.h"

namespace orvel_fuzz {
namespace {

constexpr uint8_t kImagesMissing = 1, kTextsMissing = 2;

class RenderRun {
public:
    RenderRun(const uint8_t* data, size_t size) : in_(splitParseInput(data, size)) {}

    void run() {
        ot::DocumentBytes bytes;
        bytes.document = ot::ByteSpan{in_.document.data(), static_cast<size_t>(in_.document.size())};
        bytes.images = ot::ByteSpan{in_.image.data(), static_cast<size_t>(in_.image.size())};
        bytes.texts = in_.text.data();
        bytes.textUnits = static_cast<size_t>(in_.text.size());
        if ((in_.mode & kImagesMissing) != 0 && in_.image.size() == 0)
            bytes.missingImages = "doc.orvel.images";
        if ((in_.mode & kTextsMissing) != 0 && in_.text.size() == 0) bytes.missingTexts = "doc.orvel.texts";
        ot::CommandIo io;
        ot::OutputBuffer out;
        ot::runOnDeepStack([&] {
            ot::writeSvg("doc.orvel", bytes, out, nullptr, io);
            ot::RecordVisitor nothing;
            ot::RecordFramer framer(bytes);
            if (!framer.walk(nothing)) (void)ot::missingPoolNote(bytes, framer.error().missingPool);
        });
    }

private:
    ParseInput in_;
};

}  // namespace
}  // namespace orvel_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return orvel_fuzz::initializeTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvel_fuzz::runInput<orvel_fuzz::RenderRun>(data, size);
}
