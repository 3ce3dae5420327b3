/*
 * Turns a command's inputs and its output argument into input/output pairs, and creates a folder
 * together with its parents. outputsOf asks namesFolder whether the target is a folder, then has
 * outputIn derive each name while a set catches two that are equal. That path may look at the disk
 * but changes nothing on it; makeFolder is the separate step that does.
 */
#include "base/output_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace ot {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool makeFolder(const std::string& folder, std::string& err) {
    std::string path;
    // Each '/' and the end of the string close one prefix, parents first: "a/b/" tries "a", "a/b"
    // and "a/b/". A leading '/' gives an empty prefix, which is skipped.
    for (size_t i = 0; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        path = folder.substr(0, i);
        if (path.empty() || isDirectory(path)) continue;
        // EEXIST is let through because another process may create the folder between the check
        // above and this call.
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            err = path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool namesFolder(const std::string& out) { return !out.empty() && (out.back() == '/' || isDirectory(out)); }

std::string outputIn(const std::string& folder, const std::string& input, const char* reads,
                     const char* writes) {
    size_t slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    // A name that is nothing but the extension is kept whole, so ".inkml" becomes ".inkml.orvel"
    // and not ".orvel".
    if (endsWith(name, reads) && name.size() > std::strlen(reads))
        name.resize(name.size() - std::strlen(reads));
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/" + name + writes;
}

bool outputsOf(const std::vector<std::string>& inputs, const std::string& out, const char* reads,
               const char* writes, std::vector<OutputOf>& outputs, std::string& err) {
    outputs.clear();
    bool folder = namesFolder(out);
    if (inputs.size() == 1 && !folder) {
        outputs.push_back({inputs[0], out});
        return true;
    }
    if (!folder) {
        err = "several inputs need an output folder: -o FOLDER/";
        return false;
    }
    std::set<std::string> names;
    for (const std::string& in : inputs) {
        if (in == "-") {
            err = "standard input (-) is not one of several inputs";
            return false;
        }
        OutputOf o{in, outputIn(out, in, reads, writes)};
        // insert reports false for a name already present: "x/a.inkml" and "y/a.inkml" would both
        // give "out/a.orvel".
        if (!names.insert(o.output).second) {
            err = "two inputs would both be written to " + o.output;
            return false;
        }
        outputs.push_back(o);
    }
    return true;
}

}  // namespace ot
