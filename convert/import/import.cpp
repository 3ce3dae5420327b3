/*
 * Imports handwriting data set files into Orvel documents. importStatus checks the command,
 * chooses between a folder and one output name, and gives each input one Naming. Runner's threads
 * take inputs by index, importInput fills the InputResult of that index, and the calling thread
 * reports the results in input order. A result belongs to its worker until finished_ is set under
 * the mutex, and to the reporting thread after that. Documents are written during the reading, so
 * a failed input has its files removed when it is reported.
 */
#include "import/import.h"

#include <Orvel.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "import/import_formats.h"

namespace ot {

using dataset::Counts;
using dataset::Diagnostics;
using dataset::DrawingWriter;

namespace {

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The input's name without its folder and last extension.
std::string stemOf(const std::string& path) {
    // The last dot cuts: "a/b.tar.gz" gives "b.tar". A name whose last dot comes first, such as
    // ".bin", stays whole, and a path ending in a slash gives an empty stem.
    std::string b = baseName(path);
    size_t dot = b.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

bool isFolder(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes p and the folders above it, shortest first: "a/b/c" tries "a", "a/b", then "a/b/c". The
// empty prefix before a leading slash is passed over, and folders made before a failure stay.
bool makeFolders(const std::string& p, std::string& err) {
    std::string at;
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            // The second isFolder call accepts a folder that another process made between the
            // first check and mkdir.
            if (!at.empty() && !isFolder(at) && ::mkdir(at.c_str(), 0777) != 0 && !isFolder(at)) {
                err = at + ": cannot make the folder";
                return false;
            }
        }
        if (i < p.size()) at += p[i];
    }
    return true;
}

// Where one input's documents go: BASE.orvel, or BASE-00000.orvel, ... when
// it is cut in shards or parts.
struct Naming {
    std::string base;
    std::string single() const { return base + ".orvel"; }
    std::string part(size_t i) const { return base + strprintf("-%05zu.orvel", i); }
};

struct InputResult {
    explicit InputResult(const std::string& input, bool strict) : diag(input, strict) {}
    Diagnostics diag;
    Counts counts;
    // Documents saved or tried, so that removeWritten can take back a partial import; their .texts
    // files are not listed, as it derives those names.
    std::vector<std::string> written;
};

void removeWritten(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        std::remove(f.c_str());
        std::remove((f + ".texts").c_str());
    }
}

// Reads one input into its documents.
void importInput(const ImportCommand& c, const Naming& naming, InputResult& r, std::atomic<uint64_t>& done) {
    // The counter is shared by the threads, so each input adds just its advance: offsets 100 and
    // then 250 add 100 and 150. An offset that does not grow is passed over, as the unsigned
    // difference would wrap.
    uint64_t reported = 0;
    auto progress = [&](uint64_t at) {
        if (at > reported) done += at - reported, reported = at;
    };
    if (c.format == "inkml") {
        importInkml(c.inputs.empty() ? "" : r.diag.input(), naming.single(), r.diag, r.counts, r.written);
        return;
    }
    std::FILE* f = nullptr;
    uint64_t size = 0;
    std::string err;
    if (!dataset::openInput(r.diag.input(), f, size, err)) {
        r.diag.fail(err);
        return;
    }
    dataset::ByteInput in = dataset::ByteInput::file(f, size);
    std::unique_ptr<dataset::DrawingReader> reader =
        openDrawingReader(c.format, in, r.diag, r.diag.input(), err);
    if (!reader) {
        r.diag.fail(err);
    } else {
        DrawingWriter writer;
        dataset::Drawing d;
        size_t parts = 0;
        // With --shard the names are numbered from the start, even if the input fills just one
        // document. Without it, numbering begins when the size budget forces the first cut.
        bool cut = c.shard > 0;
        auto save = [&](const std::string& path) {
            r.counts.add(writer.counts());
            if (!writer.save(path, err)) r.diag.fail(err);
            // The path is listed even when the save fails, so that a partly written file is
            // removed with the others.
            r.written.push_back(path);
        };
        while (!r.diag.stopped() && reader->next(d)) {
            progress(reader->offset());
            // The cut is tested before the next drawing is added, so no drawing is split and no
            // empty document follows a full one: 2500 drawings with a shard of 1000 go out as
            // 1000, 1000 and 500.
            if (!writer.empty() && ((c.shard && writer.counts().drawings >= c.shard) ||
                                    writer.estimatedSize() >= c.documentBudget)) {
                cut = true;
                save(naming.part(parts++));
            }
            if (!writer.add(d, err)) {
                // A drawing the writer refuses costs a warning, not the whole input. Its place is
                // told as a line for sketch-ndjson and unipen and as a byte offset for the others;
                // a zero place is left out.
                r.diag.warn(
                    d.where ? (c.format == "sketch-ndjson" || c.format == "unipen" ? dataset::lineAt(d.where)
                                                                                   : dataset::byteAt(d.where))
                            : std::string(),
                    err + ", skipped");
            }
        }
        progress(reader->offset());
        // An input without drawings still gives one document, since parts is then 0. A stopped
        // input leaves its last document unsaved.
        if (!r.diag.stopped() && (!writer.empty() || parts == 0))
            save(cut ? naming.part(parts++) : naming.single());
    }
    if (f != stdin) std::fclose(f);
}

// The inputs read by `jobs` threads, each taking the next input; told in the
// order of the inputs as they are done.
class Runner {
public:
    // names must hold one entry per input in the same order, and both arguments must outlive the
    // Runner, which keeps references to them.
    Runner(const ImportCommand& c, const std::vector<Naming>& names) : c_(c), names_(names) {
        for (const std::string& in : c.inputs)
            results_.push_back(std::make_unique<InputResult>(in, c.strict));
        finished_.assign(c.inputs.size(), false);
    }

    template <typename Tell>
    void run(Tell tell, ProgressCallback* progress, uint64_t total) {
        Progress line(total, progress);
        int jobs = std::max(1, std::min<int>(c_.jobs, int(c_.inputs.size())));
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j) threads.emplace_back([this] { work(); });
        size_t told = 0;
        std::unique_lock<std::mutex> lock(m_);
        while (told < results_.size()) {
            // The timeout refreshes the progress line while no input finishes, and bounds the
            // delay of a notification sent while this thread was not waiting. A spurious wake-up
            // does no harm, because finished_ is tested again.
            cv_.wait_for(lock, std::chrono::milliseconds(100));
            line.updateSeldom(bytes_);
            // Input 2 may finish first but is held back until 0 and 1 are told. The lock is
            // released during tell so that workers can go on marking their inputs.
            while (told < results_.size() && finished_[told]) {
                lock.unlock();
                line.done();
                tell(*results_[told]);
                lock.lock();
                ++told;
            }
        }
        lock.unlock();
        for (std::thread& t : threads) t.join();
    }

private:
    void work() {
        for (;;) {
            size_t i = next_++;
            if (i >= results_.size()) return;
            importInput(c_, names_[i], *results_[i], bytes_);
            // The lock makes the result filled by importInput visible to the reporting thread, and
            // guards finished_, whose vector<bool> elements can share a word.
            std::lock_guard<std::mutex> lock(m_);
            finished_[i] = true;
            cv_.notify_one();
        }
    }

    const ImportCommand& c_;
    const std::vector<Naming>& names_;
    std::vector<std::unique_ptr<InputResult>> results_;
    std::vector<bool> finished_;
    std::atomic<size_t> next_{0};
    std::atomic<uint64_t> bytes_{0};
    std::mutex m_;
    std::condition_variable cv_;
};

int importStatus(const ImportCommand& c, CommandIo& io) {
    if (!findImportFormat(c.format)) {
        std::string names;
        for (const ImportFormat& f : importFormats())
            names += std::string(names.empty() ? "" : ", ") + f.name;
        io.usageError("import: unknown format '" + c.format + "' (formats: " + names + ")");
        return 2;
    }
    if (c.inputs.empty() || c.out.empty()) {
        io.usageError("import: give the inputs and -o OUTPUT");
        return 2;
    }
    if (c.format == "inkml" && c.shard) {
        io.usageError("import: an InkML file is one document; --shard does not apply");
        return 2;
    }
    bool folder = c.inputs.size() > 1 || c.shard > 0 || c.out.back() == '/' || isFolder(c.out);
    std::string err;
    std::vector<Naming> names;
    uint64_t total = 0;
    if (folder) {
        std::string dir = c.out.back() == '/' ? c.out.substr(0, c.out.size() - 1) : c.out;
        if (!makeFolders(dir, err)) {
            io.error(err);
            return 1;
        }
        // Maps each stem to the input that took it: a/cat.ndjson and b/cat.ndjson would share
        // cat.orvel, and an input given twice is refused too.
        std::map<std::string, std::string> seen;
        for (const std::string& in : c.inputs) {
            std::string stem = stemOf(in);
            if (in == "-" || stem.empty()) {
                io.usageError("import: several inputs or --shard take files, not standard input");
                return 2;
            }
            auto [it, fresh] = seen.emplace(stem, in);
            if (!fresh) {
                io.usageError("import: " + it->second + " and " + in + " would both be written as " + stem +
                              ".orvel");
                return 2;
            }
            names.push_back({dir + "/" + stem});
        }
    } else {
        std::string base = c.out;
        size_t slash = base.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !makeFolders(base.substr(0, slash), err)) {
            io.error(err);
            return 1;
        }
        // "out.orvel" and "out" both give the base "out"; the size test keeps a bare ".orvel" from
        // becoming empty.
        if (base.size() > 6 && base.compare(base.size() - 6, 6, ".orvel") == 0) base.resize(base.size() - 6);
        names.push_back({base});
    }
    for (const std::string& in : c.inputs) {
        struct stat st;
        if (::stat(in.c_str(), &st) == 0) total += uint64_t(st.st_size);
    }
    Counts all;
    size_t warnings = 0, failedInputs = 0, documents = 0;
    Runner runner(c, names);
    runner.run(
        [&](InputResult& r) {
            for (const std::string& m : r.diag.messages()) io.warning(m);
            if (r.diag.warnings() > r.diag.messages().size())
                io.warning(strprintf("%s: %zu more warnings like these", r.diag.input().c_str(),
                                     r.diag.warnings() - r.diag.messages().size()));
            if (r.counts.movedDrawings)
                io.warning(strprintf(
                    "%s: coordinate precision lost: %llu points of %llu drawings lie farther than half the "
                    "source's resolution from their value (ink wider than 65536 of its steps)",
                    r.diag.input().c_str(), static_cast<unsigned long long>(r.counts.movedPoints),
                    static_cast<unsigned long long>(r.counts.movedDrawings)));
            warnings += r.diag.warnings();
            // Moved drawings are counted apart from the warnings, so --strict has to test both.
            bool failed = r.diag.failed() || (c.strict && (r.diag.warnings() || r.counts.movedDrawings));
            if (failed) {
                ++failedInputs;
                io.error(r.diag.input() + ": " +
                         (r.diag.failed() ? r.diag.error()
                                          : "--strict: input skipped or changed; nothing written"));
                // A failed input loses its documents and adds only its warnings to the totals; the
                // documents of the other inputs stay.
                removeWritten(r.written);
            } else {
                documents += r.written.size();
                all.add(r.counts);
            }
        },
        io.progress, total);
    dropLines(io.libraryLines);
    if (io.standardOutput)
        std::fprintf(io.standardOutput,
                     "imported %zu of %zu inputs: %llu drawings, %llu strokes, %llu points, %zu skipped; "
                     "%zu documents written\n",
                     c.inputs.size() - failedInputs, c.inputs.size(),
                     static_cast<unsigned long long>(all.drawings),
                     static_cast<unsigned long long>(all.strokes),
                     static_cast<unsigned long long>(all.points), warnings, documents);
    return failedInputs ? 1 : 0;
}

}  // namespace

CommandResult importDataset(const ImportCommand& c, CommandIo& io) {
    return resultOf(importStatus(c, io), io);
}

}  // namespace ot
