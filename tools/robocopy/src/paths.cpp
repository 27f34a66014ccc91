/*
 * Path and name helpers: turning backslashes into slashes, making paths absolute, joining,
 * detecting drive letters and network prefixes, and testing containment by whole components. Name
 * matching with "*" and "?" ignores case.
 */
#include "paths.hpp"

#include "mount_tables.hpp"

#include <cctype>
#include <climits>
#include <unistd.h>
#include <vector>

namespace rc {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// '*' matches any run and '?' any one character, ignoring case. On a mismatch the last star
// absorbs one more character: "a*c" against "abbc" retries from each 'b' until 'c' lines up.
bool matchFrom(std::string_view p, std::string_view n) {
    // Iterative glob with one backtrack point, linear in practice.
    std::size_t pi = 0, ni = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest.
    while (pi < p.size() && p[pi] == '*') {
        ++pi;
    }
    return pi == p.size();
}

std::string currentDir() {
    std::vector<char> buffer(PATH_MAX);
    // Doubles the buffer while getcwd reports it too small; past 1 MiB it gives "/".
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (buffer.size() > (1u << 20)) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace

std::string toSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

std::string absolutePath(std::string_view path) {
    // An empty path counts as relative and is resolved against the current directory.
    const bool relative = path.empty() || path[0] != '/';
    return mounttables::lexicallyNormal(path, relative ? currentDir() : std::string("/"));
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

std::string displayDir(std::string_view absolute) {
    std::string out(absolute);
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    return out;
}

bool hasDriveLetter(std::string_view path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool isNetworkPath(std::string_view path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

bool matchName(std::string_view pattern, std::string_view name) {
    // "*" and "*.*", the usual selection, take every name.
    if (pattern == "*" || pattern == "*.*" || matchFrom(pattern, name)) {
        return true;
    }
    // "name.*" also matches a name with no dot: "README.*" matches "README".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return matchFrom(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

bool isWithin(std::string_view path, std::string_view root) {
    if (root == "/") {
        return true;
    }
    // Compares whole components: "/a/b" is within "/a", but "/ab" is not.
    return path.size() >= root.size() && path.substr(0, root.size()) == root &&
           (path.size() == root.size() || path[root.size()] == '/');
}

} // namespace rc
