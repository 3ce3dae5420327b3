/*
 * Joins documents into one and cuts one into several, both by way of items: the bytes are decoded,
 * turned into an ItemDoc, and its top-level items are moved into other ItemDocs that replay()
 * writes out again. Merging gathers the items of all inputs in one body before it writes, while
 * splitting deals one body out to pieces. Image and text pools travel beside a document as files
 * of their own, so they are refused where the output is a stream. Errors are told through the
 * CommandIo where they occur, and the helpers return false to end the command.
 */
#include <Orvel.h>

#include <filesystem>
#include <system_error>

#include "base/base.h"
#include "items/model.h"
#include "records/records.h"
#include "stream/stream.h"

namespace ot {

namespace {

// A document's items; false with its error told.
bool itemsOf(Doc& d, const std::string& name, ItemDoc& items, CommandIo& io) {
    decodeDocument(d);
    std::string err;
    std::vector<std::string> warnings;
    if (!toItems(d, items, err, warnings)) {
        io.error(name + ": " + err);
        return false;
    }
    return true;
}

// Writes a document and its pools (beside OUT unless given, and only when
// they hold something); false with the error told.
bool writeDocument(const Output& o, const std::string& out, const std::string& imagesOut,
                   const std::string& textsOut, CommandIo& io) {
    std::string err;
    bool pooled = !o.images.empty() || !o.texts.empty();
    // The default names would come out as "-.images" and "-.texts" here, so both must be given,
    // even when only one of the pools holds something.
    if (out == "-" && pooled && (imagesOut.empty() || textsOut.empty())) {
        io.error("-: the document has pools: give --images-out and --texts-out, or -o DOC");
        return false;
    }
    if (out == "-" && io.standardOutputIsTerminal) {
        io.usageError("refusing to write a document to a terminal; give -o DOC");
        return false;
    }
    std::string images = imagesOut.empty() ? out + ".images" : imagesOut;
    std::string texts = textsOut.empty() ? out + ".texts" : textsOut;
    std::vector<uint8_t> textBytesOut = textBytes(o.texts.data(), o.texts.size());
    // The || stops at the first failure, so err is that of the file that could not be written.
    if (!writeFile(out, o.doc.data(), o.doc.size(), err, io.standardOutput) ||
        (!o.images.empty() && !writeFile(images, o.images.data(), o.images.size(), err, io.standardOutput)) ||
        (!o.texts.empty() &&
         !writeFile(texts, textBytesOut.data(), textBytesOut.size(), err, io.standardOutput))) {
        io.error(err);
        return false;
    }
    return true;
}

// Appends the items of every document of one input (a document with its
// pools, or a stream of documents without).
bool addInput(const MergeOptions& o, const std::string& path, ItemDoc& merged, CommandIo& io) {
    std::vector<uint8_t> bytes;
    std::string err;
    if (!readFile(path, bytes, err)) {
        io.error(err);
        return false;
    }
    std::vector<StreamPiece> pieces;
    if (!documentsOf(bytes.data(), bytes.size(), pieces, err)) {
        io.error(path + ": " + err);
        return false;
    }
    // An empty input has no pieces and no error: it adds nothing and counts as success.
    for (size_t k = 0; k < pieces.size(); ++k) {
        Doc d;
        // A lone document is loaded by its path, since only that way do its pools come along;
        // documents of a longer stream are cut out of the bytes already read.
        if (pieces.size() == 1) {
            std::vector<std::string> warnings;
            if (!loadDocument({path, o.images, o.texts}, d, err, &warnings)) {
                io.error(err);
                return false;
            }
            for (const std::string& w : warnings) io.warning(w);
            if (path == "-") d.bytes = bytes;  // standard input is read once
        } else {
            d.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pieces[k].offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(pieces[k].offset + pieces[k].length));
        }
        ItemDoc items;
        std::string name = pieces.size() == 1 ? path : path + " (document " + std::to_string(k + 1) + ")";
        if (!itemsOf(d, name, items, io)) return false;
        for (Item& it : items.body) merged.body.push_back(std::move(it));
    }
    return true;
}

// The top-level items of each piece: a piece per top-level container (the
// records between containers go with the container before them, those
// before the first with it), or `count` top-level records a piece.
std::vector<ItemDoc> piecesOf(ItemDoc& doc, size_t count) {
    std::vector<ItemDoc> pieces;
    bool containerInLast = false;
    for (Item& it : doc.body) {
        bool container = it.kind == IK::Container;
        // With count 0, the records r1 C1 r2 C2 r3 (C a container) become [r1 C1 r2] and [C2 r3]:
        // C1 joins r1 because no container is in that piece yet, and C2 starts a new one. With
        // count 2 the same five become 2, 2 and 1. No records give no pieces.
        bool start =
            pieces.empty() || (count > 0 ? pieces.back().body.size() == count : container && containerInLast);
        if (start) {
            pieces.emplace_back();
            containerInLast = false;
        }
        containerInLast = containerInLast || container;
        // Moved, not copied: the items of doc are spent after this call.
        pieces.back().body.push_back(std::move(it));
    }
    return pieces;
}

// Numbers from 1, padded to four digits so that names sort in order up to 9999: dir "out", input
// "a/notes.orvel" and k 0 give "out/notes-0001.orvel".
std::string pieceName(const std::string& dir, const std::string& in, size_t k) {
    std::string stem = in == "-" ? "stdin" : std::filesystem::path(in).stem().string();
    return (std::filesystem::path(dir) / strprintf("%s-%04zu.orvel", stem.c_str(), k + 1)).string();
}

}  // namespace

CommandResult merge(const MergeOptions& o, CommandIo& io) {
    ItemDoc merged;
    // Inputs are added in the order given, and a failure returns before anything is written.
    for (const std::string& in : o.inputs)
        if (!addInput(o, in, merged, io)) return resultOf(1, io);
    Output out;
    replay(merged, out);
    return resultOf(writeDocument(out, o.out, o.imagesOut, o.textsOut, io) ? 0 : 1, io);
}

CommandResult split(const SplitOptions& o, CommandIo& io) {
    Doc d;
    std::string err;
    std::vector<std::string> warnings;
    if (!loadDocument({o.in, o.images, o.texts}, d, err, &warnings)) {
        io.error(err);
        return resultOf(1, io);
    }
    for (const std::string& w : warnings) io.warning(w);
    ItemDoc items;
    if (!itemsOf(d, o.in, items, io)) return resultOf(1, io);
    std::vector<ItemDoc> pieces = piecesOf(items, o.count);
    if (o.stream) {
        if (o.out == "-" && io.standardOutputIsTerminal) {
            io.usageError("refusing to write a stream to a terminal; give -o FILE");
            return resultOf(2, io);
        }
        std::vector<uint8_t> stream;
        for (size_t k = 0; k < pieces.size(); ++k) {
            Output piece;
            replay(pieces[k], piece);
            if (!piece.images.empty() || !piece.texts.empty()) {
                io.error(
                    strprintf("%s: piece %zu has image or text sources, which a stream cannot carry; "
                              "split into files instead",
                              o.in.c_str(), k + 1));
                return resultOf(1, io);
            }
            // Gathered in memory first, so a later piece with pools ends the command with no part
            // of the stream written.
            stream.insert(stream.end(), piece.doc.begin(), piece.doc.end());
        }
        if (!writeFile(o.out, stream.data(), stream.size(), err, io.standardOutput)) {
            io.error(err);
            return resultOf(1, io);
        }
        return resultOf(0, io);
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    // The error code is tested, not the return value, which is false also when the directory was
    // there already.
    if (ec) {
        io.error(o.out + ": " + ec.message());
        return resultOf(1, io);
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        Output piece;
        replay(pieces[k], piece);
        // The empty names put each piece's pools beside it, as in notes-0001.orvel.images. Pieces
        // written before a failure stay.
        if (!writeDocument(piece, pieceName(o.out, o.in, k), "", "", io)) return resultOf(1, io);
    }
    return resultOf(0, io);
}

}  // namespace ot
