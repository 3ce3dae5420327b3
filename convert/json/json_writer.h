// Writes the JSON form (docs/json.md) item by item as the items come, through
// the tool's buffered writer: containers are opened and closed around their
// children, nothing is held but the open containers.
#ifndef ORVEL_CONVERT_JSON_JSON_WRITER_H
#define ORVEL_CONVERT_JSON_JSON_WRITER_H

#include <string>
#include <vector>

#include "base/base.h"
#include "items/items.h"

namespace ot {

// The JSON text of a float value: the number with the fewest digits that reads
// back as the same float (as nlohmann-json writes the double of that text), or
// "NaN", "Infinity", "-Infinity", "0xXXXXXXXX" as strings.
void putJsonFloat(OutputBuffer& out, uint32_t bits);
// The same for a number that is never NaN or infinite.
void putJsonNumber(OutputBuffer& out, float f);

class JsonWriter : public ItemSink {
public:
    explicit JsonWriter(OutputBuffer& out) : out_(out) {}

    void begin();
    void beginContainer(const Item& it) override;
    void endContainer() override;
    void item(const Item& it) override;
    void end();

private:
    void startItem();
    void text(std::string_view s) {
        out_.put(s);
        column_ += s.size();
    }
    void newline(int indent);
    void head(const Item& it);
    void number(float f);
    void floatValue(uint32_t bits);
    template <typename Element>
    void array(const Element* v, size_t n);
    static size_t format(float f, char* buf);
    static size_t format(uint32_t bits, char* buf);
    static size_t format(uint8_t verb, char* buf);
    static size_t format(int32_t v, char* buf);
    // A channel record's fields (docs/json.md), when its bytes are one.
    bool channel(const std::vector<uint8_t>& bytes);

    OutputBuffer& out_;
    size_t column_ = 0;
    int indent_ = 4;             // of the next item
    std::vector<bool> written_;  // per open level: an item is already written
    char scratch_[64];
};

}  // namespace ot

#endif
