/*
 * Wraps the library's pull parser and serializer as Python classes with checked arguments. Objects
 * on the same context hold one ContextShare, which keeps the buffers lent to the library, the
 * count of live array views and a generation number. Calls such as set_input and reset are refused
 * while views exist and raise the generation, so a parser whose number is behind must take new
 * input. On iteration, each library step becomes one Event node, and an ERROR becomes a
 * DocumentError carrying copies of the input and pools.
 */
#include "low_level.h"

#include <Orvel.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "buffers.h"
#include "contexts.h"
#include "errors.h"
#include "line_capture.h"
#include "nodes.h"

namespace py = pybind11;

namespace orvel_python {

namespace {

constexpr int MAX_TAG = 255;
constexpr int TAG_IMAGE = 69;
constexpr int TAG_TEXT = 70;

void checkTag(int tag) {
    if (tag < 0 || tag > MAX_TAG) {
        throw py::value_error("tag " + std::to_string(tag) + " is outside 0 to 255");
    }
}

// Python errors set by the helpers of this module become pybind11 exceptions.
void check(bool ok) {
    // A helper that returns false must have set the Python error already, because
    // error_already_set only picks that error up.
    if (!ok) {
        throw py::error_already_set();
    }
}

py::object steal(PyObject* o) {
    if (!o) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(o);
}

// 0 asks for a new context and gives no share; the constructors then get one from the new object's
// context. Any other handle must belong to a live share, so a stale or invented number raises
// ValueError before the factory could use it.
std::shared_ptr<ContextShare> shareOfHandle(long handle) {
    if (handle == 0) {
        return nullptr;
    }
    std::shared_ptr<ContextShare> s = liveShare(handle);
    if (!s) {
        throw py::value_error("context " + std::to_string(handle) +
                              " is not the context of a live PullParser or Serializer");
    }
    return s;
}

// Keeps a count of views on a context, and the parser whose pools they show.
struct ViewLease {
    ViewOwner count;
    // Holding the Python parser keeps it from being destroyed, and its destructor from deleting
    // the library's parser, while an array still shows its pools.
    py::object parser;
    ViewLease(std::shared_ptr<ContextShare> share, py::object p)
        : count(std::move(share)), parser(std::move(p)) {}
};

// Two flags drive the iteration. setInput() sets fresh_ and clears done_, so the first step hands
// out the event the parser already stands on; END_DOCUMENT, damage and reset() set done_, and from
// then on each step raises StopIteration until new input is set.
class PyPullParser {
public:
    explicit PyPullParser(long context) {
        // The share is looked up before the library's parser is made, so a bad handle throws while
        // there is nothing to delete.
        std::shared_ptr<ContextShare> shared = shareOfHandle(context);
        parser_ = Orvel::Factory::newPullParser(context);
        share_ = shared ? shared : shareFor(parser_->getContext());
        generation_ = share_->generation;
    }
    // The body runs before the members are destroyed, so this object's hold on the share, and on
    // the buffers lent through it, lasts until the library's parser is gone.
    ~PyPullParser() { Orvel::Factory::delPullParser(parser_); }
    PyPullParser(const PyPullParser&) = delete;
    PyPullParser& operator=(const PyPullParser&) = delete;

    void reset() {
        refuseWhileViewed(*share_, "reset");
        parser_->reset();
        generation_ = ++share_->generation;
        done_ = true;
    }

    void setInput(py::object data, bool copy) {
        refuseWhileViewed(*share_, "set_input");
        BorrowedBytes b;
        check(b.take(data.ptr(), "data"));
        LineCapture capture;
        // An empty document still gets a non-null address. It is static because with copy false
        // the library may keep the pointer after this call.
        static const unsigned char empty = 0;
        parser_->setInput(b.empty() ? &empty : b.data(), b.length(), copy);
        // Without a copy the library goes on reading this memory, so the borrowed buffer moves
        // from the local variable into the share, which outlives the call.
        if (!copy) {
            share_->input.adopt(b);
        }
        input_ = data;
        // The header is checked inside setInput(), and iterNext() takes the first event without
        // calling next(), so the lines of a bad header must be saved here for raiseDamage().
        lines_ = capture.diagnostics();
        generation_ = ++share_->generation;
        fresh_ = true;
        done_ = false;
    }

    void setImageData(py::object data, bool copy) {
        refuseWhileViewed(*share_, "set_image_data");
        BorrowedBytes b;
        check(b.take(data.ptr(), "data"));
        parser_->setImageData(b.data(), b.length(), copy);
        if (!copy) {
            share_->images.adopt(b);
        }
        images_ = data;
    }

    void setReservedData(py::object, bool) {}

    void setTextData(py::object data, bool copy) {
        refuseWhileViewed(*share_, "set_text_data");
        TextUnits t;
        check(t.take(data.ptr(), "data"));
        // Lending works only when the units lie in the caller's buffer. If TextUnits had to make
        // its own copy, that copy dies with t at the end of this call, so the library is told to
        // copy even for copy=False.
        bool lend = !copy && t.copy.empty();
        parser_->setTextData(t.units(), t.count(), !lend);
        if (lend) {
            share_->texts.adopt(t.bytes);
        }
        texts_ = data;
    }

    int next() {
        // Checked before the library moves, since it would otherwise walk a document this parser
        // did not set. ERROR is returned as a plain code here; only iterNext() turns it into an
        // exception.
        checkCurrent("next");
        LineCapture capture;
        int ev = parser_->next();
        if (ev == Orvel::ERROR) {
            lines_ = capture.diagnostics();
        }
        return ev;
    }

    py::object getBytes() {
        if (!hasByteRun()) {
            return py::none();
        }
        checkCurrent("get_bytes");
        return steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(parser_->getBytes()),
                                               parser_->getBytesLength()));
    }

    // The stroke of the current event, or None.
    py::object stroke(py::object self, bool copy) {
        const PathData* pd = Orvel::readPathData(parser_);
        if (!pd) {
            return py::none();
        }
        checkCurrent("path_data");
        py::object owner;
        if (!copy) {
            // One lease serves as owner of both arrays of the stroke. Python owns it, so it lives
            // as long as something refers to it, and its ViewOwner counts as a view on the context
            // for that time. With copy=True no owner is given and the arrays are copies.
            owner = py::cast(new ViewLease(share_, self), py::return_value_policy::take_ownership);
        }
        PyObject* o = owner ? owner.ptr() : nullptr;
        py::object node = steal(newNode(Kind::Stroke));
        setField(node.ptr(), f::TAG, PyLong_FromLong(parser_->getTag()));
        setField(node.ptr(), f::POINTS, steal(pointsArray(pd->pPoints, pd->nPointValues, o)).release().ptr());
        if (parser_->getTag() == Orvel::TAG_TRACK) {
            setField(node.ptr(), f::PRESSURE,
                     steal(floatArray(pd->pPressure, pd->nPressure, o)).release().ptr());
        } else {
            setField(node.ptr(), f::VERBS, steal(byteArray(pd->pVerbs, pd->nVerbs, o)).release().ptr());
        }
        return node;
    }

    // The value of the current event as a Python object.
    py::object value(py::object self, bool copy) {
        if (parser_->getEventType() != Orvel::VALUE) {
            return py::none();
        }
        // The stroke test comes before the switch because a stroke record's plain value is only an
        // address, which must not reach Python as a number.
        py::object s = stroke(self, copy);
        if (!s.is_none()) {
            return s;
        }
        switch (parser_->getValueType()) {
            case Orvel::VALUE_INT:
                return py::int_(parser_->getInt());
            case Orvel::VALUE_FLOAT:
                // Widening keeps the stored 32-bit value, so 0.1 written as a float reads back as
                // 0.10000000149011612.
                return py::float_(static_cast<double>(parser_->getFloat()));
            case Orvel::VALUE_BYTES:
                return getBytes();
            default:
                return py::none();
        }
    }

    py::object event(py::object self, int ev, bool copy) {
        py::object e = steal(newNode(Kind::Event));
        setField(e.ptr(), f::EVENT, PyLong_FromLong(ev));
        setField(e.ptr(), f::EVENT_TAG, PyLong_FromLong(parser_->getTag()));
        setField(e.ptr(), f::VALUE_TYPE, PyLong_FromLong(parser_->getValueType()));
        setField(e.ptr(), f::EVENT_VALUE, value(self, copy).release().ptr());
        return e;
    }

    // Iteration: the current event after set_input, then one event per step up
    // to END_DOCUMENT; ERROR raises DocumentError.
    py::object iterNext(py::object self) {
        if (done_) {
            throw py::stop_iteration();
        }
        // A direct call of next() leaves fresh_ as it is, so the first iteration step after
        // set_input gives the event the parser stands on, and only later steps advance. Example:
        // three events take one getEventType() and two next() calls.
        int ev = fresh_ ? parser_->getEventType() : next();
        fresh_ = false;
        if (ev == Orvel::ERROR) {
            done_ = true;
            raiseDamage();
        }
        if (ev == Orvel::END_DOCUMENT) {
            done_ = true;
        }
        return event(self, ev, iterCopy_);
    }

    // The setting belongs to the parser, not to one loop: after events(copy=False) a plain for
    // loop over the same parser also gives views until events() sets it back.
    void setIterCopy(bool copy) { iterCopy_ = copy; }

    [[noreturn]] void raiseDamage() {
        FailedDocument failed;
        copyOut(input_, failed.bytes);
        copyOut(images_, failed.images);
        std::vector<std::uint8_t> t;
        copyOut(texts_, t);
        failed.texts.resize(t.size() / 2);
        if (!failed.texts.empty()) {
            std::memcpy(failed.texts.data(), t.data(), failed.texts.size() * 2);
        }
        // This must come after the copies, because copyOut() ends with PyErr_Clear() and would
        // wipe out the DocumentError.
        setDocumentError(lines_, failed);
        throw py::error_already_set();
    }

    PullParser* get() { return parser_; }
    const std::string& message() const { return lines_; }

private:
    static void copyOut(const py::object& o, std::vector<std::uint8_t>& out) {
        BorrowedBytes b;
        // A pool that was not installed is a null object and is skipped. A buffer that can no
        // longer be taken leaves out empty, and its error is cleared so that it does not replace
        // the DocumentError.
        if (o && b.take(o.ptr(), "data")) {
            out.assign(b.data(), b.data() + b.size());
        }
        PyErr_Clear();
    }

    // The walk reads the document buffer and the pools; another object on the
    // context may have replaced them since this parser's set_input or reset.
    void checkCurrent(const char* op) const {
        // Example: parsers A and B share a context at generation 1. B's set_input makes it 2 and B
        // notes 2; A still holds 1, so its next() raises until A's own set_input makes it 3, which
        // in turn leaves B behind.
        if (generation_ != share_->generation) {
            throw py::value_error(std::string(op) +
                                  ": the context's document or pools were replaced since this parser's "
                                  "set_input (by another object on the context); call set_input again");
        }
    }

    bool hasByteRun() {
        // With a null pointer PyBytes_FromStringAndSize would return uninitialized bytes of the
        // given length, so null is accepted only with length 0.
        return parser_->getEventType() == Orvel::VALUE && parser_->getValueType() == Orvel::VALUE_BYTES &&
               parser_->getBytesLength() >= 0 &&
               (parser_->getBytes() != nullptr || parser_->getBytesLength() == 0);
    }

    PullParser* parser_ = nullptr;
    std::shared_ptr<ContextShare> share_;
    py::object input_, images_, texts_;
    std::string lines_;
    unsigned long generation_ = 0;
    bool fresh_ = false;
    // True at the start, so iterating a parser without input gives no events rather than calling
    // the library.
    bool done_ = true;
    bool iterCopy_ = true;
};

// The serializer only raises the generation and never compares it: reset() and endDocument()
// change what the context holds, so parsers on it must take new input, while serializers go on
// working.
class PySerializer {
public:
    explicit PySerializer(long context) {
        std::shared_ptr<ContextShare> shared = shareOfHandle(context);
        serializer_ = Orvel::Factory::newSerializer(context);
        share_ = shared ? shared : shareFor(serializer_->getContext());
    }
    ~PySerializer() { Orvel::Factory::delSerializer(serializer_); }
    PySerializer(const PySerializer&) = delete;
    PySerializer& operator=(const PySerializer&) = delete;

    void reset() {
        refuseWhileViewed(*share_, "reset");
        serializer_->reset();
        ++share_->generation;
    }
    void startDocument() { serializer_->startDocument(); }
    void endDocument() {
        // The assembled document and pools take the place of what the context held, so views would
        // show reused memory; hence the refusal first and the new generation after.
        refuseWhileViewed(*share_, "end_document");
        serializer_->endDocument();
        ++share_->generation;
    }
    void startTag(int tag) {
        checkTag(tag);
        serializer_->startTag(tag);
    }
    void endTag(int tag) {
        checkTag(tag);
        serializer_->endTag(tag);
    }
    void writeBytes(int tag, py::object data) {
        checkTag(tag);
        // BorrowedBytes takes None as no data, which suits an optional pool; here it would
        // silently write an empty value, so None is refused first.
        if (data.is_none()) throw py::type_error("data must be a bytes-like object, not None");
        BorrowedBytes b;
        check(b.take(data.ptr(), "data"));
        static const unsigned char empty = 0;
        serializer_->writeBytes(tag, b.empty() ? &empty : b.data(), b.length());
    }
    void writeDouble(int tag, double v) {
        checkTag(tag);
        serializer_->writeDouble(tag, v);
    }
    void writeFloat(int tag, double v) {
        checkTag(tag);
        float f = static_cast<float>(v);
        // Only overflow is refused: 1e39 is finite but becomes infinity as a float, while an
        // infinity or NaN passed in goes through. Lost precision raises nothing.
        if (std::isfinite(v) && !std::isfinite(f)) {
            throw py::value_error("the value is beyond the float range");
        }
        serializer_->writeFloat(tag, f);
    }
    void writeLong(int tag, long long v) {
        checkNotStroke(tag, "write_long");
        serializer_->writeLong(tag, v);
    }
    void writeInt(int tag, long long v) {
        checkNotStroke(tag, "write_int");
        // Both the signed and the unsigned 32-bit ranges are accepted and share their bits:
        // 4294967295 is stored as -1, and 2147483648 as -2147483648.
        if (v < INT_MIN || v > static_cast<long long>(UINT_MAX)) {
            throw py::value_error("the value is outside -2147483648 to 4294967295");
        }
        serializer_->writeInt(tag, static_cast<int>(static_cast<unsigned int>(v)));
    }
    void writeTrack(py::object points, py::object pressure, int tag) {
        checkStrokeTag(tag, Orvel::TAG_TRACK);
        Run<float> p, r;
        check(pointRun(points.ptr(), p, "points"));
        check(floatRun(pressure.ptr(), r, "pressure", MAX_PRESSURE));
        // pd only points into the runs p and r, which therefore have to live until writePathData()
        // returns. The verbs slot is null with count 0; writeOutline() fills that slot and leaves
        // pressure null.
        PathData pd{p.data, static_cast<int>(p.count), r.data, static_cast<int>(r.count), nullptr, 0, 0};
        Orvel::writePathData(serializer_, tag, &pd);
    }
    void writeOutline(py::object points, py::object verbs, int tag) {
        checkStrokeTag(tag, Orvel::TAG_OUTLINE);
        Run<float> p;
        Run<std::uint8_t> v;
        check(pointRun(points.ptr(), p, "points"));
        check(byteRun(verbs.ptr(), v, "verbs"));
        PathData pd{p.data, static_cast<int>(p.count), nullptr, 0, v.data, static_cast<int>(v.count), 0};
        Orvel::writePathData(serializer_, tag, &pd);
    }
    void writeImage(py::object data) { writeBytes(TAG_IMAGE, std::move(data)); }
    void writeText(py::object text) {
        if (PyUnicode_Check(text.ptr())) {
            // Naming the byte order keeps a byte order mark out: "A" gives the bytes 41 00, and a
            // character above U+FFFF gives 4 bytes. A lone surrogate raises UnicodeEncodeError.
            py::object b = steal(PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "strict"));
            writeBytes(TAG_TEXT, b);
        } else {
            writeBytes(TAG_TEXT, std::move(text));
        }
    }

    py::bytes getData() { return bytesOf(serializer_->getData(), serializer_->getDataSize()); }
    py::bytes getImageData() { return bytesOf(serializer_->getImageData(), serializer_->getImageDataSize()); }
    py::bytes getTextData() {
        // The library counts 16-bit units while bytesOf() takes bytes, so 3 units become 6.
        int units = serializer_->getTextDataSize();
        return bytesOf(reinterpret_cast<const unsigned char*>(serializer_->getTextData()),
                       units > 0 ? units * 2 : 0);
    }
    Serializer* get() { return serializer_; }

private:
    static py::bytes bytesOf(const unsigned char* p, int n) {
        if (!p || n <= 0) {
            return py::bytes("", 0);
        }
        return py::bytes(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    }
    static void checkNotStroke(int tag, const char* op) {
        checkTag(tag);
        if (tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) {
            throw py::value_error(std::string(op) +
                                  ": tags 83 and 84 carry a stroke record's address; "
                                  "use write_track or write_outline");
        }
    }
    static void checkStrokeTag(int tag, int expected) {
        if (tag != expected) {
            throw py::value_error("the stroke tag must be " + std::to_string(expected));
        }
    }

    Serializer* serializer_ = nullptr;
    std::shared_ptr<ContextShare> share_;
};

// `with serializer.start_tag(57): ...` ends the tag when the block ends.
struct TagScope {
    // A reference to the Python object, so the serializer outlives the scope that must end its
    // tag.
    py::object serializer;
    int tag;
};

}  // namespace

void bindLowLevel(py::module_& m) {
    // Registered without methods because stroke() casts a ViewLease to Python, which fails for an
    // unregistered type.
    py::class_<ViewLease>(m, "_ViewLease");

    py::class_<PyPullParser>(m, "PullParser", R"doc(The library's pull parser.

PullParser(context=0): a new document context, or the context of a live parser
or serializer (its get_context()), shared as the C++ objects share it.

Iterating gives the events from the current one (START_DOCUMENT after set_input)
to END_DOCUMENT as Event objects; an ERROR raises DocumentError. next() and the
getters are the library's own calls.)doc")
        .def(py::init<long>(), py::arg("context") = 0)
        .def("reset", &PyPullParser::reset, "Back to the state without input; resets the shared context.")
        .def("set_input", &PyPullParser::setInput, py::arg("data"), py::arg("copy") = true,
             "Takes a document (any buffer: its items' bytes in order), copied or read in place (then kept "
             "referenced; a buffer that is not one run of memory is copied into one, which is kept), and "
             "checks its header.")
        .def("set_image_data", &PyPullParser::setImageData, py::arg("data"), py::arg("copy") = true,
             "Installs the image pool (any buffer, taken as set_input takes the document).")
        .def("set_reserved_data", &PyPullParser::setReservedData, py::arg("data") = py::none(),
             py::arg("copy") = true, "Accepts its arguments and does nothing.")
        .def("set_text_data", &PyPullParser::setTextData, py::arg("data"), py::arg("copy") = true,
             "Installs the text pool: bytes of 16-bit units or a uint16 array (any buffer, taken as "
             "set_input takes the document); an odd byte count raises DocumentError.")
        .def("get_event_type", [](PyPullParser& p) { return p.get()->getEventType(); })
        .def("next", &PyPullParser::next, "Advances to the next event and returns its code.")
        .def("get_tag", [](PyPullParser& p) { return p.get()->getTag(); })
        .def("get_value_type", [](PyPullParser& p) { return p.get()->getValueType(); })
        .def("get_int", [](PyPullParser& p) { return p.get()->getInt(); })
        .def("get_long", [](PyPullParser& p) { return p.get()->getLong(); })
        .def("get_float", [](PyPullParser& p) { return static_cast<double>(p.get()->getFloat()); })
        .def("get_double", [](PyPullParser& p) { return p.get()->getDouble(); })
        .def("get_bytes_length", [](PyPullParser& p) { return p.get()->getBytesLength(); })
        .def("get_bytes", &PyPullParser::getBytes,
             "The current byte-run value as bytes, or None when the current value is not a byte run.")
        .def("get_context", [](PyPullParser& p) { return p.get()->getContext(); })
        .def(
            "path_data",
            [](py::object self, bool copy) { return self.cast<PyPullParser&>().stroke(self, copy); },
            py::arg("copy") = true,
            "The stroke of the current event (tags 84 and 83) as a Stroke, or None. With copy=False its "
            "arrays "
            "are read-only views into the context's pools; while any is alive, calls that would reuse the "
            "pools "
            "raise BufferError.")
        .def(
            "value", [](py::object self, bool copy) { return self.cast<PyPullParser&>().value(self, copy); },
            py::arg("copy") = true, "The current value: int, float, bytes, a Stroke, or None.")
        .def_property_readonly("message", &PyPullParser::message,
                               "The library's diagnostic line of the last ERROR (empty when none).")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", [](py::object self) { return self.cast<PyPullParser&>().iterNext(self); })
        .def(
            "events",
            [](py::object self, bool copy) {
                self.cast<PyPullParser&>().setIterCopy(copy);
                return self;
            },
            py::arg("copy") = true, "Iterates over the events, with stroke arrays copied or as views.");

    py::class_<TagScope>(m, "_TagScope")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](TagScope& t, py::args) {
            // Runs also when the block raised, so the tag is ended either way; returning false
            // lets the exception go on.
            t.serializer.cast<PySerializer&>().endTag(t.tag);
            return false;
        });

    py::class_<PySerializer>(m, "Serializer", R"doc(The library's serializer.

Serializer(context=0): a new document context, or a live object's context.
start_tag(tag) returns a context manager that ends the tag:

    with s.start_tag(57):
        s.write_track(points, pressure)
)doc")
        .def(py::init<long>(), py::arg("context") = 0)
        .def("reset", &PySerializer::reset, "Resets the shared context.")
        .def("start_document", &PySerializer::startDocument)
        .def("end_document", &PySerializer::endDocument,
             "Writes the tables and assembles the document; get_data() and the pool getters then give it.")
        .def(
            "start_tag",
            [](py::object self, int tag) {
                // The tag is started by this call, not by __enter__, so start_tag() also works
                // without a with block, paired with end_tag(). A refused tag throws before a scope
                // exists.
                self.cast<PySerializer&>().startTag(tag);
                return TagScope{self, tag};
            },
            py::arg("tag"))
        .def("end_tag", &PySerializer::endTag, py::arg("tag"))
        .def("write_bytes", &PySerializer::writeBytes, py::arg("tag"), py::arg("data"),
             "A byte array of data (any buffer: its items' bytes in order).")
        .def("write_double", &PySerializer::writeDouble, py::arg("tag"), py::arg("value"))
        .def("write_float", &PySerializer::writeFloat, py::arg("tag"), py::arg("value"))
        .def("write_long", &PySerializer::writeLong, py::arg("tag"), py::arg("value"))
        .def("write_int", &PySerializer::writeInt, py::arg("tag"), py::arg("value"),
             "Writes an integer; -2147483648 to 4294967295 (stored as 32 bits).")
        .def("write_track", &PySerializer::writeTrack, py::arg("points"), py::arg("pressure"),
             py::arg("tag") = Orvel::TAG_TRACK,
             "A stroke with pressure: points (n, 2) or flat, 0 to 4095.9375; pressure 0 to 1.")
        .def("write_outline", &PySerializer::writeOutline, py::arg("points"), py::arg("verbs"),
             py::arg("tag") = Orvel::TAG_OUTLINE, "A stroke with path verbs (integers 0 to 255).")
        .def("write_image", &PySerializer::writeImage, py::arg("data"), "An image source (tag 69).")
        .def("write_text", &PySerializer::writeText, py::arg("text"),
             "A text source (tag 70): a str (written as UTF-16LE) or its bytes.")
        .def("get_data", &PySerializer::getData)
        .def("get_image_data", &PySerializer::getImageData)
        .def("get_reserved_data", [](PySerializer&) { return py::none(); })
        .def("get_text_data", &PySerializer::getTextData,
             "The text pool as bytes (16-bit units, little-endian).")
        .def("get_data_size", [](PySerializer& s) { return s.get()->getDataSize(); })
        .def("get_image_data_size", [](PySerializer& s) { return s.get()->getImageDataSize(); })
        .def("get_reserved_data_size", [](PySerializer& s) { return s.get()->getReservedDataSize(); })
        .def("get_text_data_size", [](PySerializer& s) { return s.get()->getTextDataSize(); })
        .def("get_context", [](PySerializer& s) { return s.get()->getContext(); });
}

}  // namespace orvel_python
