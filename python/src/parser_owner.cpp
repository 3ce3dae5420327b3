/*
 * Moves a parser from a C++ unique_ptr to a Python capsule, whose destructor then deletes it.
 */
#include "parser_owner.h"

namespace orvel_python {

namespace {

// Capsules store this pointer, not a copy, so the string must outlive them.
const char* const CAPSULE_NAME = "orvel.pools";

void destroyCapsule(PyObject* capsule) {
    delete static_cast<ParserOwner*>(PyCapsule_GetPointer(capsule, CAPSULE_NAME));
}

}  // namespace

ParserOwner::ParserOwner() : parser_(Orvel::Factory::newPullParser(0)) {}

ParserOwner::~ParserOwner() { Orvel::Factory::delPullParser(parser_); }

PyObject* wrapParserOwner(std::unique_ptr<ParserOwner> owner) {
    PyObject* capsule = PyCapsule_New(owner.get(), CAPSULE_NAME, destroyCapsule);
    // Released only on success: if creation fails, `owner` still frees the parser on return.
    if (capsule) {
        owner.release();
    }
    return capsule;
}

}  // namespace orvel_python
