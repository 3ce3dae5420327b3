/*
 * Converts a document to its JSON text and back with the tool's own decoder and item code. Both
 * functions first copy their Python arguments into C++ containers, then do the conversion on a
 * deep stack with the GIL released, and touch Python again only once it is held, to build the
 * result or raise. Success and failure leave the lambda through flags and strings captured by
 * reference.
 */
#include "json_bridge.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "buffers.h"
#include "errors.h"
#include "items/items.h"
#include "json/json.h"
#include "parser_owner.h"
#include "records/records.h"

namespace orvel_python {

PyObject* documentToJson(PyObject* data, PyObject* images, PyObject* texts) {
    BorrowedBytes doc, img, txt;
    if (!doc.take(data, "data") || !img.take(images, "images") || !txt.take(texts, "texts") ||
        !checkTextBytes(txt, "texts")) {
        return nullptr;
    }
    FailedDocument input;
    input.bytes.assign(doc.data(), doc.data() + doc.size());
    input.images.assign(img.data(), img.data() + img.size());
    input.texts.resize(txt.size() / 2);
    if (!txt.empty()) {
        // All txt.size() bytes are copied into size / 2 units, so this needs the even count that
        // checkTextBytes() is there for: 6 bytes fill 3 units.
        std::memcpy(input.texts.data(), txt.data(), txt.size());
    }
    std::string text, err;
    bool decoded = false, converted = false;
    {
        ReleaseGil released;
        // The walk's records nest as deep as the document: they are made and
        // destroyed on the deep stack.
        ot::runOnDeepStack([&] {
            ot::Doc d;
            // Copied rather than moved, because setDocumentError() below still needs the input
            // when decoding fails.
            d.bytes = input.bytes;
            d.images = input.images;
            d.texts = input.texts;
            decoded = ot::decodeDocument(d);
            if (!decoded) {
                return;
            }
            ot::ItemDoc items;
            std::vector<std::string> warnings;
            converted = ot::toItems(d, items, err, warnings);
            if (converted) {
                text = ot::itemsToJson(items);
            }
        });
    }
    if (!decoded) {
        setDocumentError("", input);
        return nullptr;
    }
    if (!converted) {
        PyErr_Format(PyExc_ValueError, "the document has no JSON form: %s", err.c_str());
        return nullptr;
    }
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

PyObject* jsonToDocument(PyObject* text) {
    std::string s;
    if (PyUnicode_Check(text)) {
        Py_ssize_t n = 0;
        const char* u = PyUnicode_AsUTF8AndSize(text, &n);
        if (!u) {
            return nullptr;
        }
        // The UTF-8 buffer belongs to the str object; the copy can be read without the GIL, and
        // the explicit length keeps embedded NULs.
        s.assign(u, static_cast<size_t>(n));
    } else {
        BorrowedBytes b;
        if (!b.take(text, "text")) {
            return nullptr;
        }
        s.assign(reinterpret_cast<const char*>(b.data()), b.size());
    }
    ot::Output out;
    std::string err;
    bool ok = false;
    {
        ReleaseGil released;
        ot::runOnDeepStack([&] {
            ot::ItemDoc items;
            ok = ot::jsonToItems(s, items, err);
            if (ok) {
                ot::replay(items, out);
            }
        });
    }
    if (!ok) {
        PyErr_Format(PyExc_ValueError, "not the JSON form of a document: %s", err.c_str());
        return nullptr;
    }
    // y# counts bytes, so the text pool's units are doubled: 3 units are 6 bytes.
    return Py_BuildValue(
        "(y#y#y#)", reinterpret_cast<const char*>(out.doc.data()), static_cast<Py_ssize_t>(out.doc.size()),
        reinterpret_cast<const char*>(out.images.data()), static_cast<Py_ssize_t>(out.images.size()),
        reinterpret_cast<const char*>(out.texts.data()), static_cast<Py_ssize_t>(out.texts.size() * 2));
}

}  // namespace orvel_python
