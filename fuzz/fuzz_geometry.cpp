// The geometry interface (OrvelGeometry.h) on pages made from the input:
// strokes, pressure, verbs, containers, transforms and channels, with
// offsets that are sometimes wrong, points that are sometimes any float
// (NaN, infinities), and every operation with parameters from the input.
// Each call must return a code, and a result must be a page that the bulk
// writer's checks and the handle's next call can take.
#include <cmath>
#include <cstring>
#include <vector>

#include "OrvelGeometry.h"
#include "fuzz_target.h"

namespace {

// Hands out the fuzz input piece by piece. Past the end it gives zeros, so a short input still
// builds a complete page and no caller has to check a length.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    // Uses four input bytes as the bit pattern of a float, which reaches NaN, infinities and
    // denormals. memcpy does this without breaking the aliasing rules.
    float anyFloat() {
        uint32_t u = uint32_t(u16()) | (uint32_t(u16()) << 16);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    bool more() const { return pos_ < size_; }

private:
    const uint8_t* data_;
    size_t size_, pos_ = 0;
};

// Builds one page from the input and runs up to four operations on it with one handle, so a later
// call meets whatever state an earlier one left. The vectors own the storage that page_ and
// channel_ point into.
class GeometryRun {
public:
    GeometryRun(const uint8_t* data, size_t size) : in_(data, size) {}

    void run() {
        OrvelGeometry* g = orvel_geometry_new();
        if (!g) return;
        makePage();
        // Stops early once the input is used up, so an input that ends with the page runs no
        // operation.
        for (int call = 0; call < 4 && in_.more(); ++call) operation(g);
        orvel_geometry_free(g);
    }

private:
    // The bits of the first byte choose the damage: 1 takes coordinates from any bit pattern, 2
    // allows a container index one past the last, 4 shifts one channel offset, 8 overstates the
    // point count. Bit 16 only turns the channel on.
    void makePage() {
        uint8_t flags = in_.byte();
        raw_ = flags & 1;
        int strokes = in_.byte() % 9;
        int containers = 1 + in_.byte() % 3;
        for (int c = 0; c < containers; ++c) {
            containerTag_.push_back(c ? 57 : 85);
            // The containers form a chain: the first has parent -1 and no transform, and each
            // later one hangs under the one before it.
            containerParent_.push_back(c - 1);
            // The index is taken before the six numbers are added below, so container 1 gets
            // transform 0 and container 2 gets transform 1.
            containerTransform_.push_back(c ? int32_t(transformOwn_.size() / 6) : -1);
            containerFlags_.push_back(c ? ORVEL_PAGE_HAS_FRACTION : 0);
            containerInt_.push_back(0);
            containerFraction_.push_back(float(in_.byte()) / 8);
            // Bytes map to -4 up to 3.96875 in steps of 1/32; 160 gives exactly 1.
            if (c)
                for (int k = 0; k < 6; ++k) transformOwn_.push_back(float(int(in_.byte()) - 128) / 32);
        }
        for (int s = 0; s < strokes; ++s) {
            int n = in_.byte() % 33;
            uint8_t kind = in_.byte();
            for (int k = 0; k < n; ++k) {
                points_.push_back(coordinate());
                points_.push_back(coordinate());
            }
            // Two floats make a point, hence the half. Each offset array starts with a 0 from its
            // initializer, so it ends with one entry more than there are strokes.
            pointOffsets_.push_back(int64_t(points_.size() / 2));
            // The remainder of kind by 3 picks the form: 0 is tag 84 with a pressure for each
            // point, 1 is tag 83 with verbs, 2 is tag 50 with neither.
            tags_.push_back(kind % 3 == 0 ? 84 : (kind % 3 == 1 ? 83 : 50));
            // With bit 8 there is one verb for each point; otherwise the number ignores the
            // points. kind 4 gives 5 verbs even for a stroke without points.
            int pressure = kind % 3 == 0 ? n : 0, verbs = kind % 3 == 1 ? (kind & 8 ? n : 1 + kind % 5) : 0;
            for (int k = 0; k < pressure; ++k) pressure_.push_back(float(in_.byte()) / 256);
            for (int k = 0; k < verbs; ++k) verbs_.push_back(in_.byte());
            pressureOffsets_.push_back(int64_t(pressure_.size()));
            verbOffsets_.push_back(int64_t(verbs_.size()));
            // With two containers and kind 0x20 the index is 2 % 2 = 0, or 2 % 3 = 2 when flag 2
            // is set, which names no container.
            container_.push_back(int32_t(kind >> 4) % (containers + (flags & 2 ? 1 : 0)));
            for (int k = 0; k < n; ++k) channelInt_.push_back(int32_t(in_.u16()) - 30000);
            // Only the second stroke's end is moved, so this flag needs at least two strokes to
            // have an effect.
            channelOffsets_.push_back(int64_t(channelInt_.size()) + (flags & 4 && s == 1 ? 1 : 0));
            origins_.push_back(s);
        }
        page_ = OrvelPage{};
        page_.strokeCount = strokes;
        page_.pointCount = int64_t(points_.size() / 2) + (flags & 8 ? 1 : 0);
        page_.pressureCount = int64_t(pressure_.size());
        page_.verbCount = int64_t(verbs_.size());
        page_.containerCount = containers;
        page_.transformCount = int64_t(transformOwn_.size() / 6);
        // The pointers are taken after the last push_back; a vector that grew later would leave
        // them dangling.
        page_.points = points_.data();
        page_.pressure = pressure_.data();
        page_.verbs = verbs_.data();
        page_.pointOffsets = pointOffsets_.data();
        page_.pressureOffsets = pressureOffsets_.data();
        page_.verbOffsets = verbOffsets_.data();
        page_.tags = tags_.data();
        page_.strokeContainer = container_.data();
        page_.containerTag = containerTag_.data();
        page_.containerParent = containerParent_.data();
        page_.containerTransform = containerTransform_.data();
        page_.containerAttributeFlags = containerFlags_.data();
        page_.containerAttributeInt = containerInt_.data();
        page_.containerAttributeFraction = containerFraction_.data();
        page_.transformOwn = transformOwn_.data();
        channel_ = {"T",
                    "s",
                    ORVEL_CHANNEL_INT32,
                    0,
                    0.001,
                    channelInt_.data(),
                    channelOffsets_.data(),
                    origins_.data()};
        // Without bit 16 the set is passed with a count of 0, a different case from the null
        // pointer that operation passes when bit 0x80 is clear.
        channels_ = {sizeof(OrvelPageChannels), flags & 16 ? 1 : 0, &channel_};
    }

    // Grid values run from 0 to 4095.9375 in steps of 1/16.
    float coordinate() { return raw_ ? in_.anyFloat() : float(in_.u16()) * 0.0625f; }

    // Decodes the parameters before the switch, whichever operation follows. The low bits of op
    // choose variants in some cases, bit 0x80 adds the channels, and the remainder by 9 picks the
    // call.
    void operation(OrvelGeometry* g) {
        uint8_t op = in_.byte();
        int flags = in_.byte() & 3;
        const OrvelPageChannels* ch = op & 0x80 ? &channels_ : nullptr;
        OrvelGeometryPage out{};
        const OrvelGeometryBox* boxes = nullptr;
        OrvelGeometryBox all;
        const int64_t* found;
        int64_t count;
        std::vector<double> path;
        // One to six points of two values each, so path[0] and path[1] exist for the hit tests.
        for (int k = 0, n = 1 + in_.byte() % 6; k < 2 * n; ++k) path.push_back(double(in_.u16()) / 16);
        double a = double(in_.u16()) / 64;
        switch (op % 9) {
            case 0:
                orvel_geometry_bounds(g, &page_, flags, &boxes, &all);
                break;
            case 1:  // points are made only over grid coordinates, at least a unit apart
                if (!raw_) orvel_geometry_resample(g, &page_, ch, 1 + a, &out);
                break;
            case 2:
                if (!raw_) orvel_geometry_resample_count(g, &page_, ch, int64_t(a) % 4097, &out);
                break;
            case 3:
                // a starts at 0, so this parameter goes down to -1 and covers negative values too.
                orvel_geometry_simplify(g, &page_, ch, a - 1, &out);
                break;
            case 4:
                // Gives a factor from 0 to just under 2 and a whole number from 0 to 69.
                orvel_geometry_smooth(g, &page_, ch, a / 512, int(a) % 70, &out);
                break;
            case 5:
                if (orvel_geometry_bounds(g, &page_, flags & 1, &boxes, &all) == ORVEL_PAGE_OK) {
                    // Copied so that erase gets boxes of its own and not a pointer that came from
                    // an earlier call on the same handle. Bit 0x40 decides whether they are
                    // passed: op 68 passes them, op 5 passes null.
                    std::vector<OrvelGeometryBox> kept(boxes, boxes + page_.strokeCount);
                    orvel_geometry_erase(g, &page_, ch, path.data(), int64_t(path.size() / 2), a, flags & 1,
                                         op & 0x40 ? kept.data() : nullptr, &out);
                }
                break;
            case 6:
                orvel_geometry_hit_point(g, &page_, path[0], path[1], a, flags & 1, nullptr, &found, &count);
                break;
            case 7:
                // a is never negative, so the second corner is never below the first.
                orvel_geometry_hit_rect(g, &page_, path[0], path[1], path[0] + a, path[1] + a, flags & 1,
                                        nullptr, &found, &count);
                break;
            default:
                orvel_geometry_hit_lasso(g, &page_, path.data(), int64_t(path.size() / 2), op & 1, flags & 1,
                                         nullptr, &found, &count);
                break;
        }
        checkResult(out, op % 9);
    }

    // A page result reads as a page: offsets that run to their counts.
    void checkResult(const OrvelGeometryPage& out, int op) {
        // Only operations 1 to 5 fill a page. out starts zeroed, so a null pointOffsets means that
        // no page was given and there is nothing to check.
        if (op < 1 || op > 5 || out.page.pointOffsets == nullptr) return;
        const OrvelPage& p = out.page;
        if (p.pointOffsets[p.strokeCount] != p.pointCount ||
            p.pressureOffsets[p.strokeCount] != p.pressureCount ||
            p.verbOffsets[p.strokeCount] != p.verbCount)
            __builtin_trap();
        // The volatile sink keeps the compiler from dropping the loop, so each coordinate is
        // really read and a sanitizer can see a read outside the array.
        volatile float sink = 0;
        for (int64_t k = 0; k < 2 * p.pointCount; ++k) sink = sink + p.points[k];
        // Each result stroke must name a stroke of the input page, from 0 to strokeCount - 1.
        for (int64_t s = 0; s < p.strokeCount; ++s)
            if (out.sourceStroke[s] < 0 || out.sourceStroke[s] >= page_.strokeCount) __builtin_trap();
    }

    Bytes in_;
    bool raw_ = false;
    OrvelPage page_{};
    OrvelPageChannel channel_{};
    OrvelPageChannels channels_{};
    std::vector<float> points_, pressure_, transformOwn_, containerFraction_;
    std::vector<uint8_t> verbs_, tags_, containerFlags_;
    std::vector<int64_t> pointOffsets_{0}, pressureOffsets_{0}, verbOffsets_{0}, channelOffsets_{0}, origins_;
    std::vector<int32_t> container_, containerTag_, containerParent_, containerTransform_, containerInt_,
        channelInt_;
};

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return orvel_fuzz::initializeTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvel_fuzz::runInput<GeometryRun>(data, size);
}
