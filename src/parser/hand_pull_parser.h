// The pull parser: checks a document's header and walks its body one event
// per next().
#ifndef ORVEL_PARSER_HAND_PULL_PARSER_H
#define ORVEL_PARSER_HAND_PULL_PARSER_H

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "context/hand_context.h"

namespace orvel {

class HandPullParser final : public ::PullParser {
public:
    explicit HandPullParser(long handle);
    ~HandPullParser() override;

    void reset() override;
    void setInput(const unsigned char* data, int length, bool copy) override;
    void setImageData(const unsigned char* data, int length, bool copy) override;
    void setReservedData(const void* data, int length, bool copy) override;
    void setTextData(const unsigned short* data, int length, bool copy) override;
    int getEventType() override { return event_; }
    int next() override;
    int getTag() override { return current_ != nullptr ? current_->eventTag : ROOT_TAG; }
    int getValueType() override { return current_ != nullptr ? current_->valueType : VALUE_NONE; }
    int getInt() override { return current_ != nullptr ? current_->value.i : 0; }
    long long getLong() override;
    float getFloat() override { return current_ != nullptr ? current_->value.f : 0.0f; }
    double getDouble() override { return getFloat(); }
    int getBytesLength() override { return current_ != nullptr ? current_->value.bytes.length : 0; }
    const unsigned char* getBytes() override {
        return current_ != nullptr ? current_->value.bytes.data : nullptr;
    }
    long getContext() override { return handleOf(context_.get()); }

    HandContext* context() const { return context_.get(); }
    // After ERROR: where the read stopped (the first failed read of a record,
    // a top-level tag without a record kind, or the header's byte), in the
    // document or the image pool; null when nothing was read.
    const uint8_t* errorPoint() const {
        return context_->readStop() != nullptr ? context_->readStop() : stopAt_;
    }

private:
    // Hands back the nodes of a walk that stops before the end of its document.
    void abandonWalk();
    // A top-level node that reports nothing is finished once it is passed over.
    void passOver(Node* node);
    // While a walk is in progress, the context's document buffer and pools
    // are pinned: a serializer on the context may replace their storage
    // meanwhile, and the walk's records and values point into it. A pin
    // records where the document's bytes are, so that a serializer on the
    // context leaves storage of its own alone while the walk reads it.
    void pinBuffers();
    void unpinBuffers();

    ContextRef context_;  // first: given up after everything else
    Node* current_ = nullptr;
    int32_t event_ = ERROR;
    ByteStream stream_;
    const uint8_t* stopAt_ = nullptr;
    bool pinned_ = false;
    BufferPin documentPin_;
    BufferPin imagePin_;
    BufferPin textPin_;
};

}  // namespace orvel

#endif
