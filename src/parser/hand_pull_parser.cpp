/*
 * Reads a document handed over as bytes and reports it as a sequence of events. setInput checks
 * the version byte and the body length, and leaves the event at START_DOCUMENT or ERROR. Each call
 * to next then moves on, first through the nodes linked to the current one and, once those run
 * out, to the next top-level tag in the stream. The getters read the current node, so their values
 * belong to the latest event.
 */
#include "parser/hand_pull_parser.h"

#include <cstring>

#include "codec/output.h"

namespace orvel {

HandPullParser::HandPullParser(long handle) : context_(handle) {
    if (handle == 0) printLine("\n####$$$$ new HandPullParser\n\n");
}

// The nodes and pins go back here in the body, while context_ is still held; members are destroyed
// only afterwards.
HandPullParser::~HandPullParser() {
    abandonWalk();
    unpinBuffers();
}

void HandPullParser::abandonWalk() {
    if (current_ != nullptr) context_->abandon(current_);
    current_ = nullptr;
}

void HandPullParser::passOver(Node* node) {
    node->busy = false;
    context_->release(node);
}

// The flag keeps pins and unpins paired, so a repeated call does nothing.
void HandPullParser::pinBuffers() {
    if (pinned_) return;
    context_->document.pin(documentPin_);
    context_->imagePool.pin(imagePin_);
    context_->textPool.pin(textPin_);
    pinned_ = true;
}

void HandPullParser::unpinBuffers() {
    if (!pinned_) return;
    context_->document.unpin(documentPin_);
    context_->imagePool.unpin(imagePin_);
    context_->textPool.unpin(textPin_);
    pinned_ = false;
}

void HandPullParser::reset() {
    abandonWalk();
    unpinBuffers();
    event_ = ERROR;
    stopAt_ = nullptr;
    stream_.data = nullptr;
    stream_.size = 0;
    stream_.pos = 0;
    context_->reset();
}

void HandPullParser::setInput(const unsigned char* data, int length, bool copy) {
    // This leaves the event at ERROR, which is what the early return below reports.
    reset();
    if (length < 0 || (data == nullptr && length != 0)) {
        // Nothing is taken or read: reported like an input without a version byte.
        printLine("start parse...\n");
        printLine("version check error\n");
        return;
    }
    event_ = START_DOCUMENT;
    if (copy) {
        context_->document.copyFrom(data, length);
    } else {
        context_->document.borrow(data, length);
    }
    // Pinned only once the document buffer has its bytes, because a pin records where they are.
    pinBuffers();
    stream_.data = context_->document.data();
    stream_.size = length;
    stream_.pos = 0;
    printLine("start parse...\n");
    stopAt_ = stream_.data;
    if (stream_.atEnd() || stream_.data[stream_.pos++] != kVersionByte) {
        printLine("version check error\n");
        event_ = ERROR;
        return;
    }
    uint32_t bodyLength = 0;
    bool complete = readVarint(stream_, &bodyLength);
    int32_t remain = stream_.remaining();
    stopAt_ = stream_.data + 1;
    // The length must match the rest of the input exactly: in a five-byte document with a one-byte
    // length, that length has to be 3. Both missing and trailing bytes are refused.
    if (!complete || bodyLength != static_cast<uint32_t>(remain)) {
        printLine("data size error,dataSize=%d, remain=%d\n", static_cast<int>(bodyLength), remain);
        event_ = ERROR;
    }
}

void HandPullParser::setImageData(const unsigned char* data, int length, bool copy) {
    if (length < 0 || (data == nullptr && length != 0)) return;
    if (copy) {
        context_->imagePool.copyFrom(data, length);
    } else {
        context_->imagePool.borrow(data, length);
    }
}

void HandPullParser::setReservedData(const void*, int, bool) {}

void HandPullParser::setTextData(const unsigned short* data, int length, bool copy) {
    if (length < 0 || (data == nullptr && length != 0)) return;
    if (copy) {
        context_->textPool.copyFrom(data, length);
    } else {
        context_->textPool.borrow(data, length);
    }
}

long long HandPullParser::getLong() {
    if (current_ == nullptr) return 0;
    int64_t v;
    // Copies the stored bits without converting, so a node holding a float gives no rounded number
    // here.
    std::memcpy(&v, &current_->value, sizeof v);
    return v;
}

int HandPullParser::next() {
    if (event_ == START_DOCUMENT) {
        event_ = START_TAG;
        return event_;
    }
    if (event_ == END_TAG && getTag() == ROOT_TAG) {
        event_ = END_DOCUMENT;
        return event_;
    }
    if (current_ != nullptr) {
        // Nodes in state NONE have nothing to report and are skipped. When the chain ends in null,
        // control falls through to the stream.
        current_ = context_->pullFrom(current_);
        while (current_ != nullptr && current_->state == NONE) current_ = context_->pullFrom(current_);
        if (current_ != nullptr) {
            event_ = current_->state;
            return event_;
        }
    }
    for (;;) {
        if (current_ != nullptr) {
            if (current_->state != NONE) {
                event_ = current_->state;
                return event_;
            }
            passOver(current_);
            // Cleared so that abandonWalk cannot hand the same node back a second time.
            current_ = nullptr;
        }
        int32_t r = stream_.remaining();
        if (r == 0) {
            printLine("parse data successful\n");
            event_ = END_DOCUMENT;
            return event_;
        }
        // A record's parse can carry the position past the end, which shows up here on the next
        // turn.
        if (r < 0) {
            event_ = ERROR;
            stopAt_ = stream_.data + stream_.size;
            printLine("end data error\n");
            return event_;
        }
        uint8_t t = stream_.data[stream_.pos++];
        current_ = context_->lookup(t, nullptr);
        if (current_ == nullptr) {
            event_ = ERROR;
            // The position has already moved past the tag, so one is taken off to point at the tag
            // itself.
            stopAt_ = stream_.data + stream_.pos - 1;
            printLine("tag=%d, position=%x\n", t, static_cast<unsigned>(tell(stream_)));
            printLine("error when parse data\n");
            return event_;
        }
        current_->depth = 0;
        current_->proxyDepth = 0;
        stream_.pos += current_->parse(stream_);
    }
}

}  // namespace orvel
