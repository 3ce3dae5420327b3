/*
 * Builds plain, comparable pages from a document's events, an OrvelPage or a PageInput, and makes
 * the random documents and pages to compare them on. Events and a PageInput first yield containers
 * with their own values; a shared step then works out what the strokes inherit. An OrvelPage is
 * copied with the stroke values it already holds, so comparing it tests its own resolution.
 * Documents come from random serializer calls or from replaying a page's arrays in container
 * order. The parser and serializer run inside captureOutput, and their results are copied out
 * before they are deleted.
 */
#include "page/page_model.h"

#include <cstring>
#include <sstream>

namespace orvel_test {

namespace {

// Two rows of three, (a b c) and (d e f), with 0 0 1 understood as the third. The floats of a
// record are widened to double before they are multiplied.
struct Affine {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    // Gives the map that applies t first and this one second. With this as (2 0 0 0 2 0) and t as
    // (1 0 10 0 1 20), the third entry is 2 * 10 + 0 * 20 + 0 = 20 and the sixth is 40.
    Affine after(const std::array<float, 6>& t) const {
        return {a * t[0] + b * t[3], a * t[1] + b * t[4], a * t[2] + b * t[5] + c,
                d * t[0] + e * t[3], d * t[1] + e * t[4], d * t[2] + e * t[5] + f};
    }
};

// What every stroke is under: its containers from the body down, each
// attribute value from the innermost that gives it, the transforms composed
// from the outside in.
void resolveScopes(ModelPage& page) {
    for (ModelStroke& s : page.strokes) {
        std::vector<int> chain;
        // Climbs from the stroke's own container until a parent of -1, so the chain is innermost
        // first. The parents must lead up to the body without a cycle, or this would not end.
        for (int c = s.container; c >= 0; c = page.containers[static_cast<size_t>(c)].parent)
            chain.push_back(c);
        Affine m;
        bool any = false;
        s.attributeFlags = 0;
        // Read backwards, outermost first, so an inner value overwrites an outer one and a missing
        // one leaves it. With 5 and 1.5 outside and just 7 inside, the stroke gets 7 and 1.5 with
        // both flags set.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const ModelContainer& c = page.containers[static_cast<size_t>(*it)];
            if (c.attributeFlags & ORVEL_PAGE_HAS_INT) s.attributeInt = c.attributeInt;
            if (c.attributeFlags & ORVEL_PAGE_HAS_FRACTION) s.attributeFraction = c.attributeFraction;
            s.attributeFlags |= c.attributeFlags;
            if (c.transform) {
                // The outermost transform is the record's own six values.
                const std::array<float, 6>& t = *c.transform;
                // Composing the first record with an identity would not be the same as copying it:
                // 0 * inf puts a NaN in the other row, and -0 + 0 loses the sign.
                m = any ? m.after(t) : Affine{t[0], t[1], t[2], t[3], t[4], t[5]};
                any = true;
            }
        }
        // With no transform on the chain the optional stays empty, which does not compare equal to
        // an identity.
        if (any) s.transform = std::array<double, 6>{m.a, m.b, m.c, m.d, m.e, m.f};
    }
}

// Both generators index this with pick(13), so that number must change with the length of the
// list.
const int kPlainTags[] = {10, 20, 33, 47, 57, 58, 59, 60, 61, 71, 86, 90, 95};

// Multiples of 1/16 from 0 to 4095.9375, which a float holds exactly.
float gridCoord(std::mt19937& rng) { return static_cast<float>(rng() % 65536) * 0.0625f; }
// Multiples of 1/256 from 0 to 254/256; a draw of 128 gives 0.5.
float gridPressure(std::mt19937& rng) { return static_cast<float>(rng() % 255) * 0.00390625f; }

// A 3 by 3 matrix by rows, with random values in the first six places and the last row fixed at 0
// 0 1. The values are exact in binary, so an expected transform can be compared with ==.
std::array<float, 9> randomTransform(std::mt19937& rng) {
    static const float kValues[] = {1.0f, 0.0f, -0.0f, 2.0f, 0.5f, -1.0f, 10.0f, 20.0f, 3.25f};
    std::array<float, 9> t{};
    for (int k = 0; k < 6; ++k) t[static_cast<size_t>(k)] = kValues[rng() % 9];
    t[6] = 0, t[7] = 0, t[8] = 1;
    return t;
}

}  // namespace

ModelPage pageByEvents(const Bytes& document, const Bytes& images, const std::vector<uint16_t>& texts) {
    ModelPage page;
    captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(document.data(), static_cast<int>(document.size()), false);
        p->setImageData(images.data(), static_cast<int>(images.size()), false);
        p->setTextData(texts.data(), static_cast<int>(texts.size()), false);
        // Container 0 is the body, made before any event is read, so a stroke or value at the top
        // level has an index to refer to.
        page.containers.push_back(ModelContainer{Orvel::ROOT_TAG, -1, {}, 0, 0, 0});
        std::vector<int> open{0};
        // The first start event is the body's own. It just sets this flag, since a container for
        // it exists already; later ones add containers.
        bool root = false;
        for (int e = p->getEventType(); e != Orvel::END_DOCUMENT; e = p->next()) {
            if (e == Orvel::ERROR) {
                // Whatever was read before the damage is dropped, so damaged pages from here
                // compare equal wherever the error lay. The break leaves the loop but still
                // reaches the parser's deletion.
                page = ModelPage{};
                page.damaged = true;
                break;
            }
            int tag = p->getTag();
            // This refers into a vector that the start branch grows, which can move its elements,
            // so it must not be used after that push.
            ModelContainer& here = page.containers[static_cast<size_t>(open.back())];
            if (e == Orvel::START_TAG) {
                if (root) {
                    page.containers.push_back(ModelContainer{tag, open.back(), {}, 0, 0, 0});
                    open.push_back(static_cast<int>(page.containers.size()) - 1);
                }
                root = true;
            } else if (e == Orvel::END_TAG) {
                // The body's end event finds one entry left and keeps it, so open.back() stays
                // valid.
                if (open.size() > 1) open.pop_back();
            } else if (e == Orvel::VALUE) {
                int type = p->getValueType();
                if (const PathData* r = Orvel::readPathData(p)) {
                    ModelStroke s;
                    s.tag = tag;
                    s.container = open.back();
                    // nPointValues counts floats, two for a point. The values are copied because
                    // the page outlives the parser.
                    s.points.assign(r->pPoints, r->pPoints + r->nPointValues);
                    if (r->nPressure > 0) s.pressure.assign(r->pPressure, r->pPressure + r->nPressure);
                    if (r->nVerbs > 0) s.verbs.assign(r->pVerbs, r->pVerbs + r->nVerbs);
                    page.strokes.push_back(s);
                } else if ((tag == 50 || tag == 67) && type == Orvel::VALUE_BYTES) {
                    ModelStroke s;
                    s.tag = tag;
                    s.container = open.back();
                    const float* f = reinterpret_cast<const float*>(p->getBytes());
                    // The length is in bytes and a float takes 4, so a record of 16 bytes gives 4
                    // floats, or two points.
                    s.points.assign(f, f + p->getBytesLength() / 4);
                    page.strokes.push_back(s);
                } else if (tag == 49 && type == Orvel::VALUE_BYTES && !here.transform) {
                    std::array<float, 6> t;
                    std::memcpy(t.data(), p->getBytes(), sizeof t);
                    // The condition above lets in just the first transform of a container. The six
                    // floats kept are the two upper rows of the matrix.
                    here.transform = t;
                } else if (tag == 82 && type == Orvel::VALUE_INT) {
                    // There is no such condition for attributes: a later record in the same
                    // container replaces the value of an earlier one.
                    here.attributeInt = p->getInt();
                    here.attributeFlags |= ORVEL_PAGE_HAS_INT;
                } else if (tag == 81 && type == Orvel::VALUE_FLOAT) {
                    here.attributeFraction = p->getFloat();
                    here.attributeFlags |= ORVEL_PAGE_HAS_FRACTION;
                }
            }
        }
        Orvel::Factory::delPullParser(p);
    });
    // This has to wait until the events are over, because a container's transform or attributes
    // may come after the strokes they apply to.
    if (!page.damaged) resolveScopes(page);
    return page;
}

ModelPage pageOf(const OrvelPage& page) {
    ModelPage out;
    for (int64_t c = 0; c < page.containerCount; ++c) {
        ModelContainer m;
        m.tag = page.containerTag[c];
        m.parent = page.containerParent[c];
        // A negative index means the container has no transform of its own.
        if (page.containerTransform[c] >= 0) {
            std::array<float, 6> t;
            // An entry is six floats, so entry 2 starts at float 12.
            std::memcpy(t.data(), page.transformOwn + 6 * page.containerTransform[c], sizeof t);
            m.transform = t;
        }
        m.attributeFlags = page.containerAttributeFlags[c];
        m.attributeInt = page.containerAttributeInt[c];
        m.attributeFraction = page.containerAttributeFraction[c];
        out.containers.push_back(m);
    }
    for (int64_t s = 0; s < page.strokeCount; ++s) {
        ModelStroke m;
        m.tag = page.tags[s];
        m.container = page.strokeContainer[s];
        // Stroke s ends where stroke s + 1 starts, so the offsets need one entry more than there
        // are strokes. They count points, hence the factor 2: offsets 3 and 5 take floats 6 to 9.
        m.points.assign(page.points + 2 * page.pointOffsets[s], page.points + 2 * page.pointOffsets[s + 1]);
        m.pressure.assign(page.pressure + page.pressureOffsets[s],
                          page.pressure + page.pressureOffsets[s + 1]);
        m.verbs.assign(page.verbs + page.verbOffsets[s], page.verbs + page.verbOffsets[s + 1]);
        m.attributeFlags = page.attributeFlags[s];
        m.attributeInt = page.attributeInt[s];
        m.attributeFraction = page.attributeFraction[s];
        if (page.strokeTransform[s] >= 0) {
            std::array<double, 6> t;
            // This matrix is in doubles and is already composed over the containers. It is taken
            // as given, not worked out again with resolveScopes, so a wrong composition shows up
            // in the comparison.
            std::memcpy(t.data(), page.transformMatrix + 6 * page.strokeTransform[s], sizeof t);
            m.transform = t;
        }
        out.strokes.push_back(m);
    }
    return out;
}

// Text for failure messages. A stroke of tag 84 in container 1 with one point, one pressure value,
// attributes 5 and 1.5 and a transform prints as [84 in 1: 1p 1z 0v a3=5/1.5 T]. Coordinates and
// matrices are not printed, so two unequal pages can read the same.
std::string describe(const ModelPage& page) {
    std::ostringstream os;
    if (page.damaged) return "damaged";
    os << page.containers.size() << " containers:";
    for (const ModelContainer& c : page.containers) {
        os << " [" << c.tag << " in " << c.parent << (c.transform ? " T" : "") << " a" << c.attributeFlags
           << "]";
    }
    os << "\n" << page.strokes.size() << " strokes:";
    for (const ModelStroke& s : page.strokes) {
        os << " [" << s.tag << " in " << s.container << ": " << s.points.size() / 2 << "p "
           << s.pressure.size() << "z " << s.verbs.size() << "v a" << s.attributeFlags << "="
           << s.attributeInt << "/" << s.attributeFraction << (s.transform ? " T" : "") << "]";
    }
    return os.str();
}

namespace {

// Writes random records by recursion, with all draws taken from the caller's generator. The
// generator and the serializer are borrowed and must outlive the writer.
class DocumentWriter {
public:
    DocumentWriter(std::mt19937& rng, bool rare, Serializer* s) : rng_(rng), rare_(rare), s_(s) {}

    void items(int depth) {
        // From 0 to 6 items, so a container, or the whole document, may be empty.
        int n = static_cast<int>(rng_() % 7);
        for (int i = 0; i < n; ++i) item(depth);
    }

private:
    uint32_t pick(uint32_t n) { return rng_() % n; }

    void item(int depth) {
        // The number drawn from has to match the case labels: without rare, 10 gives cases 0 to 9,
        // and 10 to 12 are not reached.
        switch (pick(rare_ ? 13 : 10)) {
            case 0:
            case 1:
                // Bounds the recursion. At depth 5 a drawn container writes nothing at all.
                if (depth < 5) {
                    // Now and then a container of the pressure or verbs tag,
                    // which pairs with bare points before it.
                    int tag = pick(12) == 0 ? 51 + static_cast<int>(pick(2)) : kPlainTags[pick(13)];
                    s_->startTag(tag);
                    items(depth + 1);
                    s_->endTag(tag);
                }
                break;
            case 2:
            case 3: {  // a track; now and then with another number of pressure values
                size_t n = 1 + pick(12);
                // One track in six draws its pressure count apart from its points; it may still
                // come out equal.
                size_t m = pick(6) == 0 ? 1 + pick(5) : n;
                std::vector<float> xy(2 * n), z(m);
                for (float& v : xy) v = gridCoord(rng_);
                for (float& v : z) v = gridPressure(rng_);
                PathData r{xy.data(), static_cast<int>(2 * n), z.data(), static_cast<int>(m), nullptr, 0, 0};
                Orvel::writePathData(s_, 84, &r);
                break;
            }
            case 4: {
                size_t n = 1 + pick(8), m = 1 + pick(8);
                std::vector<float> xy(2 * n);
                std::vector<uint8_t> verbs(m);
                for (float& v : xy) v = gridCoord(rng_);
                for (uint8_t& v : verbs) v = static_cast<uint8_t>(pick(256));
                PathData r{xy.data(),    static_cast<int>(2 * n), nullptr, 0,
                           verbs.data(), static_cast<int>(m),     0};
                Orvel::writePathData(s_, 83, &r);
                break;
            }
            case 5: {
                size_t n = 1 + pick(6);
                std::vector<float> xy(2 * n);
                for (float& v : xy) v = gridCoord(rng_);
                s_->writeBytes(pick(2) ? 50 : 67, xy.data(), static_cast<int>(8 * n));
                break;
            }
            case 6:
                // Either, both or neither may be written, so strokes get every mix of own and
                // inherited attributes.
                if (pick(2)) s_->writeInt(82, static_cast<int>(rng_()));
                if (pick(2)) s_->writeFloat(81, gridPressure(rng_) * 300.0f);
                break;
            case 7: {
                std::array<float, 9> t = randomTransform(rng_);
                // All nine floats go out, 4 bytes each. A container can draw this case more than
                // once, which exercises the rule that its first transform counts.
                s_->writeBytes(49, t.data(), 36);
                break;
            }
            case 8: {
                // The shift by 0 to 31 bits spreads the numbers over all magnitudes, positive and
                // negative, not mostly near the 32-bit limits.
                s_->writeInt(96 + static_cast<int>(pick(16)), static_cast<int>(rng_()) >> pick(32));
                s_->writeFloat(112 + static_cast<int>(pick(15)), 1.5f);
                uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
                // The length is 0 to 7, so empty values occur too.
                s_->writeBytes(128 + static_cast<int>(pick(128)), bytes, static_cast<int>(pick(8)));
                break;
            }
            case 9:
                if (depth < 5) {
                    s_->startTag(56);
                    items(depth + 1);
                    s_->endTag(56);
                }
                break;
            case 10: {
                float rect[4] = {1, 2, 30, 40};
                s_->writeBytes(54, rect, 16);
                break;
            }
            case 11: {
                uint8_t image[5] = {9, 8, 7, 6, 5};
                uint16_t text[3] = {'i', 'n', 'k'};
                s_->writeBytes(69, image, 5);
                s_->writeBytes(70, text, 6);
                break;
            }
            case 12:
                if (depth < 5) {
                    s_->startTag(72);
                    items(depth + 1);
                    s_->endTag(72);
                }
                break;
        }
    }

    std::mt19937& rng_;
    bool rare_;
    Serializer* s_;
};

}  // namespace

Bytes randomDocument(std::mt19937& rng, bool rare, Bytes* images, std::vector<uint16_t>* texts) {
    Bytes doc;
    captureOutput([&] {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        DocumentWriter(rng, rare, s).items(0);
        s->endDocument();
        // The document and both pools are copied while the serializer still exists. Both pointers
        // are written through unchecked, so neither may be null.
        doc = documentOf(s);
        *images = imagePoolOf(s);
        *texts = textPoolOf(s);
        Orvel::Factory::delSerializer(s);
    });
    return doc;
}

namespace {

// Appends a random page to a PageInput. A container takes its index before its children are made,
// so indices follow the order of opening, which CallWriter depends on.
class PageGenerator {
public:
    PageGenerator(std::mt19937& rng, PageInput& in) : rng_(rng), in_(in) {}

    int container(int parent, int depth) {
        int c = static_cast<int>(in_.containerTag.size());
        in_.containerTag.push_back(parent < 0 ? Orvel::ROOT_TAG : kPlainTags[pick(13)]);
        in_.containerParent.push_back(parent);
        int32_t t = -1;
        if (pick(3) == 0) {
            size_t entries = in_.transformOwn.size() / 6;
            // Reusing an entry makes containers share a transform. The test for 0 comes first
            // because pick(0) would divide by zero.
            if (entries != 0 && pick(3) == 0) {
                t = static_cast<int32_t>(pick(static_cast<uint32_t>(entries)));
            } else {
                std::array<float, 9> m = randomTransform(rng_);
                in_.transformOwn.insert(in_.transformOwn.end(), m.begin(), m.begin() + 6);
                // The count before the insertion is the new entry's index: 12 floats before it are
                // entries 0 and 1, so it is entry 2.
                t = static_cast<int32_t>(entries);
            }
        }
        in_.containerTransform.push_back(t);
        // The body gets no attributes: CallWriter writes them when it closes a container, and it
        // does not close the body that way.
        uint8_t flags = parent < 0 ? 0 : static_cast<uint8_t>(pick(4));
        in_.containerAttributeFlags.push_back(flags);
        // A value not given is stored as 0, the default in the model, so that the page compares
        // equal when read back.
        in_.containerAttributeInt.push_back(flags & 1 ? static_cast<int32_t>(rng_()) : 0);
        in_.containerAttributeFraction.push_back(flags & 2 ? gridPressure(rng_) * 256.0f : 0.0f);
        // At least one stroke in each container, so that none is empty (an
        // empty container is not written, and would not read back).
        int n = 1 + static_cast<int>(pick(depth == 0 ? 12 : 6));
        for (int i = 0; i < n; ++i) {
            // At depth 4 the items are all strokes, which ends the recursion and gives every
            // container a stroke, directly or through a child.
            if (depth < 4 && pick(4) == 0) {
                container(c, depth + 1);
            } else {
                stroke(c);
            }
        }
        return c;
    }

private:
    uint32_t pick(uint32_t n) { return rng_() % n; }

    void stroke(int c) {
        uint32_t kind = pick(c == 0 ? 2 : 3);  // no outline at the top level
        size_t n = 1 + pick(10);
        for (size_t i = 0; i < 2 * n; ++i) in_.points.push_back(gridCoord(rng_));
        uint8_t tag;
        if (kind == 0) {
            tag = 84;
            size_t m = pick(5) == 0 ? 1 + pick(4) : n;
            for (size_t i = 0; i < m; ++i) in_.pressure.push_back(gridPressure(rng_));
        } else if (kind == 2) {
            tag = 83;
            size_t m = 1 + pick(6);
            for (size_t i = 0; i < m; ++i) in_.verbs.push_back(static_cast<uint8_t>(pick(256)));
        } else {
            tag = pick(2) ? 50 : 67;
        }
        in_.tags.push_back(tag);
        in_.strokeContainer.push_back(c);
        // The ends are pushed after the stroke's values. If the first stroke has 3 points with
        // pressure and the next 2 bare points, the point offsets gain 3 and 5, the pressure
        // offsets 3 and 3: an empty range for the second.
        in_.pointOffsets.push_back(static_cast<int64_t>(in_.points.size() / 2));
        in_.pressureOffsets.push_back(static_cast<int64_t>(in_.pressure.size()));
        in_.verbOffsets.push_back(static_cast<int64_t>(in_.verbs.size()));
    }

    std::mt19937& rng_;
    PageInput& in_;
};

// The serializer calls of OrvelPage.h's description of orvel_page_write.
class CallWriter {
public:
    CallWriter(const OrvelPage& p, Serializer* s)
        : p_(p), s_(s), state_(static_cast<size_t>(p.containerCount)) {}

    // Opens and closes containers just as the strokes need them. With 1 in 0, 2 in 1 and 3 in 0,
    // and strokes in 2, 1 and 3, it opens 1 and 2, closes 2, closes 1, then opens 3. A stroke must
    // not go back to a container already closed, or the closing loop would empty the stack.
    // Containers after the last stroke are still opened and closed.
    void run() {
        s_->startDocument();
        open_.push_back(0);
        state_[0] = 1;
        // The body has no startTag call, so its transform is written here and not by openNext.
        if (p_.containerTransform[0] >= 0) transform(p_.containerTransform[0]);
        for (int64_t i = 0; i < p_.strokeCount; ++i) {
            int k = p_.strokeContainer[i];
            while (next_ <= k) openNext();
            while (open_.back() != k) closeTop();
            stroke(i);
        }
        while (next_ < p_.containerCount) openNext();
        while (open_.size() > 1) closeTop();
        s_->endDocument();
    }

private:
    void transform(int32_t entry) {
        float nine[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(nine, p_.transformOwn + 6 * entry, 6 * sizeof(float));
        s_->writeBytes(49, nine, 36);
    }
    void openNext() {
        // Containers open strictly by index, so a parent must have a lower index than its children
        // and still be open.
        int j = next_++;
        while (open_.back() != p_.containerParent[j]) closeTop();
        open_.push_back(j);
        s_->startTag(p_.containerTag[j]);
        if (p_.containerTransform[j] >= 0) transform(p_.containerTransform[j]);
    }
    // Attributes go out just before the end tag, after the strokes they apply to, while a
    // transform goes out right after the start tag.
    void closeTop() {
        int j = open_.back();
        open_.pop_back();
        if (p_.containerAttributeFlags[j] & ORVEL_PAGE_HAS_INT) s_->writeInt(82, p_.containerAttributeInt[j]);
        if (p_.containerAttributeFlags[j] & ORVEL_PAGE_HAS_FRACTION)
            s_->writeFloat(81, p_.containerAttributeFraction[j]);
        s_->endTag(p_.containerTag[j]);
    }
    void stroke(int64_t i) {
        const float* xy = p_.points + 2 * p_.pointOffsets[i];
        int n = static_cast<int>(p_.pointOffsets[i + 1] - p_.pointOffsets[i]);
        int tag = p_.tags[i];
        if (tag == 50 || tag == 67) {
            s_->writeBytes(tag, xy, 8 * n);
            return;
        }
        // The count is of floats, so twice the number of points.
        PathData r{xy, 2 * n, nullptr, 0, nullptr, 0, 0};
        if (tag == 84) {
            r.pPressure = p_.pressure + p_.pressureOffsets[i];
            r.nPressure = static_cast<int>(p_.pressureOffsets[i + 1] - p_.pressureOffsets[i]);
        } else {
            r.pVerbs = p_.verbs + p_.verbOffsets[i];
            r.nVerbs = static_cast<int>(p_.verbOffsets[i + 1] - p_.verbOffsets[i]);
        }
        Orvel::writePathData(s_, tag, &r);
    }

    const OrvelPage& p_;
    Serializer* s_;
    // Indices of the open containers, the body at the bottom and the innermost last.
    std::vector<int> open_;
    std::vector<int> state_;
    // The next container to open; it starts at 1 because run() enters the body itself.
    int next_ = 1;
};

}  // namespace

ModelPage pageOfInput(const PageInput& in) {
    OrvelPage p = in.page();
    ModelPage out;
    for (int64_t c = 0; c < p.containerCount; ++c) {
        ModelContainer m;
        m.tag = p.containerTag[c];
        m.parent = p.containerParent[c];
        if (p.containerTransform[c] >= 0) {
            std::array<float, 6> t;
            std::memcpy(t.data(), p.transformOwn + 6 * p.containerTransform[c], sizeof t);
            m.transform = t;
        }
        m.attributeFlags = p.containerAttributeFlags[c];
        m.attributeInt = p.containerAttributeInt[c];
        m.attributeFraction = p.containerAttributeFraction[c];
        out.containers.push_back(m);
    }
    for (int64_t s = 0; s < p.strokeCount; ++s) {
        ModelStroke m;
        m.tag = p.tags[s];
        m.container = p.strokeContainer[s];
        m.points.assign(p.points + 2 * p.pointOffsets[s], p.points + 2 * p.pointOffsets[s + 1]);
        m.pressure.assign(p.pressure + p.pressureOffsets[s], p.pressure + p.pressureOffsets[s + 1]);
        m.verbs.assign(p.verbs + p.verbOffsets[s], p.verbs + p.verbOffsets[s + 1]);
        out.strokes.push_back(m);
    }
    // The strokes copied above carry no inherited values yet; this fills them in by the same rules
    // as for a page read by events.
    resolveScopes(out);
    return out;
}

PageInput randomPage(std::mt19937& rng) {
    PageInput in;
    // The parent -1 makes this the body, and the recursion builds the whole page below it.
    PageGenerator(rng, in).container(-1, 0);
    return in;
}

Bytes serializerBytes(const OrvelPage& page) {
    Bytes doc;
    captureOutput([&] {
        Serializer* s = Orvel::Factory::newSerializer(0);
        CallWriter(page, s).run();
        doc = documentOf(s);
        Orvel::Factory::delSerializer(s);
    });
    return doc;
}

}  // namespace orvel_test
