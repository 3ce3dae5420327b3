// The drawings of a document made by an import, as they come back from the
// items of a walk (items/item_stream.h): each container of tag 57 with its
// map, labels, strokes (in source units again) and time channel.
#ifndef ORVEL_CONVERT_DATASET_DRAWING_ITEMS_H
#define ORVEL_CONVERT_DATASET_DRAWING_ITEMS_H

#include <functional>

#include "dataset/drawing.h"
#include "items/items.h"

namespace ot::dataset {

class DrawingItemSink : public ItemSink {
public:
    // Called with each drawing once its container ends; d.resolution is the
    // map's step (source units of one code).
    explicit DrawingItemSink(std::function<void(const Drawing&)> done) : done_(std::move(done)) {}
    void beginContainer(const Item& c) override;
    void endContainer() override;
    void item(const Item& it) override;
    size_t drawings() const { return drawings_; }

private:
    std::function<void(const Drawing&)> done_;
    Drawing d_;
    int depth_ = 0, drawingDepth_ = 0, label_ = 0, group_ = 0;
    bool in_ = false, hasMap_ = false;
    double scale_ = 1, tx_ = 0, ty_ = 0;
    Label pending_;
    size_t drawings_ = 0;
};

// The drawings of a document and its text pool, in order; false with err
// when the document does not read whole.
bool documentDrawings(const uint8_t* doc, size_t size, const uint16_t* texts, size_t textUnits,
                      std::vector<Drawing>& out, std::string& err);

}  // namespace ot::dataset

#endif
