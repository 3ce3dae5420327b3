/*
 * Turns a failed parse into the Python exception DocumentError. setDocumentError has the document
 * decoded once more, takes position and note from the last expected event when that is an ERROR,
 * and passes text and attributes to raiseDocumentError, which builds the exception. missingPool
 * does a similar walk to tell whether an empty pool explains the damage. The exception class is
 * kept in one static pointer, which addDocumentError must have filled before anything is raised.
 * Both walks move the vectors out of the FailedDocument, so each such object is good for one call.
 */
#include "errors.h"

#include <Orvel.h>

#include "base/base.h"
#include "records/records.h"

namespace orvel_python {

namespace {

PyObject*& documentError() {
    static PyObject* type = nullptr;
    return type;
}

const char* const DOCUMENT_ERROR_DOC =
    "A damaged document: the library reported ERROR while reading it.\n\n"
    "Attributes: message (the library's own line, or a description of the damage when\n"
    "the library printed none), offset (the byte offset of the damaged record, or None\n"
    "when it cannot be located), in_image_pool (the offset is in the image pool).";

}  // namespace

bool addDocumentError(PyObject* module) {
    PyObject* type =
        PyErr_NewExceptionWithDoc("orvel._orvel.DocumentError", DOCUMENT_ERROR_DOC, PyExc_Exception, nullptr);
    if (!type) {
        return false;
    }
    documentError() = type;
    // PyModule_AddObject takes over one reference on success only; the extra one keeps the static
    // pointer valid, and is given back below when adding fails.
    Py_INCREF(type);
    if (PyModule_AddObject(module, "DocumentError", type) < 0) {
        Py_DECREF(type);
        return false;
    }
    return true;
}

namespace {

// Takes over the reference to offset, so a caller passing None must add one first. If a part could
// not be made, the Python error of that failure stays set instead.
void raiseDocumentError(const std::string& text, const std::string& message, PyObject* offset,
                        bool inImages) {
    PyObject* inPool = PyBool_FromLong(inImages);
    PyObject* msg = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
    PyObject* exc = PyObject_CallFunction(documentError(), "s", text.c_str());
    if (exc && offset && inPool && msg) {
        PyObject_SetAttrString(exc, "message", msg);
        PyObject_SetAttrString(exc, "offset", offset);
        PyObject_SetAttrString(exc, "in_image_pool", inPool);
        PyErr_SetObject(documentError(), exc);
    }
    Py_XDECREF(exc);
    Py_XDECREF(offset);
    Py_XDECREF(inPool);
    Py_XDECREF(msg);
}

}  // namespace

void setDamagedPool(const std::string& message) {
    Py_INCREF(Py_None);
    raiseDocumentError("damaged document: " + message, message, Py_None, false);
}

void setDocumentError(const std::string& libraryLines, FailedDocument& failed) {
    // The tool's walk nests as deep as the document: it runs, and its records
    // are destroyed, on a deep stack.
    bool located = false;
    ot::Expect found;
    ot::runOnDeepStack([&] {
        ot::Doc d;
        d.bytes = std::move(failed.bytes);
        d.images = std::move(failed.images);
        d.texts = std::move(failed.texts);
        ot::decodeDocument(d);
        if (!d.expect.empty() && d.expect.back().event == Orvel::ERROR) {
            located = true;
            // d is destroyed at the end of the lambda, so the fields are copied out to found.
            found.off = d.expect.back().off;
            found.inPool = d.expect.back().inPool;
            found.note = d.expect.back().note;
        }
    });
    const ot::Expect* where = located ? &found : nullptr;
    std::string message = libraryLines;
    // The library's own lines win, then the walk's note, then a fixed sentence.
    if (message.empty()) {
        message = where && !where->note.empty() ? where->note : "the parser reported ERROR";
    }
    std::string text = "damaged document: " + message;
    if (where) {
        text += " (at " + ot::posText(where->off, where->inPool) + ")";
    }
    PyObject* offset = where ? PyLong_FromSize_t(where->off) : (Py_INCREF(Py_None), Py_None);
    raiseDocumentError(text, message, offset, where && where->inPool);
}

const char* missingPool(FailedDocument& failed) {
    ot::Pool pool = ot::Pool::None;
    ot::runOnDeepStack([&] {
        ot::Doc d;
        d.bytes = std::move(failed.bytes);
        d.images = std::move(failed.images);
        d.texts = std::move(failed.texts);
        // An empty pool counts as missing: the walk then says when the damage is a record outside it.
        if (d.images.empty()) d.missingImages = "images";
        if (d.texts.empty()) d.missingTexts = "texts";
        ot::decodeDocument(d);
        if (!d.expect.empty() && d.expect.back().event == Orvel::ERROR) pool = d.expect.back().missingPool;
    });
    return pool == ot::Pool::Images ? "images" : pool == ot::Pool::Texts ? "texts" : nullptr;
}

}  // namespace orvel_python
