#include "platform/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

namespace platform::journal {

namespace {

constexpr std::string_view header = "pfand save batch 1\n";
constexpr std::string_view footer = "end\n";

std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}

std::optional<std::string> contentOf(const std::filesystem::path& path) {
    std::string content;
    if (!readWholeFile(path, content).ok()) return std::nullopt;
    return content;
}

bool holds(const std::filesystem::path& path, const Entry& entry) {
    const auto content = contentOf(path);
    return content && content->size() == entry.length && contentHash(*content) == entry.hash;
}

std::filesystem::path stagedPathOf(const std::filesystem::path& path) {
    return path.parent_path() / spareNameOf(path.filename().string());
}

int syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

}  // namespace

std::string spareNameOf(std::string_view name) {
    std::string spare(1, '.');
    spare.append(name).append(spareSuffix);
    return spare;
}

std::uint64_t contentHash(std::string_view content) {
    // FNV-1a, 64 bits: stable across builds, which std::hash is not promised to be.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : content) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Each entry is "<hash, 16 hex digits> <length> <path>" ended by a NUL byte, since a
// key may hold any other character; the footer shows that the marker is whole.
std::string format(const std::vector<Entry>& entries) {
    std::string text(header);
    for (const auto& entry : entries) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(entry.hash));
        text.append(hash).append(" ").append(std::to_string(entry.length)).append(" ");
        text.append(entry.path.filename().string()).push_back('\0');
    }
    text.append(footer);
    return text;
}

std::optional<Marker> parse(std::string_view text, const std::filesystem::path& journalFolder) {
    if (!text.starts_with(header)) return std::nullopt;
    text.remove_prefix(header.size());
    Marker marker;
    while (text != footer) {
        const auto end = text.find('\0');
        if (end == std::string_view::npos || end < 20 || text[16] != ' ') return std::nullopt;
        Entry entry;
        if (std::from_chars(text.data(), text.data() + 16, entry.hash, 16).ptr != text.data() + 16)
            return std::nullopt;
        const char* lengthEnd = std::from_chars(text.data() + 17, text.data() + end, entry.length).ptr;
        if (lengthEnd == text.data() + 17 || lengthEnd >= text.data() + end || *lengthEnd != ' ') return std::nullopt;
        const std::string written(lengthEnd + 1, text.data() + end);
        if (written.empty()) return std::nullopt;
        if (written.find('/') != std::string::npos || written == "." || written == "..") {
            marker.refused.push_back(written);
        } else {
            entry.path = journalFolder / written;
            marker.entries.push_back(std::move(entry));
        }
        text.remove_prefix(end + 1);
    }
    return marker;
}

Recovery recoverLocked(int journalFolder, const std::filesystem::path& journalPath) {
    const auto markerPath = journalPath / markerName;
    std::string text;
    const auto read = readWholeFile(markerPath, text);
    if (!read.ok()) {
        // A folder at the name was never a marker (a commit writes it as a file): no
        // commit was under way, and the next commit moves the folder out of its way.
        struct stat info {};
        if (::fstatat(journalFolder, std::string(markerName).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            return {};
        if (checkPath(markerPath).state != PathState::absent) return {{}, read.error};
        return {};  // no commit was under way; spares hold nothing anyone needs
    }
    // The renames begin only once every new content is durable, so a file that is
    // neither new in place nor new and whole beside it means they never began.
    const auto marker = parse(text, journalPath);
    const std::vector<Entry>* entries = marker ? &marker->entries : nullptr;
    bool forward = entries != nullptr;
    std::vector<const Entry*> pending;
    Recovery recovery;
    if (marker && !marker->refused.empty()) {
        std::string named;
        for (const auto& written : marker->refused) named += (named.empty() ? "\"" : ", \"") + written + "\"";
        recovery.error = "the commit marker also named " + named +
                         ", which are no files of the save folder itself; they were left alone";
    }
    if (entries) {
        for (const auto& entry : *entries) {
            if (holds(entry.path, entry)) continue;
            if (holds(stagedPathOf(entry.path), entry)) {
                pending.push_back(&entry);
            } else {
                forward = false;
            }
        }
    }
    if (forward) {
        std::set<std::filesystem::path> folders;
        for (const Entry* entry : pending) {
            beforeChange();
            if (::rename(stagedPathOf(entry->path).c_str(), entry->path.c_str()) != 0) {
                recovery.error += (recovery.error.empty() ? "" : "; ") + std::string("cannot put ") +
                                  entry->path.string() + " in place: " + std::strerror(errno);
            }
            folders.insert(entry->path.parent_path());
        }
        for (const auto& folder : folders) {
            beforeChange();
            syncFolder(folder);
        }
        recovery.done = "completed an interrupted save of " + std::to_string(entries->size()) + " files";
    } else {
        // The spares keep what was staged in them; the next save rewrites them.
        recovery.done = "dropped an interrupted save; every file keeps its content from before it";
    }
    beforeChange();
    ::unlinkat(journalFolder, std::string(markerName).c_str(), 0);
    ::fsync(journalFolder);
    return recovery;
}

void beforeChange() {
    if (hook()) hook()();
}

}  // namespace platform::journal

namespace platform {

void setFileChangeHook(std::function<void()> h) { journal::hook() = std::move(h); }

}  // namespace platform
