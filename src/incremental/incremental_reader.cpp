#include "incremental/incremental_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "codec/output.h"
#include "incremental/record_extent.h"

namespace orvel {

namespace {

// Bytes read before the window are dropped once there are at least this many
// and no fewer than the bytes after them, so that every byte moves at most once.
constexpr size_t kDropThreshold = 64 * 1024;
// Room kept past a record of known size that is being assembled, for the
// chunk that completes it and the start of the next one.
constexpr size_t kAssemblySlack = 256 * 1024;
// A record up to this size may keep all its values in the stroke pools until
// its end (they are handed back before the next record); the values of a
// larger one are handed back at every event, so that the pools never hold
// more than one event's.
constexpr size_t kPooledRecord = 1024 * 1024;

}  // namespace

IncrementalReader::IncrementalReader() : context_(0) {
    // The stroke pools are sized for one record at a time, never for the
    // whole document (see walkTopLevel).
    context_->presizeLimit = 0;
    restart();
}

IncrementalReader::~IncrementalReader() { abandonWalk(); }

void IncrementalReader::abandonWalk() {
    if (current_ != nullptr) context_->abandon(current_);
    current_ = nullptr;
}

void IncrementalReader::setImageData(const uint8_t* data, int32_t length, bool copy) {
    if (length < 0 || (data == nullptr && length != 0)) return;
    if (copy) {
        context_->imagePool.copyFrom(data, length);
    } else {
        context_->imagePool.borrow(data, length);
    }
}

void IncrementalReader::setTextData(const uint16_t* data, int32_t units, bool copy) {
    if (units < 0 || (data == nullptr && units != 0)) return;
    if (copy) {
        context_->textPool.copyFrom(data, units);
    } else {
        context_->textPool.borrow(data, units);
    }
}

void IncrementalReader::restart() {
    abandonWalk();
    window_.clear();
    pending_.clear();
    stream_.pos = 0;
    base_ = 0;
    finished_ = false;
    beginDocument();
}

bool IncrementalReader::nextDocument() {
    if (!headerRead_ || event_ != END_DOCUMENT) return false;
    abandonWalk();
    inFlight_ = false;
    absorbPending();
    // The next document's offsets count from its first byte.
    size_t end = static_cast<size_t>(documentEnd_ - base_);
    window_.erase(window_.begin(),
                  window_.begin() + static_cast<std::ptrdiff_t>(std::min(end, window_.size())));
    base_ = 0;
    stream_.pos = 0;
    beginDocument();
    return true;
}

void IncrementalReader::beginDocument() {
    inFlight_ = false;
    context_->reset();
    stream_.data = window_.data();
    stream_.size = 0;
    stream_.pos = 0;
    documentEnd_ = -1;
    bodyLength_ = 0;
    event_ = NEED_INPUT;
    needed_ = 1;
    awaiting_ = 0;
    rewindEachEvent_ = false;
    errorOffset_ = -1;
    errorInImages_ = false;
    headerRead_ = false;
    printLine("start parse...\n");
}

void IncrementalReader::feed(const uint8_t* data, size_t n) {
    if (n == 0 || data == nullptr) return;
    std::vector<uint8_t>& into = inFlight_ ? pending_ : window_;
    into.insert(into.end(), data, data + n);
}

void IncrementalReader::finish() { finished_ = true; }

long long IncrementalReader::getLong() const {
    if (current_ == nullptr) return 0;
    int64_t v;
    std::memcpy(&v, &current_->value, sizeof v);
    return v;
}

const ::PathData* IncrementalReader::pathData() const {
    int tag = getTag();
    if ((tag != kTagTrack && tag != kTagOutline) || event_ != VALUE || getValueType() != VALUE_INT)
        return nullptr;
    if (sizeof(void*) <= sizeof(int)) {
        return reinterpret_cast<const ::PathData*>(static_cast<uintptr_t>(static_cast<unsigned>(getInt())));
    }
    return reinterpret_cast<const ::PathData*>(static_cast<uintptr_t>(getLong()));
}

int64_t IncrementalReader::trailingBytes() const {
    if (documentEnd_ < 0) return 0;
    int64_t held = base_ + static_cast<int64_t>(window_.size() + pending_.size());
    return held > documentEnd_ ? held - documentEnd_ : 0;
}

void IncrementalReader::dropConsumed() {
    size_t pos = static_cast<size_t>(stream_.pos);
    if (pos == 0) return;
    if (pos < window_.size() && (pos < kDropThreshold || pos < window_.size() - pos)) return;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(pos));
    base_ += static_cast<int64_t>(pos);
    stream_.pos = 0;
}

void IncrementalReader::absorbPending() {
    dropConsumed();
    if (pending_.empty()) return;
    window_.insert(window_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

int IncrementalReader::fail(int64_t offset) {
    event_ = ERROR;
    errorOffset_ = offset;
    errorInImages_ = false;
    return event_;
}

void IncrementalReader::noteErrorPoint() {
    const uint8_t* at = context_->readStop();
    const uint8_t* images = context_->imagePool.data();
    if (at == nullptr) {
        errorOffset_ = consumed();
    } else if (!window_.empty() && at >= window_.data() && at <= window_.data() + window_.size()) {
        errorOffset_ = base_ + (at - window_.data());
    } else if (images != nullptr && at >= images && at <= images + context_->imagePool.size()) {
        errorOffset_ = at - images;
        errorInImages_ = true;
    } else {
        errorOffset_ = consumed();
    }
}

int IncrementalReader::endOfInput() {
    // What the pull parser says of the bytes given: a body shorter than its length.
    int64_t afterHeader = base_ + static_cast<int64_t>(window_.size()) - (documentEnd_ - bodyLength_);
    printLine("data size error,dataSize=%d, remain=%d\n", static_cast<int>(bodyLength_),
              static_cast<int>(afterHeader));
    return fail(base_ + static_cast<int64_t>(window_.size()));
}

int IncrementalReader::readHeader() {
    absorbPending();
    const uint8_t* p = window_.data();
    const uint8_t* end = p + window_.size();
    needed_ = 1;
    if (window_.empty()) {
        if (!finished_) return event_ = NEED_INPUT;
        printLine("version check error\n");
        return fail(0);
    }
    if (p[0] != kVersionByte) {
        printLine("version check error\n");
        return fail(0);
    }
    const uint8_t* q = p + 1;
    uint32_t length = 0;
    bool complete = decodeVarint<kMaxVarint>(q, end, &length);
    if (!complete && !finished_) return event_ = NEED_INPUT;
    int64_t header = q - p;
    if (!complete || header + static_cast<int64_t>(length) > INT32_MAX) {
        printLine("data size error,dataSize=%d, remain=%d\n", static_cast<int>(length),
                  static_cast<int>(end - q));
        return fail(1);  // the body length, as the pull parser says
    }
    bodyLength_ = length;
    documentEnd_ = header + length;
    stream_.pos = static_cast<int32_t>(header);
    headerRead_ = true;
    return event_ = START_DOCUMENT;
}

int IncrementalReader::next() {
    if (event_ == NEED_INPUT && !finished_ && awaiting_ > heldEnd()) {
        needed_ = awaiting_ - heldEnd();  // the record under way is still short
        return event_;
    }
    needed_ = 0;
    awaiting_ = 0;
    if (event_ == ERROR) return event_;
    if (!headerRead_) return readHeader();
    if (event_ == END_DOCUMENT) {
        if (trailingBytes() > 0) {
            // One document ends where its length says: more bytes are no part of it.
            printLine("data size error,dataSize=%d, remain=%d\n", static_cast<int>(bodyLength_),
                      static_cast<int>(bodyLength_ + trailingBytes()));
            return fail(1);
        }
        printLine("parse data successful\n");
        return event_;
    }
    if (event_ == START_DOCUMENT) return event_ = START_TAG;
    if (event_ == END_TAG && getTag() == ROOT_TAG) return event_ = END_DOCUMENT;
    if (rewindEachEvent_) context_->rewindPools();
    if (current_ != nullptr) {
        current_ = context_->pullFrom(current_);
        while (current_ != nullptr && current_->state == NONE) current_ = context_->pullFrom(current_);
        if (current_ != nullptr) {
            event_ = current_->state;
            if (event_ == ERROR) noteErrorPoint();
            return event_;
        }
    }
    return walkTopLevel();
}

int IncrementalReader::walkTopLevel() {
    for (;;) {
        if (current_ != nullptr) {
            if (current_->state != NONE) {
                event_ = current_->state;
                if (event_ == ERROR) noteErrorPoint();
                return event_;
            }
            current_->busy = false;
            context_->release(current_);
            current_ = nullptr;
        }
        inFlight_ = false;
        absorbPending();
        int64_t at = base_ + stream_.pos;
        if (at == documentEnd_) {
            printLine("parse data successful\n");
            return event_ = END_DOCUMENT;
        }
        if (at > documentEnd_) {
            printLine("end data error\n");
            return fail(documentEnd_);
        }
        size_t pos = static_cast<size_t>(stream_.pos);
        size_t left = static_cast<size_t>(documentEnd_ - at);
        size_t have = std::min(window_.size() - pos, left);
        size_t need = topRecordNeed(window_.data() + pos, have, left);
        if (need > have) {
            if (finished_) return endOfInput();
            needed_ = static_cast<int64_t>(need - have);
            awaiting_ = at + static_cast<int64_t>(need);
            if (window_.capacity() < pos + need) {
                window_.reserve(pos + need + std::min(kAssemblySlack, left - need));
            }
            return event_ = NEED_INPUT;
        }
        // The values of the records before are no longer handed out.
        context_->rewindPools();
        rewindEachEvent_ = need > kPooledRecord;
        context_->presizeLimit = rewindEachEvent_ ? 0 : static_cast<int64_t>(need);
        stream_.data = window_.data();
        stream_.size = static_cast<int32_t>(pos + need);
        // The proxies' read budget counts the whole document, as the pull parser's does.
        context_->document.borrow(window_.data(), static_cast<int32_t>(documentEnd_));
        uint8_t t = stream_.data[stream_.pos++];
        current_ = context_->lookup(t, nullptr);
        if (current_ == nullptr) {
            printLine("tag=%d, position=%x\n", t, static_cast<unsigned>(base_ + stream_.pos));
            printLine("error when parse data\n");
            return fail(base_ + stream_.pos - 1);
        }
        current_->depth = 0;
        current_->proxyDepth = 0;
        inFlight_ = true;
        stream_.pos += current_->parse(stream_);
    }
}

}  // namespace orvel
